#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

// What Google's token endpoint returned.
struct DesktopTokens {
    std::optional<QString> accessToken;
    std::optional<QString> idToken;
    std::optional<qint64> expiresIn;  // whole seconds
};

// The settings of one run of Google's OAuth 2.0 authorization-code flow for installed
// applications: PKCE (S256), the default browser, and a loopback redirect to a short-lived
// listener on 127.0.0.1.
class DesktopOAuthChooser {
public:
    QString clientId;
    QString clientSecret;
    int port = 8000;
    QStringList scopes;
    // How long the flow waits for the browser's redirect.
    std::chrono::milliseconds waitTimeout = std::chrono::seconds(180);

    // Runs one flow. None when the user cancels, nobody answers in time, the redirect carries
    // no code or the token endpoint refuses the code. Throws StateError when the listener cannot
    // start or the browser cannot be opened; HTTP, decoding and type errors pass through.
    QCoro::Task<std::optional<DesktopTokens>> signInWithChooser() const;

private:
    friend class DesktopOAuthChooserTest;

    QString redirectUri() const;
    QUrl authorizationUrl(const QString &state, const QString &challenge) const;
    QCoro::Task<std::optional<DesktopTokens>> exchangeCode(QString code, QString codeVerifier) const;
    static DesktopTokens tokensFromResponse(const QJsonObject &json);

    // base64url of 32 bytes from the system's secure random source, without padding.
    static QString randomToken();
    // RFC 7636 S256: base64url(SHA-256(verifier)) without padding.
    static QString codeChallenge(const QString &verifier);
};
