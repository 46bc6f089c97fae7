/*
 * Builds the storage download addresses of the release manifests, and the program's update
 * configuration from the build settings.
 */
#include "update_config.h"

#include "build_settings/build_settings.h"

// Every character outside the unreserved set and !*'() becomes a UTF-8 percent escape.
// "releases/x/version.json" therefore becomes "releases%2Fx%2Fversion.json", a single path
// component.
QByteArray encodeUriComponent(const QString &text)
{
    // toPercentEncoding keeps letters, digits and - . _ ~; the rest of the set is kept explicitly.
    return QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()"));
}

QUrl UpdateConfig::manifestUrl(const QString &objectPath) const
{
    // Trailing slashes are removed so that joining with "/v0/b/" never gives a double slash.
    QByteArray base = BuildSettings::instance().secureUrl(QStringLiteral("storageUrl")).toEncoded();
    while (base.endsWith('/'))
        base.chop(1);
    const QByteArray address =
        base + "/v0/b/" + encodeUriComponent(storageBucket) + "/o/" + encodeUriComponent(objectPath) + "?alt=media";
    // StrictMode makes a malformed result an invalid QUrl instead of having it silently corrected.
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

QUrl UpdateConfig::versionJsonUrl() const
{
    return manifestUrl(QStringLiteral("releases/") + appId + QStringLiteral("/version.json"));
}

QUrl UpdateConfig::testVersionJsonUrl() const
{
    return manifestUrl(QStringLiteral("releases/") + appId + QStringLiteral("/test/version.json"));
}

UpdateConfig UpdateConfig::forThisProgram()
{
    const BuildSettings &settings = BuildSettings::instance();
    UpdateConfig config;
    config.appId = QStringLiteral("vantorel");
    config.androidPackage = settings.string(QStringLiteral("updatePackageIdentifier"));
    config.appStoreId = QString();
    config.androidChannel = AndroidUpdateChannel::apk;
    config.storageBucket = settings.string(QStringLiteral("updateStorageBucket"));
    return config;
}
