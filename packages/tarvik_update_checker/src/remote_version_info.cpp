/*
 * Turns a parsed release manifest object into a RemoteVersionInfo. fromJson first checks the JSON
 * type of each key listed in kKeys, whether or not it is kept. It then copies the fields it stores
 * through text and integerPart, falling back from "version" to "androidVersion".
 */
#include "remote_version_info.h"

#include "errors/exception.h"

#include <QJsonValue>

#include <cmath>

namespace {
enum class Kind { string, number };

struct Key {
    const char *name;
    Kind kind;
};

// Every key the manifest may carry and the JSON type it must have when present.
constexpr Key kKeys[] = {
    {"version", Kind::string},
    {"androidVersion", Kind::string},
    {"windowsBuildNumber", Kind::number},
    {"windowsInstallerUrl", Kind::string},
    {"windowsInstallerSignature", Kind::string},
    {"minWindowsBuild", Kind::number},
    {"apkUrl", Kind::string},
    {"webBuildNumber", Kind::number},
    {"androidBuildNumber", Kind::number},
    {"minWebBuild", Kind::number},
    {"minAndroidBuild", Kind::number},
    {"iosAppStoreId", Kind::string},
    {"releaseNotes", Kind::string},
};

// An absent or non-string value reads as an empty string. For the keys in kKeys, fromJson has
// already rejected a present value of the wrong type.
QString text(const QJsonObject &json, const char *key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// An absent key gives 0. Fractions are truncated toward zero, so 12.9 becomes 12 and -3.5 becomes
// -3, and the range test runs on the truncated value.
qint64 integerPart(const QJsonObject &json, const char *key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double whole = std::trunc(v.toDouble());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(whole) || whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        throw FormatException(QStringLiteral("version.json: \"%1\" is out of range").arg(QLatin1String(key)));
    return qint64(whole);
}
}  // namespace

RemoteVersionInfo RemoteVersionInfo::fromJson(const QJsonObject &json)
{
    for (const Key &key : kKeys) {
        const QJsonValue v = json.value(QLatin1String(key.name));
        // Null counts as absent, so {"apkUrl": null} passes this check and later reads as an empty
        // string.
        if (v.isUndefined() || v.isNull())
            continue;
        // Qt holds every JSON number as a double, so isDouble accepts integers as well.
        const bool ok = key.kind == Kind::string ? v.isString() : v.isDouble();
        if (!ok)
            throw FormatException(QStringLiteral("version.json: \"%1\" must be a %2")
                                      .arg(QLatin1String(key.name), key.kind == Kind::string
                                                                        ? QStringLiteral("string")
                                                                        : QStringLiteral("number")));
    }
    RemoteVersionInfo info;
    info.version = text(json, "version");
    // An empty "version" string falls back too, not only a missing one.
    if (info.version.isEmpty())
        info.version = text(json, "androidVersion");
    info.apkUrl = text(json, "apkUrl");
    info.windowsBuildNumber = integerPart(json, "windowsBuildNumber");
    info.windowsInstallerUrl = text(json, "windowsInstallerUrl");
    info.minWindowsBuild = integerPart(json, "minWindowsBuild");
    info.windowsInstallerSignature = text(json, "windowsInstallerSignature");
    return info;
}
