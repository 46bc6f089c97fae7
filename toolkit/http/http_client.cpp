/*
 * Sends one HTTP request through a QNetworkAccessManager and waits for it as a coroutine,
 * enforcing connect, receive, total and low-speed limits, a body size cap and same-origin
 * redirects. send() wires reply signals to locals of its frame. Each limit or check that trips
 * records the first reason in a shared Failure and aborts the reply. After the finish wait, that
 * reason is thrown. The body is gathered in memory or streamed through a PrivateFileWriter that is
 * committed only for a 2xx status.
 */
#include "http/http_client.h"

#include "errors/exception.h"
#include "private_files/private_file_writer.h"
#include "private_files/private_files.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTimer>

#include <deque>
#include <memory>

void HttpLimits::applyTo(HttpRequest &request) const
{
    // Only connect, receive and low-speed are copied. totalTimeout and the other fields keep the
    // values they had.
    request.connectTimeout = connect;
    request.receiveTimeout = receive;
    request.lowSpeed = lowSpeed;
}

bool HttpResponse::isJson() const
{
    // Parameters after ';' and letter case are ignored. "Application/Problem+JSON; charset=utf-8"
    // becomes "application/problem+json", which counts through the +json suffix.
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/json" || type.endsWith("+json") || type == "text/json";
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    // The first matching name wins, compared case-insensitively. An absent header gives an empty
    // array.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Each reply is owned by the unique_ptr in send(), so the manager must not delete it as well.
HttpClient::HttpClient(QObject *parent) : QObject(parent) { m_manager.setAutoDeleteReplies(false); }

bool HttpClient::sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
                  == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

namespace {
// The first reason a reply was aborted. Later fail() calls are ignored, so a timer or check firing
// after the abort cannot replace it. It is held by shared_ptr so the timer handlers can capture it
// by value.
struct Failure {
    HttpError::Kind kind = HttpError::Kind::connection;
    QString message;
    bool set = false;
    void fail(HttpError::Kind k, QString m)
    {
        if (set)
            return;
        set = true;
        kind = k;
        message = std::move(m);
    }
};

// GET, HEAD and DELETE without a body go through their own calls: Qt 6.4 emits requestSent for
// those once the request is on the wire, and for a sendCustomRequest only when it has a body.
QNetworkReply *issue(QNetworkAccessManager &manager, const QNetworkRequest &request, const QByteArray &method,
                     const QByteArray &body)
{
    if (body.isEmpty()) {
        if (method == "GET")
            return manager.get(request);
        if (method == "HEAD")
            return manager.head(request);
        if (method == "DELETE")
            return manager.deleteResource(request);
    }
    return manager.sendCustomRequest(request, method, body);
}

// The bytes a reply brought, sampled at each check; too slow once a whole window since the head
// has brought fewer than the floor allows.
class RateWindow {
public:
    explicit RateWindow(LowSpeedLimit limit) : m_limit(limit) {}

    void start()
    {
        m_clock.start();
        // Restarting clears all samples, so the window is measured from the newest head, starting
        // at (0 ms, 0 bytes).
        m_samples = {{0, 0}};
    }
    bool started() const { return m_clock.isValid(); }
    void stop() { m_clock.invalidate(); }
    void received(qint64 bytes) { m_total += bytes; }

    bool tooSlow()
    {
        const qint64 now = m_clock.elapsed();
        const qint64 window = m_limit.window.count();
        // The newest sample a whole window old is where the window begins.
        while (m_samples.size() > 1 && m_samples[1].first <= now - window)
            m_samples.pop_front();
        // Before a whole window has passed, the front sample is younger than the window, so the
        // reply is never slow yet. Example: window 10000 ms and 1024 B/s. At 10000 ms the front is
        // (0, 0), so the reply is slow if total × 1000 < 10240000, that is, fewer than 10240
        // bytes. Multiplying by 1000 keeps the millisecond arithmetic in integers.
        const bool slow = m_samples.front().first <= now - window
                          && (m_total - m_samples.front().second) * 1000 < m_limit.bytesPerSecond * window;
        // Each check adds one sample. At send()'s interval of a tenth of a window, the deque stays
        // at about eleven entries.
        m_samples.emplace_back(now, m_total);
        return slow;
    }

private:
    LowSpeedLimit m_limit;
    QElapsedTimer m_clock;
    std::deque<std::pair<qint64, qint64>> m_samples;  // (ms since the head, bytes by then)
    qint64 m_total = 0;
};

// What a download holds in memory at most: Qt stops reading the socket while this much waits.
constexpr qint64 kDownloadBufferBytes = 1024 * 1024;
}  // namespace

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    QNetworkRequest req(request.url);
    for (const auto &[key, value] : request.headers)
        req.setRawHeader(key, value);
    // UserVerifiedRedirectPolicy makes Qt wait at each redirect until redirectAllowed is emitted,
    // which the redirected handler below does. ManualRedirectPolicy returns the 3xx reply itself.
    // Redirects are capped at 5 hops.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.followSameOriginRedirects
                                                                   ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                                   : QNetworkRequest::ManualRedirectPolicy);
    req.setMaximumRedirectsAllowed(5);

    // The reply is deleted when send() returns or throws, and that also ends every connection made
    // to it below.
    std::unique_ptr<QNetworkReply> reply(issue(m_manager, req, request.method, request.body));
    QNetworkReply *r = reply.get();
    auto failure = std::make_shared<Failure>();

    std::unique_ptr<PrivateFileWriter> file;
    if (!request.downloadPath.isEmpty()) {
        removeStraySaveFiles(request.downloadPath);
        try {
            file = std::make_unique<PrivateFileWriter>(request.downloadPath);
        } catch (const Exception &error) {
            // The request is already on its way, so it is aborted before the open failure is
            // rethrown as a file error.
            r->abort();
            throw HttpError(HttpError::Kind::file, error.message());
        }
        r->setReadBufferSize(kDownloadBufferBytes);
    }
    QByteArray body;
    // A write failure records a file error and aborts the reply. The readyRead handler then stops
    // passing chunks here.
    const auto keep = [&](const QByteArray &chunk) {
        if (!file) {
            body += chunk;
            return;
        }
        try {
            file->write(chunk);
        } catch (const Exception &error) {
            failure->fail(HttpError::Kind::file, error.message());
            r->abort();
        }
    };

    // speedTimer is left out of the single-shot loop below, so it repeats until stopped.
    QTimer connectTimer, receiveTimer, totalTimer, speedTimer;
    // Precise: a coarse timer may fire 5 % early, and a limit must not cut a reply inside it.
    for (QTimer *t : {&connectTimer, &receiveTimer, &totalTimer}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    // %1 becomes the limit in ms, for example "Connection timed out after 10000 ms". The handler
    // uses r as its context, so it goes away with the reply.
    const auto limit = [r, failure](QTimer &timer, std::chrono::milliseconds ms, HttpError::Kind kind, QString text) {
        timer.setInterval(ms);
        QObject::connect(&timer, &QTimer::timeout, r, [r, failure, kind, text = text.arg(ms.count())] {
            failure->fail(kind, text);
            r->abort();
        });
    };
    const bool connectLimited = request.connectTimeout.count() > 0;
    const bool receiveLimited = request.receiveTimeout.count() > 0;
    if (connectLimited) {
        limit(connectTimer, request.connectTimeout, HttpError::Kind::connectTimeout,
              QStringLiteral("Connection timed out after %1 ms"));
        connectTimer.start();
    }
    if (receiveLimited) {
        limit(receiveTimer, request.receiveTimeout, HttpError::Kind::receiveTimeout,
              QStringLiteral("Receive timed out after %1 ms"));
        // With a connect limit, the receive timer is first started by heard(), so the two limits
        // never run at once.
        if (!connectLimited)
            receiveTimer.start();
    }
    if (request.totalTimeout.count() > 0) {
        limit(totalTimer, request.totalTimeout, HttpError::Kind::timeout,
              QStringLiteral("Request timed out after %1 ms"));
        totalTimer.start();
    }

    // The lowest speed is checked ten times a window from the reply's head on.
    RateWindow rate(request.lowSpeed);
    if (request.lowSpeed.isOn()) {
        // Checks come every tenth of the window, and at least every 1 ms. A 10000 ms window is
        // checked every 1000 ms.
        speedTimer.setInterval(std::max<qint64>(request.lowSpeed.window.count() / 10, 1));
        QObject::connect(&speedTimer, &QTimer::timeout, r, [&rate, r, failure, limit = request.lowSpeed] {
            if (!rate.tooSlow())
                return;
            failure->fail(HttpError::Kind::receiveTimeout,
                          QStringLiteral("Receive too slow: under %1 bytes/s for %2 ms")
                              .arg(limit.bytesPerSecond)
                              .arg(limit.window.count()));
            r->abort();
        });
    }

    // The connect limit ends once the connection is made: the request went out (requestSent),
    // TLS is up (encrypted), body bytes went out, or, when Qt tells nothing earlier, the first
    // byte of the reply came. From then on the receive limit bounds each silence.
    bool connected = false;
    // Each sign of progress restarts the receive timer, so receiveTimeout bounds the gap between
    // events rather than the whole reply. Only the first sign stops the connect timer.
    const auto heard = [&] {
        if (!connected) {
            connected = true;
            connectTimer.stop();
        }
        if (receiveLimited)
            receiveTimer.start();
    };
    QObject::connect(r, &QNetworkReply::requestSent, r, heard);
    QObject::connect(r, &QNetworkReply::encrypted, r, heard);
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
        heard();
        // The low-speed window starts at the first head. After a same-origin redirect, rate has
        // been stopped, so the next head starts it again.
        if (request.lowSpeed.isOn() && !rate.started()) {
            rate.start();
            speedTimer.start();
        }
        // Refused on its announced size, before any of the body is read.
        bool known = false;
        const qint64 announced = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // A HEAD reply announces the size of a body it never sends, so it is not refused on that
        // size. Example: a cap of 67108864 (64 MiB) and a Content-Length of 100000000 fail before
        // any body byte is read.
        if (known && request.method != "HEAD" && request.maxBodyBytes > 0 && announced > request.maxBodyBytes) {
            failure->fail(HttpError::Kind::tooLarge, QStringLiteral("Reply larger than %1 bytes (%2 bytes announced)")
                                                         .arg(request.maxBodyBytes)
                                                         .arg(announced));
            r->abort();
        }
    });
    QObject::connect(r, &QNetworkReply::uploadProgress, r, [&heard](qint64 sent, qint64) {
        if (sent > 0)
            heard();
    });
    QObject::connect(r, &QNetworkReply::redirected, r, [&, origin = request.url](const QUrl &target) {
        // Every hop is compared with the first URL, so a redirect chain cannot drift to another
        // origin one step at a time. Query and user info are removed from the URL before it goes
        // into the message.
        if (HttpClient::sameOrigin(origin, target)) {
            // The next reply's head is the receive limit's to wait for; the window starts again there.
            speedTimer.stop();
            rate.stop();
            emit r->redirectAllowed();
        } else {
            failure->fail(HttpError::Kind::redirect, QStringLiteral("Redirect to another origin refused: ")
                                                         + target.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
            r->abort();
        }
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
        // After a failure, incoming data is neither counted nor kept.
        if (failure->set)
            return;
        heard();
        const QByteArray chunk = r->readAll();
        rate.received(chunk.size());
        // The check runs before the chunk is kept, so the stored body never exceeds the cap. With
        // a cap of 100, 90 bytes held and a 20-byte chunk, 110 > 100 fails and the chunk is
        // dropped.
        const qint64 have = (file ? file->size() : body.size()) + chunk.size();
        if (request.maxBodyBytes > 0 && have > request.maxBodyBytes) {
            failure->fail(HttpError::Kind::tooLarge,
                          QStringLiteral("Reply larger than %1 bytes").arg(request.maxBodyBytes));
            r->abort();
            return;
        }
        keep(chunk);
    });
    if (request.onProgress) {
        QObject::connect(
            r, &QNetworkReply::downloadProgress, r,
            [cb = request.onProgress](qint64 received, qint64 total) { cb(received, total <= 0 ? -1 : total); });
    }

    // The coroutine suspends here, and every handler above runs during this wait using locals of
    // this frame.
    if (!r->isFinished())
        co_await qCoro(r).waitForFinished(std::chrono::milliseconds(-1));
    // All timers stop together, so none fires against a finished reply before the reply is
    // destroyed.
    connectTimer.stop();
    receiveTimer.stop();
    totalTimer.stop();
    speedTimer.stop();

    // Data left unread at finish gets the same size check before it is kept.
    if (!failure->set && r->bytesAvailable() > 0) {
        const QByteArray rest = r->readAll();
        if (request.maxBodyBytes > 0 && (file ? file->size() : body.size()) + rest.size() > request.maxBodyBytes)
            failure->fail(HttpError::Kind::tooLarge,
                          QStringLiteral("Reply larger than %1 bytes").arg(request.maxBodyBytes));
        else
            keep(rest);
    }

    if (failure->set) {
        // Only the total limit becomes TimeoutException. Every other recorded kind becomes
        // HttpError.
        if (failure->kind == HttpError::Kind::timeout)
            throw TimeoutException(failure->message);
        throw HttpError(failure->kind, failure->message);
    }

    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP reply came. An OperationCanceledError without a recorded failure is
    // reported as cancelled, and anything else as a connection failure.
    if (!status.isValid()) {
        const auto error = r->error();
        const HttpError::Kind kind =
            error == QNetworkReply::OperationCanceledError ? HttpError::Kind::cancelled : HttpError::Kind::connection;
        throw HttpError(kind, r->errorString());
    }

    // A reply whose connection failed part-way (a body cut short) is no usable reply.
    const auto transport = r->error();
    // QNetworkReply codes below ContentAccessDenied are network and proxy errors. Codes from it
    // upward are content and protocol errors, and those replies still carry their status and body.
    if (transport != QNetworkReply::NoError && transport < QNetworkReply::ContentAccessDenied)
        throw HttpError(HttpError::Kind::connection, r->errorString());

    HttpResponse response;
    response.statusCode = status.toInt();
    response.reasonPhrase = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.contentType = r->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    for (const auto &pair : r->rawHeaderPairs())
        response.headers.append(pair);
    // A download is kept only for a 2xx status. For any other status the partial file is discarded
    // and the body stays empty.
    if (file) {
        if (response.isSuccess()) {
            try {
                // A failed commit surfaces as HttpError::file, like a failed write.
                file->commit();
            } catch (const Exception &error) {
                throw HttpError(HttpError::Kind::file, error.message());
            }
        } else {
            file->discard();
        }
    } else {
        response.body = std::move(body);
    }
    co_return response;
}
