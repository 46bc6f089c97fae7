#pragma once

#include <QString>
#include <QUrl>

// What the application and the host's plug-ins both read of the build's settings: where the file
// is, and which addresses a setting may hold.
namespace build_settings {

// The file named by VANTOREL_BUILD_SETTINGS, else data/build_settings.json beside the program.
QString filePath();

// https, or plain http to a loopback host only.
bool isAllowedOrigin(const QUrl &url);

}  // namespace build_settings
