/*
 * Exercises HttpClient against a scripted loopback server: status handling, redirects, the
 * connect, receive, total and low-speed limits, body size limits, downloads to a file and what a
 * request sends. ScriptedServer records each request's raw bytes and answers by path, and several
 * paths drip the body on a timer so the time limits can be measured. Each case builds an
 * HttpRequest, runs send() to completion with awaitTask, and checks the reply or the kind and
 * message of the HttpError thrown; httpErrorOf reduces a failure to its kind.
 */
#include "errors/exception.h"
#include "http/http_client.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace std::chrono_literals;

// A loopback server that answers each request by its path.
class ScriptedServer : public QObject {
    Q_OBJECT
public:
    QTcpServer server;
    // Raw bytes of each request in arrival order; a read without a request line is appended to the
    // last entry as more body.
    QList<QByteArray> requests;
    ScriptedServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    const QByteArray head = s->readAll();
                    // A read carrying no request line after an earlier request counts as more
                    // body, so a POST whose body arrives separately is not answered twice.
                    if (!head.contains(" HTTP/1.1\r\n") && !requests.isEmpty()) {
                        requests.last() += head;  // the rest of a body
                        return;
                    }
                    requests << head;
                    // The second space-separated token of the request line is the path, e.g. "GET
                    // /json HTTP/1.1" gives /json.
                    const QByteArray path = head.split(' ').value(1);
                    answer(s, path);
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    // Builds a whole reply with a matching Content-Length and Connection: close; extra must be
    // complete header lines ending in CRLF, as the Location headers below are.
    static QByteArray reply(int status, const QByteArray &type, const QByteArray &body, const QByteArray &extra = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type + "\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    }
    // The head at once, then `pieces` pieces of `bytes` bytes, one every `ms`.
    void drip(QTcpSocket *s, qint64 announced, int pieces, int bytes, int ms)
    {
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(announced)
                 + "\r\nConnection: close\r\n\r\n");
        // The timer is a child of the socket, so it is destroyed with it; the state check stops
        // writing once the client has gone.
        auto *timer = new QTimer(s);
        connect(timer, &QTimer::timeout, s, [this, s, timer, pieces, bytes, sent = 0]() mutable {
            if (s->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            // Each piece repeats one digit, 0 for the first piece, 1 for the next, so ten one-byte
            // pieces arrive as "0123456789".
            s->write(QByteArray(bytes, char('0' + sent % 10)));
            // Counts the bytes written so a test can see how much body went out before the client
            // gave up; tests reset it to zero first.
            dripped += bytes;
            if (++sent == pieces) {
                timer->stop();
                s->disconnectFromHost();
            }
        });
        timer->start(ms);
    }
    qint64 dripped = 0;  // body bytes sent by drip()

    void answer(QTcpSocket *s, const QByteArray &path)
    {
        if (path == "/silent")
            return;
        if (path == "/late") {  // connected at once, silent for 500 ms, then the whole reply
            QTimer::singleShot(500, s, [s] {
                s->write(reply(200, "text/plain", "late"));
                s->disconnectFromHost();
            });
            return;
        }
        if (path == "/drip") {  // one byte of a 10-byte body every 100 ms: 10 bytes/s
            drip(s, 10, 10, 1, 100);
            return;
        }
        if (path == "/steady") {  // 100 bytes every 50 ms: 2000 bytes/s for 1.5 s
            drip(s, 3000, 30, 100, 50);
            return;
        }
        if (path == "/announced") {  // 3 GiB announced, then a byte every 200 ms
            drip(s, qint64(3) << 30, 100, 1, 200);
            return;
        }
        if (path == "/json")
            s->write(reply(200, "application/json; charset=utf-8", R"({"a":1})"));
        else if (path == "/missing")
            s->write(reply(404, "application/json", R"({"message":"Not here"})"));
        else if (path == "/hop")
            s->write(reply(302, "text/plain", "", "Location: /json\r\n"));
        else if (path == "/away")
            s->write(reply(302, "text/plain", "", "Location: http://127.0.0.2:1/json\r\n"));
        else if (path == "/short")
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\nonly part");
        else if (path == "/big")
            s->write(reply(200, "application/octet-stream", QByteArray(4096, 'x')));
        else
            s->write(reply(200, "text/plain", "ok"));
        // Each immediate reply closes the connection after writing; /short thus ends 91 bytes
        // before its announced 100-byte body.
        s->disconnectFromHost();
    }
};

// All slots share one server and one client, so recorded requests and the dripped count carry over
// between them.
class HttpClientTest : public QObject {
    Q_OBJECT
    ScriptedServer m_server;
    HttpClient m_client;

    HttpRequest get(const QString &path)
    {
        HttpRequest r;
        r.url = QUrl(m_server.base() + path);
        return r;
    }

