#pragma once

#include "core/auth/desktop_oauth_chooser.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// What GoogleAuth::signIn hands to its caller.
struct GoogleSignInResult {
    std::optional<QString> idToken;
    std::optional<QString> accessToken;
};

// Obtains Google's ID and access tokens for the user through the desktop OAuth flow. Keeps
// nothing of a sign-in: the tokens go to the caller only.
class GoogleAuth {
public:
    static GoogleAuth &instance();

    // None when the user cancels, nobody answers within 180 seconds, the redirect carries no code
    // or the token endpoint refuses the code; other failures are thrown.
    QCoro::Task<std::optional<GoogleSignInResult>> signIn();
    // Completes at once: there is nothing to forget.
    QCoro::Task<> signOut();

private:
    friend class GoogleAuthTest;
    GoogleAuth() = default;
    GoogleAuth(const GoogleAuth &) = delete;
    GoogleAuth &operator=(const GoogleAuth &) = delete;

    // A new chooser for every sign-in, from the build's OAuth client.
    DesktopOAuthChooser makeChooser() const;
};
