/*
 * Reads typed fields from parsed JSON objects and arrays. A field of the wrong kind throws
 * TypeError with a message naming the key, the expected kind and the kind found, for example
 * "'name' must be text, got number". Optional readers treat a missing key and null alike as
 * absent. Required and element readers accept only the exact kind.
 */
#include "json/json_read.h"

#include "errors/exception.h"

namespace json_read {

QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    // Undefined, which QJsonObject::value returns for a missing key, is reported as null.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("boolean");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("object");
    }
    // Every listed type returns above. This line keeps a return on every path.
    return QStringLiteral("unknown");
}

void fail(const QString &key, const QString &expected, const QJsonValue &got)
{
    // Always throws. Callers rely on this and go on as if the value had the right kind.
    throw TypeError(QStringLiteral("'%1' must be %2, got %3").arg(key, expected, kindName(got)));
}

namespace {
// The value under `key` read by `to`; none when it is absent or null, and a failure when it is
// not of `type`.
template <typename To>
auto optionalOf(const QJsonObject &json, const QString &key, QJsonValue::Type type, const char *expected, To to)
    -> std::optional<decltype(to(QJsonValue()))>
{
    const QJsonValue v = json.value(key);
    // Absent and null both give none, so a key present as null is not an error.
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    // A present value of another kind fails. For example, the text "1" read as a boolean gives
    // "'x' must be a boolean or null, got text".
    if (v.type() != type)
        fail(key, QLatin1String(expected), v);
    return to(v);
}
}  // namespace

std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    return optionalOf(json, key, QJsonValue::String, "text or null", [](const QJsonValue &v) { return v.toString(); });
}

QString requiredText(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    // Unlike the optional readers, a missing key or null fails here, reported as "got null".
    if (!v.isString())
        fail(key, QStringLiteral("text"), v);
    return v.toString();
}

std::optional<bool> optionalBool(const QJsonObject &json, const QString &key)
{
    return optionalOf(json, key, QJsonValue::Bool, "a boolean or null", [](const QJsonValue &v) { return v.toBool(); });
}

std::optional<QJsonArray> optionalArray(const QJsonObject &json, const QString &key)
{
    return optionalOf(json, key, QJsonValue::Array, "an array or null",
                      [](const QJsonValue &v) { return v.toArray(); });
}

std::optional<QJsonObject> optionalObject(const QJsonObject &json, const QString &key)
{
    return optionalOf(json, key, QJsonValue::Object, "an object or null",
                      [](const QJsonValue &v) { return v.toObject(); });
}

QJsonObject objectAt(const QJsonArray &array, qsizetype i, const QString &key)
{
    // QJsonArray::at returns Undefined for an index out of range, so such an index fails here as
    // "got null".
    const QJsonValue element = array.at(i);
    // The element is named as key[i] in the message, for example "items[3]".
    if (!element.isObject())
        fail(QStringLiteral("%1[%2]").arg(key).arg(i), QStringLiteral("an object"), element);
    return element.toObject();
}

QString textAt(const QJsonArray &array, qsizetype i, const QString &key)
{
    const QJsonValue element = array.at(i);
    if (!element.isString())
        fail(QStringLiteral("%1[%2]").arg(key).arg(i), QStringLiteral("text"), element);
    return element.toString();
}

QJsonObject requireObject(const QJsonValue &value, const QString &what)
{
    // The what argument names the value in the message, for example "reply must be an object, got
    // array".
    if (!value.isObject())
        throw TypeError(QStringLiteral("%1 must be an object, got %2").arg(what, kindName(value)));
    return value.toObject();
}

}  // namespace json_read
