/*
 * Locates the build settings file and decides which URLs a setting may hold.
 */
#include "build_settings/settings_origin.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>

namespace build_settings {

QString filePath()
{
    const QString named = qEnvironmentVariable("VANTOREL_BUILD_SETTINGS");
    if (!named.isEmpty())
        return named;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/build_settings.json"));
}

bool isAllowedOrigin(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

}  // namespace build_settings
