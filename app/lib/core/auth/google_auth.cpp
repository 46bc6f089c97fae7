/*
 * Wraps the desktop OAuth chooser in one process-wide object: each sign-in builds a fresh chooser
 * from the build settings, runs it and returns only the ID and access tokens.
 */
#include "core/auth/google_auth.h"

#include "build_settings/build_settings.h"

using namespace Qt::StringLiterals;

GoogleAuth &GoogleAuth::instance()
{
    static GoogleAuth auth;
    return auth;
}

DesktopOAuthChooser GoogleAuth::makeChooser() const
{
    const BuildSettings &settings = BuildSettings::instance();
    DesktopOAuthChooser chooser;
    chooser.clientId = settings.string(u"oauthClientId"_s);
    chooser.clientSecret = settings.string(u"oauthClientSecret"_s);
    // A fixed port keeps the loopback redirect address the same on every run.
    chooser.port = 8000;
    chooser.scopes = {
        u"openid"_s,
        u"email"_s,
        u"profile"_s,
        u"https://www.googleapis.com/auth/youtube.readonly"_s,
        u"https://www.googleapis.com/auth/youtube.force-ssl"_s,
    };
    return chooser;
}

QCoro::Task<std::optional<GoogleSignInResult>> GoogleAuth::signIn()
{
    const DesktopOAuthChooser chooser = makeChooser();
    const std::optional<DesktopTokens> tokens = co_await chooser.signInWithChooser();
    if (!tokens)
        co_return std::nullopt;
    // A cancelled or refused flow has already returned none above; here either token may still be
    // absent.
    co_return GoogleSignInResult{tokens->idToken, tokens->accessToken};
}

QCoro::Task<> GoogleAuth::signOut() { co_return; }
