#pragma once

#include <QJsonObject>
#include <QString>

// One release manifest ("releases/<appId>/version.json" or ".../test/version.json").
class RemoteVersionInfo {
public:
    QString version;
    QString apkUrl;
    qint64 windowsBuildNumber = 0;
    QString windowsInstallerUrl;
    qint64 minWindowsBuild = 0;
    // Base64 Ed25519 signature of the installer statement (installer_signature.h); "" when absent.
    QString windowsInstallerSignature;

    // Reads a manifest object. Every known key is type-checked whether or not it is stored; null
    // counts as absent. Throws FormatException on a wrongly typed value or a number that does not
    // fit a 64-bit integer.
    static RemoteVersionInfo fromJson(const QJsonObject &json);

    bool operator==(const RemoteVersionInfo &) const = default;

private:
    RemoteVersionInfo() = default;
};
