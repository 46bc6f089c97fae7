#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <exception>

namespace firebase_auth {

// A failure as the channel reports it: an error code in lower case with dashes (as
// "invalid-idp-response" for the REST API's INVALID_IDP_RESPONSE) and a message.
struct AuthError : std::exception {
    AuthError(QString errorCode, QString errorMessage) : code(std::move(errorCode)), message(std::move(errorMessage)) {}
    const char *what() const noexcept override { return "firebase_auth error"; }
    QString code;
    QString message;
};

// Firebase Authentication's REST API: Identity Toolkit and Secure Token.
class AuthRest : public QObject {
    Q_OBJECT
public:
    AuthRest(QUrl identityToolkit, QUrl secureToken, QString apiKey, QObject *parent = nullptr);

    // accounts:signInWithIdp with a Google ID token and/or access token.
    QCoro::Task<QJsonObject> signInWithIdp(QString providerId, QString idToken, QString accessToken);
    // accounts:lookup of the user that the ID token belongs to: that user's record.
    QCoro::Task<QJsonObject> lookup(QString idToken);
    // Secure Token: a fresh ID token (and maybe a new refresh token) for a refresh token.
    QCoro::Task<QJsonObject> refresh(QString refreshToken);

private:
    QUrl endpoint(const QUrl &base, const QString &path) const;
    QCoro::Task<QJsonObject> post(QUrl url, QByteArray contentType, QByteArray body);

    QUrl m_identityToolkit;
    QUrl m_secureToken;
    QString m_apiKey;
    QNetworkAccessManager m_network;
};

}  // namespace firebase_auth