    // The kind of HttpError the request fails with; none when it does not fail so.
    std::optional<HttpError::Kind> httpErrorOf(const HttpRequest &r)
    {
        try {
            awaitTask(m_client.send(r));
        } catch (const HttpError &e) {
            return e.kind();
        }
        return std::nullopt;
    }

private slots:
    void returnsRepliesOfAnyStatus()
    {
        // A 404 is returned as a response with its body rather than thrown.
        const HttpResponse ok = awaitTask(m_client.send(get("/json")));
        QCOMPARE(ok.statusCode, 200);
        QVERIFY(ok.isJson());
        QCOMPARE(ok.body, QByteArray(R"({"a":1})"));
        const HttpResponse missing = awaitTask(m_client.send(get("/missing")));
        QCOMPARE(missing.statusCode, 404);
        QCOMPARE(missing.body, QByteArray(R"({"message":"Not here"})"));
    }

    void followsSameOriginRedirectOnly()
    {
        const HttpResponse hop = awaitTask(m_client.send(get("/hop")));
        QCOMPARE(hop.statusCode, 200);
        QCOMPARE(hop.body, QByteArray(R"({"a":1})"));
        try {
            awaitTask(m_client.send(get("/away")));
            QFAIL("cross-origin redirect was followed");
        } catch (const HttpError &e) {
            QCOMPARE(e.kind(), HttpError::Kind::redirect);
        }
    }

    void receiveTimeoutFailsWithoutReply()
    {
        HttpRequest r = get("/silent");
        // /silent accepts the connection but never answers, so only the receive limit can end the
        // request.
        r.receiveTimeout = 200ms;
        QCOMPARE(httpErrorOf(r), HttpError::Kind::receiveTimeout);
    }

