#pragma once

// Strict readers for one key of a JSON object. Absent and null give none (or the documented
// default); a value of another kind throws TypeError naming the key.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace json_read {

// "number", "text", "boolean", "array", "object" or "null" for error messages.
QString kindName(const QJsonValue &value);

[[noreturn]] void fail(const QString &key, const QString &expected, const QJsonValue &got);

// Text or null.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key);
// Text; absent or null fails too.
QString requiredText(const QJsonObject &json, const QString &key);
// Boolean or null.
std::optional<bool> optionalBool(const QJsonObject &json, const QString &key);
// Array or null.
std::optional<QJsonArray> optionalArray(const QJsonObject &json, const QString &key);
// Object or null.
std::optional<QJsonObject> optionalObject(const QJsonObject &json, const QString &key);

// Element `i` of the array under `key`, which must be an object (or text); the failure names
// "key[i]".
QJsonObject objectAt(const QJsonArray &array, qsizetype i, const QString &key);
QString textAt(const QJsonArray &array, qsizetype i, const QString &key);

// The array of objects under `key` (empty when absent or null), each read by `read`.
template <typename Read>
auto objectList(const QJsonObject &json, const QString &key, Read read) -> QList<decltype(read(QJsonObject()))>
{
    QList<decltype(read(QJsonObject()))> list;
    if (const std::optional<QJsonArray> array = optionalArray(json, key)) {
        list.reserve(array->size());
        for (qsizetype i = 0; i < array->size(); ++i)
            list.append(read(objectAt(*array, i, key)));
    }
    return list;
}

// The body of a reply, which must be an object.
QJsonObject requireObject(const QJsonValue &value, const QString &what);

}  // namespace json_read
