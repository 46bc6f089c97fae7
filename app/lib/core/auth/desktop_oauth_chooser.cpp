#include "core/auth/desktop_oauth_chooser.h"

#include "build_settings/build_settings.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "http/http_client.h"
#include "url_launcher/url_launcher.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Request line and headers of one request to the listener; a browser's redirect is far smaller.
constexpr qsizetype kMaxRequestHeadBytes = 16 * 1024;
// Bytes read from a connection whose request head was too large, before it is dropped.
constexpr qsizetype kMaxDrainBytes = 1024 * 1024;

QByteArray page(const QString &heading)
{
    return u"<!doctype html><meta charset=\"utf-8\"><body style=\"font-family:system-ui;padding:40px;text-align:center\"><h2>"_s
               .toUtf8()
        + heading.toUtf8() + "</h2><p>Return to Vantorel.</p></body>";
}

QByteArray httpAnswer(const QByteArray &status, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The loopback listener of one run: answers every request with the page and takes the first
// one that carries the run's state as the completion.
class LoopbackListener : public QObject {
    Q_OBJECT
public:
    explicit LoopbackListener(QString state) : m_state(std::move(state))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &LoopbackListener::finishLater);
        connect(&m_server, &QTcpServer::newConnection, this, &LoopbackListener::acceptConnections);
    }
    ~LoopbackListener() override { close(); }

    bool listen(int port) { return port >= 0 && port <= 65535 && m_server.listen(QHostAddress::LocalHost, quint16(port)); }
    QString errorString() const { return m_server.errorString(); }

    void startWaiting(std::chrono::milliseconds timeout) { m_timer.start(timeout); }

    // The wait is over: a completion was given or the time ran out.
    bool isFinished() const { return m_finished; }
    // The completion's code; none after a time-out, a cancel or a redirect without code.
    const std::optional<QString> &code() const { return m_code; }

    // Stops listening and drops every open connection.
    void close()
    {
        m_timer.stop();
        m_server.close();
        const auto sockets = m_buffers.keys();
        m_buffers.clear();
        for (QTcpSocket *socket : sockets) {
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
    }

signals:
    void finished();

private:
    struct Buffer {
        QByteArray head;
        qsizetype drained = 0;
        bool oversized = false;
        bool answered = false;
    };

    void acceptConnections()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            m_buffers.insert(socket, Buffer{});
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
            read(socket);
        }
    }

    void read(QTcpSocket *socket)
    {
        auto it = m_buffers.find(socket);
        if (it == m_buffers.end())
            return;
        Buffer &buffer = *it;
        if (buffer.answered) {
            socket->readAll();  // whatever follows the request is not read
            return;
        }
        if (buffer.oversized) {
            // Read on to the end of the head so that the client sees the answer, within a bound.
            const QByteArray chunk = socket->readAll();
            buffer.drained += chunk.size();
            buffer.head = buffer.head.right(3) + chunk;
            if (buffer.head.contains("\r\n\r\n"))
                answer(socket, buffer, "431 Request Header Fields Too Large", u"Request too large."_s);
            else if (buffer.drained > kMaxDrainBytes)
                drop(socket);
            return;
        }
        buffer.head += socket->read(kMaxRequestHeadBytes + 1 - buffer.head.size());
        const qsizetype end = buffer.head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer.head.size() > kMaxRequestHeadBytes) {
                buffer.oversized = true;
                read(socket);
            }
            return;
        }
        handle(socket, buffer, buffer.head.left(buffer.head.indexOf("\r\n")));
    }

    void handle(QTcpSocket *socket, Buffer &buffer, const QByteArray &requestLine)
    {
        // method SP request-target SP HTTP-version; any path is accepted.
        const QList<QByteArray> parts = requestLine.split(' ');
        const bool wellFormed = parts.size() == 3 && !parts[0].isEmpty() && parts[1].startsWith('/')
            && parts[2].startsWith("HTTP/1.");
        if (!wellFormed) {
            answer(socket, buffer, "400 Bad Request", u"Bad request."_s);
            return;
        }
        const QByteArray target = parts[1];
        const qsizetype mark = target.indexOf('?');
        const QUrlQuery query(mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1)));
        const bool hasError = query.hasQueryItem(u"error"_s);
        const bool hasCode = query.hasQueryItem(u"code"_s);
        const bool hasState = query.hasQueryItem(u"state"_s);
        const QString state = query.queryItemValue(u"state"_s, QUrl::FullyDecoded);
        const QString code = query.queryItemValue(u"code"_s, QUrl::FullyDecoded);

        answer(socket, buffer, "200 OK",
               hasError ? u"Sign-in cancelled."_s : u"Signed in \u2014 you can close this tab."_s);

        if (m_completionGiven || !hasState || state != m_state)
            return;
        m_completionGiven = true;
        if (!hasError && hasCode)
            m_code = code;
        finishLater();
    }

    void answer(QTcpSocket *socket, Buffer &buffer, const QByteArray &status, const QString &heading)
    {
        buffer.answered = true;
        socket->write(httpAnswer(status, page(heading)));
        socket->flush();
        socket->disconnectFromHost();
    }

    void drop(QTcpSocket *socket)
    {
        m_buffers.remove(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }

    // The waiting flow resumes from the event loop, never inside a socket's or timer's signal.
    void finishLater()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        QMetaObject::invokeMethod(this, &LoopbackListener::finished, Qt::QueuedConnection);
    }

    QString m_state;
    QTcpServer m_server;
    QTimer m_timer;
    QHash<QTcpSocket *, Buffer> m_buffers;
    bool m_completionGiven = false;
    bool m_finished = false;
    std::optional<QString> m_code;
};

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
    return QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
}

} // namespace