    // The connect limit ends once the connection is made, whatever the method: a reply that
    // starts after the connect limit but within the receive limit is read.
    void connectLimitEndsWhenConnected_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("GET") << QByteArray("GET") << QByteArray();
        QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray();
        QTest::newRow("HEAD") << QByteArray("HEAD") << QByteArray();
        QTest::newRow("POST with a body") << QByteArray("POST") << QByteArray(R"({"x":1})");
    }
    void connectLimitEndsWhenConnected()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        HttpRequest r = get("/late");
        r.method = method;
        r.body = body;
        // /late waits 500 ms before replying, beyond the 200 ms connect limit, so success shows
        // that limit stopped once connected; a HEAD reply has no body to compare.
        r.connectTimeout = 200ms;
        r.receiveTimeout = 2s;
        const HttpResponse response = awaitTask(m_client.send(r));
        QCOMPARE(response.statusCode, 200);
        if (method != "HEAD")
            QCOMPARE(response.body, QByteArray("late"));
    }

    // A TLS handshake that never completes is a connection never made.
    void connectLimitCoversTheTlsHandshake()
    {
        HttpRequest r;
        // The plain server cannot complete a TLS handshake, so the request must fail by the 300 ms
        // connect limit rather than the 5 s receive limit.
        r.url = QUrl(m_server.base().replace(QStringLiteral("http:"), QStringLiteral("https:"))
                     + QStringLiteral("/silent"));
        r.connectTimeout = 300ms;
        r.receiveTimeout = 5s;
        QCOMPARE(httpErrorOf(r), HttpError::Kind::connectTimeout);
    }

    // The receive limit is the longest silence: a reply that keeps coming is read whole however
    // long it takes in all; the whole-request limit ends it.
    void receiveLimitIsTheLongestSilence()
    {
        HttpRequest r = get("/drip");
        r.connectTimeout = 300ms;
        r.receiveTimeout = 400ms;
        // /drip's gaps of 100 ms stay under the 400 ms receive limit, so the 10-byte body is read
        // whole although it takes about a second; a 500 ms total limit then ends the same request
        // with TimeoutException.
        QCOMPARE(awaitTask(m_client.send(r)).body, QByteArray("0123456789"));
        r.totalTimeout = 500ms;
        QVERIFY_THROWS_EXCEPTION(TimeoutException, awaitTask(m_client.send(r)));
    }

    // The lowest speed counts from the reply's head: a reply that only drips fails as a receive
    // time-out; one that keeps coming above the floor, or one that is slow to begin, is read.
    void lowSpeedLimit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("windowMs");
        QTest::addColumn<QByteArray>("body");  // empty: fails as too slow
        // /drip gives 10 bytes/s, under the 200 bytes/s floor across its 600 ms window; /steady
        // gives 2000 bytes/s, above it; /late's 500 ms of silence comes before the head, so it
        // does not count as slow.
        QTest::newRow("10 bytes/s against 200") << "/drip" << 600 << QByteArray();
        QTest::newRow("2000 bytes/s against 200") << "/steady" << 1000 << QByteArray();
        QTest::newRow("head after 500 ms of silence") << "/late" << 300 << QByteArray("late");
    }
    void lowSpeedLimit()
    {
        QFETCH(QString, path);
        QFETCH(int, windowMs);
        QFETCH(QByteArray, body);
        HttpRequest r = get(path);
        r.connectTimeout = 2s;
        r.receiveTimeout = 2s;
        r.lowSpeed = {200, std::chrono::milliseconds(windowMs)};
        if (path == "/drip") {
            try {
                awaitTask(m_client.send(r));
                QFAIL("a dripping reply was read");
            } catch (const HttpError &e) {
                QCOMPARE(e.kind(), HttpError::Kind::receiveTimeout);
                // The message states the floor and the window, here 200 bytes/s and 600 ms.
                QCOMPARE(e.message(), QStringLiteral("Receive too slow: under 200 bytes/s for 600 ms"));
            }
            return;
        }
        const HttpResponse response = awaitTask(m_client.send(r));
        QCOMPARE(response.statusCode, 200);
        // /steady's 30 pieces of 100 bytes make 3000 bytes.
        if (path == "/steady")
            QCOMPARE(response.body.size(), 3000);
        else
            QCOMPARE(response.body, body);
    }

    // A reply announced larger than the limit fails on its head, in memory or to a file, before
    // the host has sent more than a byte or two of the body.
    void announcedSizeAboveTheLimit_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("in memory") << false;
        QTest::newRow("to a file") << true;
    }
    void announcedSizeAboveTheLimit()
    {
        QFETCH(bool, toFile);
        QTemporaryDir dir;
        HttpRequest r = get("/announced");
        // The limit is 2 GiB (2147483648 bytes) against 3 GiB (3221225472 bytes) announced, the
        // two numbers the message below reports.
        r.maxBodyBytes = qint64(2) << 30;
        if (toFile)
            r.downloadPath = dir.filePath("installer.bin");
        qint64 received = 0;
        r.onProgress = [&](qint64 bytes, qint64) { received = std::max(received, bytes); };
        m_server.dripped = 0;
        try {
            awaitTask(m_client.send(r));
            QFAIL("an oversized reply was accepted");
        } catch (const HttpError &e) {
            QCOMPARE(e.kind(), HttpError::Kind::tooLarge);
            QCOMPARE(e.message(), QStringLiteral("Reply larger than 2147483648 bytes (3221225472 bytes announced)"));
        }
        // No progress is reported and the server has sent at most two one-byte pieces, so the
        // refusal came from Content-Length; no file is left in the download folder either.
        QCOMPARE(received, 0);
        QVERIFY(m_server.dripped <= 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    void totalTimeoutIsATimeoutException()
    {
        HttpRequest r = get("/silent");
        r.totalTimeout = 200ms;
        QVERIFY_THROWS_EXCEPTION(TimeoutException, awaitTask(m_client.send(r)));
    }

    void refusedConnectionIsAnHttpError()
    {
        // Listening and then closing yields a port that just had a listener and now has none, so
        // the connect is refused.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        HttpRequest r;
        r.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
        try {
            awaitTask(m_client.send(r));
            QFAIL("connected to a closed port");
        } catch (const HttpError &e) {
            QCOMPARE(e.kind(), HttpError::Kind::connection);
            QVERIFY(!e.message().isEmpty());
        }
    }

    void bodyCutShortIsAnHttpError()
    {
        try {
            awaitTask(m_client.send(get("/short")));
            QFAIL("a truncated body was returned as a reply");
        } catch (const HttpError &e) {
            QCOMPARE(e.kind(), HttpError::Kind::connection);
        }
    }

    void oversizedBodyIsRefused()
    {
        HttpRequest r = get("/big");
        // The 4096-byte /big body exceeds the 1000-byte limit.
        r.maxBodyBytes = 1000;
        try {
            awaitTask(m_client.send(r));
            QFAIL("oversized body accepted");
        } catch (const HttpError &e) {
            QCOMPARE(e.kind(), HttpError::Kind::tooLarge);
        }
    }

    void downloadsToFileWithProgress()
    {
        QTemporaryDir dir;
        HttpRequest r = get("/big");
        r.downloadPath = dir.filePath("file.bin");
        qint64 last = 0;
        r.onProgress = [&](qint64 received, qint64) { last = received; };
        const HttpResponse response = awaitTask(m_client.send(r));
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(QFileInfo(r.downloadPath).size(), 4096);
        // The last progress call reports all 4096 bytes.
        QCOMPARE(last, 4096);
        // A failed download leaves no file behind.
        HttpRequest bad = get("/missing");
        bad.downloadPath = dir.filePath("missing.bin");
        QCOMPARE(awaitTask(m_client.send(bad)).statusCode, 404);
        QVERIFY(!QFile::exists(bad.downloadPath));
    }

    void sendsMethodHeadersAndBody()
    {
        HttpRequest r = get("/echo");
        r.method = "POST";
        r.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer t"}};
        r.body = R"({"x":1})";
        awaitTask(m_client.send(r));
        // The last recorded entry holds the whole request, body included, because reads without a
        // request line are appended to it.
        const QByteArray seen = m_server.requests.last();
        QVERIFY(seen.startsWith("POST /echo "));
        QVERIFY(seen.contains("Authorization: Bearer t"));
        QVERIFY(seen.endsWith(R"({"x":1})"));
    }
};

QTEST_GUILESS_MAIN(HttpClientTest)
#include "http_client_test.moc"
