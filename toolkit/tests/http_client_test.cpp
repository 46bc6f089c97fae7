#include "errors/exception.h"
#include "http/http_client.h"
#include "support/await.h"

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
    QList<QByteArray> requests;
    ScriptedServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    const QByteArray head = s->readAll();
                    if (!head.contains(" HTTP/1.1\r\n") && !requests.isEmpty()) {
                        requests.last() += head;  // the rest of a body
                        return;
                    }
                    requests << head;
                    const QByteArray path = head.split(' ').value(1);
                    answer(s, path);
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    static QByteArray reply(int status, const QByteArray &type, const QByteArray &body, const QByteArray &extra = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type + "\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    }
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
        if (path == "/drip") {  // the head, then one byte of a 10-byte body every 100 ms
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 10\r\nConnection: close\r\n\r\n");
            auto *timer = new QTimer(s);
            connect(timer, &QTimer::timeout, s, [s, timer, sent = 0]() mutable {
                s->write(QByteArray(1, char('0' + sent)));
                if (++sent == 10) {
                    timer->stop();
                    s->disconnectFromHost();
                }
            });
            timer->start(100);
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
        s->disconnectFromHost();
    }
};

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
        QCOMPARE(awaitTask(m_client.send(r)).body, QByteArray("0123456789"));
        r.totalTimeout = 500ms;
        QVERIFY_THROWS_EXCEPTION(TimeoutException, awaitTask(m_client.send(r)));
    }

    void totalTimeoutIsATimeoutException()
    {
        HttpRequest r = get("/silent");
        r.totalTimeout = 200ms;
        QVERIFY_THROWS_EXCEPTION(TimeoutException, awaitTask(m_client.send(r)));
    }

    void refusedConnectionIsAnHttpError()
    {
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
        const QByteArray seen = m_server.requests.last();
        QVERIFY(seen.startsWith("POST /echo "));
        QVERIFY(seen.contains("Authorization: Bearer t"));
        QVERIFY(seen.endsWith(R"({"x":1})"));
    }
};

QTEST_GUILESS_MAIN(HttpClientTest)
#include "http_client_test.moc"
