#include "src/host_build_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

namespace firebase_auth {

bool isAllowedEndpoint(const QUrl &url)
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

namespace {
AuthEndpoints readEndpoints()
{
    AuthEndpoints out;
    QString path = qEnvironmentVariable("VANTOREL_BUILD_SETTINGS");
    if (path.isEmpty())
        path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/build_settings.json"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("cannot read the build settings ") + path;
        return out;
    }
    const QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    out.projectId = settings.value(QLatin1String("firebase")).toObject().value(QLatin1String("projectId")).toString();
    out.identityToolkit = QUrl(settings.value(QLatin1String("identityToolkitUrl")).toString());
    out.secureToken = QUrl(settings.value(QLatin1String("secureTokenUrl")).toString());
    for (const auto &[key, url] :
         {std::pair{"identityToolkitUrl", out.identityToolkit}, std::pair{"secureTokenUrl", out.secureToken}}) {
        if (!isAllowedEndpoint(url)) {
            out.error = QStringLiteral("the build setting ") + QLatin1String(key)
                        + QStringLiteral(" is not an https (or loopback http) address");
            break;
        }
    }
    return out;
}
}  // namespace

const AuthEndpoints &authEndpoints()
{
    static const AuthEndpoints endpoints = readEndpoints();
    return endpoints;
}

}  // namespace firebase_auth
