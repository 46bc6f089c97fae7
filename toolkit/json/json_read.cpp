#include "json/json_read.h"

#include "errors/exception.h"

namespace json_read {

QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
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
    return QStringLiteral("unknown");
}

void fail(const QString &key, const QString &expected, const QJsonValue &got)
{
    throw TypeError(QStringLiteral("'%1' must be %2, got %3").arg(key, expected, kindName(got)));
}

std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        fail(key, QStringLiteral("text or null"), v);
    return v.toString();
}

QString requiredText(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (!v.isString())
        fail(key, QStringLiteral("text"), v);
    return v.toString();
}

std::optional<bool> optionalBool(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isBool())
        fail(key, QStringLiteral("a boolean or null"), v);
    return v.toBool();
}

std::optional<QJsonArray> optionalArray(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isArray())
        fail(key, QStringLiteral("an array or null"), v);
    return v.toArray();
}

std::optional<QJsonObject> optionalObject(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isObject())
        fail(key, QStringLiteral("an object or null"), v);
    return v.toObject();
}

QJsonObject requireObject(const QJsonValue &value, const QString &what)
{
    if (!value.isObject())
        throw TypeError(QStringLiteral("%1 must be an object, got %2").arg(what, kindName(value)));
    return value.toObject();
}

}  // namespace json_read
