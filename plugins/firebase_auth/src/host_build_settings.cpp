/*
 * Reads the endpoint bases and project id from the build settings file and keeps that one result
 * for the whole process. readEndpoints records in error why the bases cannot be used, and
 * authEndpoints caches its result in a function-local static.
 */
#include "src/host_build_settings.h"

#include "build_settings/settings_origin.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace firebase_auth {

namespace {
AuthEndpoints readEndpoints()
{
    AuthEndpoints out;
    const QString path = build_settings::filePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("cannot read the build settings ") + path;
        return out;
    }
    const QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    out.projectId = settings.value(QLatin1String("firebase")).toObject().value(QLatin1String("projectId")).toString();
    out.identityToolkit = QUrl(settings.value(QLatin1String("identityToolkitUrl")).toString());
    out.secureToken = QUrl(settings.value(QLatin1String("secureTokenUrl")).toString());
    // The two bases are checked in this order and the loop stops at the first rejection, so when
    // both are refused the error names identityToolkitUrl only.
    for (const auto &[key, url] :
         {std::pair{"identityToolkitUrl", out.identityToolkit}, std::pair{"secureTokenUrl", out.secureToken}}) {
        if (!build_settings::isAllowedOrigin(url)) {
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
    // Built on the first call only; later edits of the file, or of the variable naming it, are
    // never seen.
    static const AuthEndpoints endpoints = readEndpoints();
    return endpoints;
}

}  // namespace firebase_auth