QString DesktopOAuthChooser::_redirectUri() const { return u"http://localhost:"_s + QString::number(port); }

QString DesktopOAuthChooser::_randomToken()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), qsizetype(words.size() * sizeof(quint32)));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString DesktopOAuthChooser::_codeChallenge(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl DesktopOAuthChooser::_authorizationUrl(const QString &state, const QString &codeChallenge) const
{
    QUrl url = BuildSettings::instance().secureUrl(u"googleAuthUrl"_s);
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/o/oauth2/v2/auth"_s);
    const std::pair<QString, QString> items[] = {
        {u"client_id"_s, clientId},
        {u"response_type"_s, u"code"_s},
        {u"redirect_uri"_s, _redirectUri()},
        {u"scope"_s, scopes.join(u' ')},
        {u"access_type"_s, u"offline"_s},
        {u"prompt"_s, u"select_account consent"_s},
        {u"state"_s, state},
        {u"code_challenge"_s, codeChallenge},
        {u"code_challenge_method"_s, u"S256"_s},
    };
    QByteArray query;
    for (const auto &[key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += formField(key, value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QCoro::Task<std::optional<DesktopTokens>> DesktopOAuthChooser::signInWithChooser() const
{
    const DesktopOAuthChooser self = *this;  // the flow may outlive the object it was started on
    const QString state = _randomToken();
    const QString codeVerifier = _randomToken();
    const QString codeChallenge = _codeChallenge(codeVerifier);

    std::unique_ptr<LoopbackListener, ListenerDeleter> listener(new LoopbackListener(state));
    if (!listener->listen(self.port)) {
        throw StateError(u"Could not start the sign-in listener on port "_s + QString::number(self.port) + u": "_s
                         + listener->errorString());
    }

    const QUrl url = self._authorizationUrl(state, codeChallenge);
    const LaunchResult opened = co_await UrlLauncher::open(url);
    if (!opened.done())
        throw StateError(u"Could not open the browser for sign-in."_s);

    listener->startWaiting(self.waitTimeout);
    if (!listener->isFinished())
        co_await qCoro(listener.get(), &LoopbackListener::finished);
    const std::optional<QString> code = listener->code();
    listener.reset();

    if (!code)
        co_return std::nullopt;
    co_return co_await self._exchangeCode(*code, codeVerifier);
}

QCoro::Task<std::optional<DesktopTokens>> DesktopOAuthChooser::_exchangeCode(QString code, QString codeVerifier) const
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
    request.body = formField(u"client_id"_s, clientId) + '&' + formField(u"client_secret"_s, clientSecret) + '&'
        + formField(u"code"_s, code) + '&' + formField(u"grant_type"_s, u"authorization_code"_s) + '&'
        + formField(u"redirect_uri"_s, _redirectUri()) + '&' + formField(u"code_verifier"_s, codeVerifier);

    HttpClient client;
    const HttpResponse response = co_await client.send(std::move(request));
    if (response.statusCode != 200) {
        diagnostics::log(u"[desktop-oauth] token exchange failed: "_s + QString::number(response.statusCode) + u' '
                         + QString::fromUtf8(response.body));
        co_return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw FormatException(u"token reply is not JSON: "_s + parseError.errorString());
    if (!document.isObject())
        throw TypeError(u"token reply is not a JSON object"_s);
    co_return _tokensFromResponse(document.object());
}

DesktopTokens DesktopOAuthChooser::_tokensFromResponse(const QJsonObject &json)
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
        const double seconds = std::trunc(expiresIn.toDouble());
        constexpr double kMax = double(std::numeric_limits<qint64>::max() / 2);
        tokens.expiresIn = qint64(std::clamp(seconds, -kMax, kMax));
    }
    tokens.accessToken = text(u"access_token"_s);
    tokens.idToken = text(u"id_token"_s);
    text(u"refresh_token"_s);  // checked, then dropped
    return tokens;
}

#include "desktop_oauth_chooser.moc"
