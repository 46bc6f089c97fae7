/*
 * Runs one PKCE authorization-code sign-in. It makes a random state and verifier, binds a loopback
 * listener, opens the browser on the authorization URL and waits for the listener to finish. Any
 * code that comes back is posted with the verifier to the token endpoint, and the JSON reply
 * becomes DesktopTokens. The chooser is copied at the start, and the custom deleter closes and
 * deletes the listener on every way out.
 */
#include "core/auth/desktop_oauth_chooser.h"

#include "core/auth/loopback_listener.h"

#include "build_settings/build_settings.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "http/http_client.h"
#include "url_launcher/url_launcher.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Closes the listener on every way out of the flow; it is deleted from the event loop.
struct ListenerDeleter {
    void operator()(LoopbackListener *listener) const
    {
        listener->close();
        listener->deleteLater();
    }
};

QByteArray formField(const QString &key, const QString &value)
{
    // Keys and values are fully percent-encoded, so the spaces in the scope list become %20 rather
    // than +.
    return QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
}

}  // namespace

QString DesktopOAuthChooser::redirectUri() const { return u"http://localhost:"_s + QString::number(port); }

QString DesktopOAuthChooser::randomToken()
{
    // Eight 32-bit words make 32 bytes, which base64url without padding turns into 43 characters.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(words.size() * sizeof(quint32)));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString DesktopOAuthChooser::codeChallenge(const QString &verifier)
{
    // toLatin1 loses nothing here because the verifier is base64url text, all ASCII.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl DesktopOAuthChooser::authorizationUrl(const QString &state, const QString &challenge) const
{
    QUrl url = BuildSettings::instance().secureUrl(u"googleAuthUrl"_s);
    QString path = url.path();
    // Trailing slashes are removed first, so a base ending in / or // still gives a single slash
    // before the endpoint path.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/o/oauth2/v2/auth"_s);
    const std::pair<QString, QString> items[] = {
        {u"client_id"_s, clientId},
        {u"response_type"_s, u"code"_s},
        {u"redirect_uri"_s, redirectUri()},
        {u"scope"_s, scopes.join(u' ')},
        {u"access_type"_s, u"offline"_s},
        {u"prompt"_s, u"select_account consent"_s},
        {u"state"_s, state},
        {u"code_challenge"_s, challenge},
        {u"code_challenge_method"_s, u"S256"_s},
    };
    QByteArray query;
    for (const auto &[key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += formField(key, value);
    }
    // formField already produced fully encoded text, so StrictMode takes the query as it is.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QCoro::Task<std::optional<DesktopTokens>> DesktopOAuthChooser::signInWithChooser() const
{
    const DesktopOAuthChooser self = *this;  // the flow may outlive the object it was started on
    const QString state = randomToken();
    const QString codeVerifier = randomToken();
    const QString challenge = codeChallenge(codeVerifier);

    std::unique_ptr<LoopbackListener, ListenerDeleter> listener(new LoopbackListener(state));
    // The port is bound before the browser opens, so a port already in use fails at once instead
    // of leaving the redirect with nowhere to go.
    if (!listener->listen(self.port)) {
        throw StateError(u"Could not start the sign-in listener on port "_s + QString::number(self.port) + u": "_s
                         + listener->errorString());
    }

    const QUrl url = self.authorizationUrl(state, challenge);
    const LaunchResult opened = co_await UrlLauncher::open(url);
    if (!opened.done())
        throw StateError(u"Could not open the browser for sign-in."_s);

    diagnostics::debug(lcAuth(), u"[desktop-oauth] waiting for the browser on port "_s + QString::number(self.port));
    // The listener takes connections while the browser is being opened, so it may have finished
    // during that await and already sent its queued finished signal; waiting for the signal would
    // then never end, which is why isFinished is checked first.
    listener->startWaiting(self.waitTimeout);
    if (!listener->isFinished())
        co_await qCoro(listener.get(), &LoopbackListener::finished);
    const std::optional<QString> code = listener->code();
    // The listener is closed and freed before the token exchange, so the port is released while
    // the network call runs.
    listener.reset();

    if (!code) {
        diagnostics::debug(lcAuth(), u"[desktop-oauth] the browser brought no code (closed, refused or timed out)"_s);
        co_return std::nullopt;
    }
    co_return co_await self.exchangeCode(*code, codeVerifier);
}

QCoro::Task<std::optional<DesktopTokens>> DesktopOAuthChooser::exchangeCode(QString code, QString codeVerifier) const
{
    QUrl url = BuildSettings::instance().secureUrl(u"googleTokenUrl"_s);
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/token"_s);

    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    // The redirect URI matches the one in the authorization request, and the verifier is the one
    // whose S256 hash was sent as the challenge.
    request.body = formField(u"client_id"_s, clientId) + '&' + formField(u"client_secret"_s, clientSecret) + '&'
                   + formField(u"code"_s, code) + '&' + formField(u"grant_type"_s, u"authorization_code"_s) + '&'
                   + formField(u"redirect_uri"_s, redirectUri()) + '&' + formField(u"code_verifier"_s, codeVerifier);

    // The limits of the back end's calls: a host that accepts and never answers, or answers
    // only in drips, ends the sign-in with the client's time-out error.
    HttpLimits().applyTo(request);
    HttpClient client;
    const HttpResponse response = co_await client.send(std::move(request));
    // Only status 200 counts as success; any other status is logged with its body and gives none
    // instead of an error.
    if (response.statusCode != 200) {
        diagnostics::log(lcAuth(), u"[desktop-oauth] token exchange failed: "_s + QString::number(response.statusCode)
                                       + u' ' + QString::fromUtf8(response.body));
        co_return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    // A 200 reply that is not a JSON object throws instead of giving none.
    if (parseError.error != QJsonParseError::NoError)
        throw FormatException(u"token reply is not JSON: "_s + parseError.errorString());
    if (!document.isObject())
        throw TypeError(u"token reply is not a JSON object"_s);
    co_return tokensFromResponse(document.object());
}

DesktopTokens DesktopOAuthChooser::tokensFromResponse(const QJsonObject &json)
{
    // A null value counts as absent.
    const auto text = [&json](const QString &key) -> std::optional<QString> {
        const QJsonValue value = json.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString())
            throw TypeError(u"token reply field \""_s + key + u"\" is not text"_s);
        return value.toString();
    };

    DesktopTokens tokens;
    const QJsonValue expiresIn = json.value(u"expires_in"_s);
    if (!expiresIn.isUndefined() && !expiresIn.isNull()) {
        if (!expiresIn.isDouble())
            throw TypeError(u"token reply field \"expires_in\" is not a number"_s);
        // Fractions are cut toward zero and the result is clamped to half the qint64 range, so
        // 3599.9 gives 3599 and 1e30 gives 2^62.
        const double seconds = std::trunc(expiresIn.toDouble());
        constexpr double kMax = double(std::numeric_limits<qint64>::max() / 2);
        tokens.expiresIn = qint64(std::clamp(seconds, -kMax, kMax));
    }
    tokens.accessToken = text(u"access_token"_s);
    tokens.idToken = text(u"id_token"_s);
    text(u"refresh_token"_s);  // checked, then dropped
    return tokens;
}
