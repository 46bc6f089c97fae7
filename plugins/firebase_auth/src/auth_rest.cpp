/*
 * Wraps three Firebase Authentication REST calls as coroutines that yield the reply's JSON object
 * or throw AuthError. Each public call builds its body and asks endpoint for the URL. That URL is
 * the base path without trailing slashes, then the method path, with the API key as the only
 * query. Each call then awaits post, which sends the request and maps failures to AuthError codes.
 * Those failures are transport errors, non-200 replies and bodies that are not JSON objects.
 * Redirects are not followed, and at most 1 MiB of a reply is read.
 */
#include "src/auth_rest.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace firebase_auth {

namespace {
// With no transfer progress for 30 s the request is aborted. It then finishes with status 0 and is
// reported as network-request-failed.
constexpr int kTransferTimeoutMs = 30000;
// Only this many bytes of a reply are read. A longer body is cut, which for a 200 reply makes the
// JSON parse fail and gives internal-error.
constexpr qint64 kMaxReplyBytes = 1024 * 1024;

QByteArray formField(const QString &key, const QString &value)
{
    // Key and value are both percent-encoded, as a form-urlencoded body needs. The same form is
    // used for the Secure Token body and for signInWithIdp's postBody.
    return QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
}

// "INVALID_IDP_RESPONSE : detail" -> ("invalid-idp-response", "INVALID_IDP_RESPONSE : detail")
AuthError errorFromReply(int status, const QByteArray &body)
{
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(QLatin1String("error")).toObject();
    QString message = error.value(QLatin1String("message")).toString();
    // A body without error.message falls back to internal-error with the HTTP status as its
    // message. This covers non-JSON bodies and any other shape.
    if (message.isEmpty())
        return AuthError(QStringLiteral("internal-error"), QStringLiteral("HTTP status ") + QString::number(status));
    // The code is the message up to its first space, then up to its first colon. So
    // "INVALID_IDP_RESPONSE : detail" gives INVALID_IDP_RESPONSE, while "TOKEN_EXPIRED" stays
    // whole before lowering and dashing.
    QString code = message.section(QLatin1Char(' '), 0, 0).section(QLatin1Char(':'), 0, 0).toLower();
    code.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (code.isEmpty())
        code = QStringLiteral("internal-error");
    return AuthError(code, message);
}
}  // namespace

AuthRest::AuthRest(QUrl identityToolkit, QUrl secureToken, QString apiKey, QObject *parent)
    : QObject(parent), m_identityToolkit(std::move(identityToolkit)), m_secureToken(std::move(secureToken)),
      m_apiKey(std::move(apiKey))
{
    // Redirects come back as they are. A 3xx reply thus reaches post as a non-200 status and
    // becomes an AuthError.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QUrl AuthRest::endpoint(const QUrl &base, const QString &path) const
{
    QUrl url = base;
    QString prefix = url.path();
    // Trailing slashes are trimmed so that a base path "/" plus "/v1/token" gives "/v1/token"
    // rather than "//v1/token".
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + path);
    // The key replaces any query the base URL had. It is percent-encoded first and set in
    // StrictMode so it is taken as already encoded.
    url.setQuery(QStringLiteral("key=") + QString::fromLatin1(QUrl::toPercentEncoding(m_apiKey)), QUrl::StrictMode);
    return url;
}

QCoro::Task<QJsonObject> AuthRest::post(QUrl url, QByteArray contentType, QByteArray body)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(kTransferTimeoutMs);
    // The reply is owned here and deleted when the coroutine ends, on every path including the
    // throws below.
    std::unique_ptr<QNetworkReply> reply(m_network.post(request, body));
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP response arrived at all, so the transport's error text becomes the
    // message.
    if (status == 0)
        throw AuthError(QStringLiteral("network-request-failed"), reply->errorString());
    const QByteArray data = reply->read(kMaxReplyBytes);
    if (status != 200)
        throw errorFromReply(status, data);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw AuthError(QStringLiteral("internal-error"), QStringLiteral("the reply is not a JSON object"));
    co_return document.object();
}

QCoro::Task<QJsonObject> AuthRest::signInWithIdp(QString providerId, QString idToken, QString accessToken)
{
    QByteArray postBody;
    // The provider credential is itself form-encoded into postBody, e.g.
    // "id_token=…&providerId=google.com". Empty tokens are left out, and providerId always comes
    // last, so no trailing '&' remains.
    if (!idToken.isEmpty())
        postBody += formField(QStringLiteral("id_token"), idToken) + '&';
    if (!accessToken.isEmpty())
        postBody += formField(QStringLiteral("access_token"), accessToken) + '&';
    postBody += formField(QStringLiteral("providerId"), providerId);
    const QJsonObject body{
        {QStringLiteral("postBody"), QString::fromLatin1(postBody)},
        {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
        {QStringLiteral("returnIdpCredential"), true},
        {QStringLiteral("returnSecureToken"), true},
    };
    const QUrl url = endpoint(m_identityToolkit, QStringLiteral("/v1/accounts:signInWithIdp"));
    co_return co_await post(url, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QCoro::Task<QJsonObject> AuthRest::lookup(QString idToken)
{
    const QJsonObject body{{QStringLiteral("idToken"), idToken}};
    const QUrl url = endpoint(m_identityToolkit, QStringLiteral("/v1/accounts:lookup"));
    const QJsonObject reply =
        co_await post(url, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
    const QJsonArray users = reply.value(QLatin1String("users")).toArray();
    // An empty or malformed users array becomes user-not-found. Otherwise only the first record is
    // returned.
    if (users.isEmpty() || !users.first().isObject())
        throw AuthError(QStringLiteral("user-not-found"), QStringLiteral("no user record for the token"));
    co_return users.first().toObject();
}

QCoro::Task<QJsonObject> AuthRest::refresh(QString refreshToken)
{
    // Secure Token takes a form-encoded body, unlike the JSON bodies of the Identity Toolkit
    // calls. Its reply uses snake_case names (id_token, expires_in, refresh_token), which
    // renewIdToken reads.
    const QByteArray body = formField(QStringLiteral("grant_type"), QStringLiteral("refresh_token")) + '&'
                            + formField(QStringLiteral("refresh_token"), refreshToken);
    const QUrl url = endpoint(m_secureToken, QStringLiteral("/v1/token"));
    co_return co_await post(url, "application/x-www-form-urlencoded", body);
}

}  // namespace firebase_auth
