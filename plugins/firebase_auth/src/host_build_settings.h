#pragma once

#include <QString>
#include <QUrl>

namespace firebase_auth {

// The two endpoint bases of the build's settings (data/build_settings.json beside the program,
// or the file named by VANTOREL_BUILD_SETTINGS), read once.
struct AuthEndpoints {
    QUrl identityToolkit;  // e.g. https://identitytoolkit.googleapis.com
    QUrl secureToken;      // e.g. https://securetoken.googleapis.com
    QString error;         // why they are unusable; empty when both are usable
    QString projectId;     // the project of the app's options ("firebase"), "" when none
};

const AuthEndpoints &authEndpoints();

}  // namespace firebase_auth
