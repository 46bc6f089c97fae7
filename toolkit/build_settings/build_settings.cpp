/*
 * Loads the build's settings from a JSON file into a process-wide slot. instance() fills the slot
 * lazily and setInstance() replaces it. Typed readers then pick values out, and errors are thrown
 * for an unreadable file, bad JSON or a disallowed address.
 */
#include "build_settings/build_settings.h"

#include "build_settings/settings_origin.h"

#include "errors/exception.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace {
// A function-local static, created on first use; it stays empty until instance() or setInstance()
// fills it.
std::optional<BuildSettings> &slot()
{
    static std::optional<BuildSettings> settings;
    return settings;
}
}  // namespace

BuildSettings BuildSettings::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("cannot read build settings ") + path);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A file that parses to an array or a scalar is rejected, just like one that fails to parse.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw FormatException(QStringLiteral("build settings ") + path + QStringLiteral(" are not a JSON object"));
    return BuildSettings(doc.object());
}

const BuildSettings &BuildSettings::instance()
{
    auto &s = slot();
    if (!s)
        s = fromFile(build_settings::filePath());
    return *s;
}

void BuildSettings::setInstance(const QJsonObject &values) { slot() = BuildSettings(values); }

QString BuildSettings::string(const QString &key) const { return m_values.value(key).toString(); }

QStringList BuildSettings::strings(const QString &key) const
{
    QStringList out;
    // A missing key or a non-array value gives an empty list; elements that are not strings are
    // skipped.
    for (const QJsonValue &v : m_values.value(key).toArray())
        if (v.isString())
            out << v.toString();
    return out;
}

QJsonObject BuildSettings::object(const QString &key) const { return m_values.value(key).toObject(); }

bool BuildSettings::isAllowedOrigin(const QUrl &url) { return build_settings::isAllowedOrigin(url); }

QUrl BuildSettings::secureUrl(const QString &key) const
{
    // An absent key yields an empty, invalid URL, which isAllowedOrigin rejects, so this throws
    // too.
    const QUrl url(string(key));
    if (!isAllowedOrigin(url))
        throw StateError(
            QStringLiteral("build setting '%1' must be an https address (plain http only for loopback): '%2'")
                .arg(key, url.toString()));
    return url;
}
