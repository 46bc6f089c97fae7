// ApiClient over real HTTP on 127.0.0.1 against the stand-in back end: the bearer token, error
// replies and their messages, and every row of the failure table.
#include "support/backend_fixture.h"

#include "core/api/api_client.h"

#include "build_settings/build_settings.h"
#include "errors/exception.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Parse function that returns the decoded body unchanged, so tests see exactly what the client
// decoded.
QJsonValue identity(const QJsonValue &body) { return body; }

// Parse function that rejects any non-object; parseErrorsPassThrough uses it to show that a parse
// exception reaches the caller as thrown.
QJsonObject parseObject(const QJsonValue &body)
{
    if (!body.isObject())
        throw TypeError(u"expected an object"_s);
    return body.toObject();
}
}  // namespace

// init gives each test a new backend, an identity signed in as alice and a Control over the
// backend; the client is made lazily by client(), so a test can change the identity or faults
// before it exists or build its own.
class ApiClientTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bearerTokenOfTheSignedInUser();
    void noHeaderWhenSignedOut();
    void tokenAskedAfreshForEachRequest();
    void tokenFailureSendsNothing();
    void clientClosedWhileTheTokenIsAsked();

    void errorReplies_data();
    void errorReplies();
    void notHereText();

    void malformedJson_data();
    void malformedJson();
    void receiveTimeout_data();
    void receiveTimeout();
    void theRealLimits_data();
    void theRealLimits();
    void connectionRefused();
    void tooLarge();
    void truncatedBody();
    void redirects();

    void decodedBodies();
    void parseErrorsPassThrough();
    void queryAndBody();
    void deleteCall();
    void concurrentCalls();
    void baseAddressFromBuildSettings();

private:
    ApiClient &client();
    std::unique_ptr<DevBackend> m_backend;
    std::unique_ptr<FakeIdentity> m_identity;
    std::unique_ptr<Control> m_control;
    // Made on the first client() call and reset first in cleanup, since it points at m_identity's
    // identity.
    std::unique_ptr<ApiClient> m_client;
};

void ApiClientTest::init()
{
    m_backend = std::make_unique<DevBackend>();
    // A zero from start() fails the test before any call is made.
    QVERIFY(m_backend->start() != 0);
    m_identity = std::make_unique<FakeIdentity>();
    // Every test starts signed in, so calls carry a bearer token unless a test signs out.
    m_identity->signIn(u"alice"_s);
    m_control = std::make_unique<Control>(*m_backend);
}

void ApiClientTest::cleanup()
{
    // Reset in the reverse of dependency: the client uses the identity and backend, and the
    // Control was built on the backend.
    m_client.reset();
    m_control.reset();
    m_identity.reset();
    m_backend.reset();
}

ApiClient &ApiClientTest::client()
{
    if (!m_client) {
        ApiClient::Options options;
        options.baseUrl = QUrl(m_backend->baseUrl());
        // A short limit keeps the stall cases in receiveTimeout quick; theRealLimits builds its
        // own client to see the built-in limits.
        options.receiveTimeout = 400ms;
        options.identity = &m_identity->identity();
        m_client = std::make_unique<ApiClient>(options);
    }
    return *m_client;
}

void ApiClientTest::bearerTokenOfTheSignedInUser()
{
    const QJsonValue body = awaitTask(client().get(u"/channels"_s, identity));
    QVERIFY(body.toObject().value(u"channels"_s).isArray());
    const QJsonObject call = m_control->lastCall();
    // The backend's call log tells whether the header arrived and which uid the token named.
    QCOMPARE(call.value(u"hasAuthorization"_s).toBool(), true);
    QCOMPARE(call.value(u"uid"_s).toString(), u"alice"_s);
    QCOMPARE(call.value(u"status"_s).toInt(), 200);
}

void ApiClientTest::noHeaderWhenSignedOut()
{
    m_identity->signOut();
    try {
        awaitTask(client().get(u"/channels"_s, identity));
        QFAIL("expected ApiException");
    } catch (const ApiException &e) {
        QCOMPARE(e.statusCode(), 401);
        QCOMPARE(e.message(), u"Missing bearer token"_s);
    }
    // Signed out, the client asks for no token and sends without the header, so the server's 401
    // comes back as ApiException.
    QCOMPARE(m_identity->tokenRequests, 0);
    QCOMPARE(m_control->lastCall().value(u"hasAuthorization"_s).toBool(), false);
}

void ApiClientTest::tokenAskedAfreshForEachRequest()
{
    awaitTask(client().get(u"/channels"_s, identity));
    m_identity->signIn(u"bob"_s);
    awaitTask(client().get(u"/channels"_s, identity));
    // Two calls, two token requests: the token is not kept between calls, so the switch to bob
    // shows on the next call.
    QCOMPARE(m_identity->tokenRequests, 2);
    QCOMPARE(m_control->lastCall().value(u"uid"_s).toString(), u"bob"_s);
}

void ApiClientTest::tokenFailureSendsNothing()
{
    m_identity->failWith = u"refresh token revoked"_s;
    try {
        awaitTask(client().get(u"/channels"_s, identity));
        QFAIL("expected AuthTokenError");
    } catch (const ApiException &) {
        QFAIL("the error hook must not run");
    } catch (const AuthTokenError &e) {
        QVERIFY(e.message().contains(u"refresh token revoked"_s));
        QVERIFY(e.cause());
    }
    // The log is empty: the request never reached the backend.
    QCOMPARE(m_control->log().size(), 0);
}

void ApiClientTest::clientClosedWhileTheTokenIsAsked()
{
    // The token is answered on a later turn of the event loop; the client is gone by then.
    QCoro::Task<QJsonValue> pending = client().get(u"/channels"_s, identity);
    // The task is still waiting for the token; destroying the client must end it as cancelled,
    // after one token request and with nothing sent.
    m_client.reset();
    try {
        awaitTask(std::move(pending));
        QFAIL("expected HttpError");
    } catch (const HttpError &e) {
        QCOMPARE(e.kind(), HttpError::Kind::cancelled);
    }
    QCOMPARE(m_identity->tokenRequests, 1);
    QCOMPARE(m_control->log().size(), 0);
}

void ApiClientTest::errorReplies_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Builds a /channels fault from a status plus the keys parsed from json, which are added on
    // top.
    const auto fault = [](int status, const char *json) {
        QJsonObject o{{u"path"_s, u"/channels"_s}, {u"status"_s, status}};
        const QJsonObject extra = QJsonDocument::fromJson(json).object();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    };
    QTest::newRow("message text") << fault(404, R"({"message":"Not here"})") << 404 << "Not here";
    // A non-text message is written out as JSON text: 42 gives "42", 4.5 gives "4.5", {"a":1}
    // gives {"a":1}; an empty text is kept as it is.
    QTest::newRow("message number") << fault(500, R"({"json":{"message":42}})") << 500 << "42";
    QTest::newRow("message fraction") << fault(500, R"({"json":{"message":4.5}})") << 500 << "4.5";
    QTest::newRow("message boolean") << fault(500, R"({"json":{"message":false}})") << 500 << "false";
    QTest::newRow("message object") << fault(500, R"({"json":{"message":{"a":1}}})") << 500 << "{\"a\":1}";
    QTest::newRow("message empty text kept") << fault(400, R"({"json":{"message":""}})") << 400 << "";
    // A null or absent message, an array body, a text body or an empty body falls back to the
    // status's reason phrase (503 gives Service Unavailable); with an empty reason as well it
    // becomes Unknown error.
    QTest::newRow("message null") << fault(500, R"({"json":{"message":null}})") << 500 << "Internal Server Error";
    QTest::newRow("no message key") << fault(503, R"({"json":{"error":"x"}})") << 503 << "Service Unavailable";
    QTest::newRow("array body") << fault(502, R"({"json":["message","x"]})") << 502 << "Bad Gateway";
    QTest::newRow("text body") << fault(500, R"({"raw":"{\"message\":\"x\"}","contentType":"text/plain"})") << 500
                               << "Internal Server Error";
    QTest::newRow("empty JSON body") << fault(400, R"({"raw":""})") << 400 << "Bad Request";
    QTest::newRow("no description either")
        << fault(500, R"({"json":{"message":null},"reason":""})") << 500 << "Unknown error";
    // Any non-success status is an ApiException carrying the body's message, 418 and 300 included.
    QTest::newRow("unusual status") << fault(418, R"({"json":{"message":"teapot"}})") << 418 << "teapot";
    QTest::newRow("status 300") << fault(300, R"({"json":{"message":"choose"}})") << 300 << "choose";
}

void ApiClientTest::errorReplies()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, status);
    QFETCH(QString, message);
    m_control->fail(fault);
    try {
        awaitTask(client().get(u"/channels"_s, identity));
        QFAIL("expected ApiException");
    } catch (const ApiException &e) {
        QCOMPARE(e.statusCode(), status);
        QCOMPARE(e.message(), message);
        // toString joins both parts, e.g. status 404 with "Not here" gives ApiException(404): Not
        // here.
        QCOMPARE(e.toString(), u"ApiException(%1): %2"_s.arg(status).arg(message));
    }
}

void ApiClientTest::notHereText()
{
    m_control->fail(QJsonObject{{u"path"_s, u"/watched"_s}, {u"status"_s, 404}, {u"message"_s, u"Not here"_s}});
    try {
        awaitTask(client().post(u"/watched"_s, QJsonObject{{u"videoId"_s, u"v"_s}}, identity));
        QFAIL("expected ApiException");
    } catch (const Exception &e) {
        // Caught through the Exception base, toString still gives the ApiException form.
        QCOMPARE(e.toString(), u"ApiException(404): Not here"_s);
    }
}

void ApiClientTest::malformedJson_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("raw");
    // Each raw body is invalid JSON, including extra data after one complete value; whatever the
    // status, the result is HttpError badResponse, not ApiException.
    QTest::newRow("200 broken object") << 200 << "{\"channels\":[";
    QTest::newRow("500 broken object") << 500 << "{oops";
    QTest::newRow("two values") << 200 << "1,2";
    QTest::newRow("trailing bracket") << 200 << "{}]";
    QTest::newRow("two objects") << 200 << " {} {}";
    QTest::newRow("array then a value") << 200 << "[1],2";
    QTest::newRow("bare word") << 200 << "ok";
}

void ApiClientTest::malformedJson()
{
    QFETCH(int, status);
    QFETCH(QString, raw);
    m_control->fail(QJsonObject{{u"path"_s, u"/channels"_s}, {u"status"_s, status}, {u"raw"_s, raw}});
    try {
        awaitTask(client().get(u"/channels"_s, identity));
        QFAIL("expected HttpError");
    } catch (const ApiException &) {
        QFAIL("a body that is not JSON gives the client's error, not ApiException");
    } catch (const HttpError &e) {
        QCOMPARE(e.kind(), HttpError::Kind::badResponse);
    }
}

void ApiClientTest::receiveTimeout_data()
{
    QTest::addColumn<QString>("stall");
    // A reply can go quiet before anything is sent or after the headers; both must end at the 400
    // ms receive limit.
    QTest::newRow("nothing after accepting") << "silent";
    QTest::newRow("headers, then nothing") << "afterHeaders";
}

void ApiClientTest::receiveTimeout()
{
    QFETCH(QString, stall);
    m_control->fail(QJsonObject{{u"path"_s, u"/channels"_s}, {u"stall"_s, stall}});
    try {
        awaitTask(client().get(u"/channels"_s, identity));
        QFAIL("expected a time-out");
    } catch (const ApiException &) {
        QFAIL("a time-out is not an ApiException");
    } catch (const HttpError &e) {
        QCOMPARE(e.kind(), HttpError::Kind::receiveTimeout);
    }
}

// The limits the client is built with (connect 10 s, receive 15 s, at least 1 KiB/s over 10 s
// from the reply's head): the connect limit ends with the connection, the receive limit is the
// longest silence, and a reply that only drips fails as a receive time-out inside the 30 s
// between two polls.
void ApiClientTest::theRealLimits_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    // A 12 s reply succeeds since no 15 s silence occurs; 16 s of silence fails between 15 and 16
    // s; one byte a second stays far under 1024 bytes/s, so the rate check fails it after its 10 s
    // window.
    QTest::newRow("reply after 12 s") << QJsonObject{{u"delayMs"_s, 12'000}} << "" << 12'000 << 14'000;
    QTest::newRow("16 s of silence") << QJsonObject{{u"delayMs"_s, 16'000}} << "receive" << 15'000 << 16'000;
    QTest::newRow("a byte a second for 40 s")
        << QJsonObject{{u"trickleMs"_s, 1000}, {u"trickleBytes"_s, 40}} << "too slow" << 10'000 << 30'000;
}

void ApiClientTest::theRealLimits()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QString, failure);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    ApiClient::Options options;
    options.baseUrl = QUrl(m_backend->baseUrl());
    options.identity = &m_identity->identity();
    // No receiveTimeout set, so the client's built-in limits apply.
    ApiClient api(options);
    fault.insert(u"path"_s, u"/channels"_s);
    m_control->fail(fault);
    QElapsedTimer clock;
    clock.start();
    try {
        const QJsonValue body = awaitTask(api.get(u"/channels"_s, identity));
        QVERIFY2(failure.isEmpty(), "the call should have failed");
        QVERIFY(body.toObject().value(u"channels"_s).isArray());
    } catch (const HttpError &e) {
        QVERIFY2(!failure.isEmpty(), qPrintable(e.toString()));
        QCOMPARE(e.kind(), HttpError::Kind::receiveTimeout);
        QCOMPARE(e.toString(), failure == u"receive"_s
                                   ? u"HttpError: Receive timed out after 15000 ms"_s
                                   : u"HttpError: Receive too slow: under 1024 bytes/s for 10000 ms"_s);
    }
    // Checked for success and failure alike, so an outcome that came too early or too late fails.
    QVERIFY2(clock.elapsed() >= minMs && clock.elapsed() < maxMs, qPrintable(QString::number(clock.elapsed())));
}

void ApiClientTest::connectionRefused()
{
    // Takes a free port and closes it, so connecting there is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    ApiClient::Options options;
    options.baseUrl = QUrl(u"http://127.0.0.1:%1"_s.arg(port));
    options.identity = &m_identity->identity();
    ApiClient refused(options);
    try {
        awaitTask(refused.get(u"/channels"_s, identity));
        QFAIL("expected HttpError");
    } catch (const HttpError &e) {
        QCOMPARE(e.kind(), HttpError::Kind::connection);
    }
}

void ApiClientTest::tooLarge()
{
    // A 65 MiB body; the call must fail with HttpError.
    m_control->fail(QJsonObject{{u"path"_s, u"/channels"_s}, {u"hugeBytes"_s, 65 * 1024 * 1024}});
    QVERIFY_THROWS_EXCEPTION(HttpError, awaitTask(client().get(u"/channels"_s, identity)));
}

void ApiClientTest::truncatedBody()
{
    m_control->fail(QJsonObject{{u"path"_s, u"/channels"_s}, {u"truncate"_s, true}});
    QVERIFY_THROWS_EXCEPTION(HttpError, awaitTask(client().get(u"/channels"_s, identity)));
}

void ApiClientTest::redirects()
{
    // Same origin: followed.
    m_control->fail(QJsonObject{{u"path"_s, u"/old"_s},
                                {u"status"_s, 302},
                                {u"raw"_s, u""_s},
                                {u"contentType"_s, u"text/plain"_s},
                                {u"headers"_s, QJsonObject{{u"Location"_s, u"/channels"_s}}}});
    // A same-origin 302 to /channels is followed, so asking for /old returns the channel list.
    const QJsonValue body = awaitTask(client().get(u"/old"_s, identity));
    QVERIFY(body.toObject().contains(u"channels"_s));

    // Another origin: refused, nothing sent there.
    m_control->fail(QJsonObject{{u"path"_s, u"/away"_s},
                                {u"status"_s, 302},
                                {u"raw"_s, u""_s},
                                {u"contentType"_s, u"text/plain"_s},
                                {u"headers"_s, QJsonObject{{u"Location"_s, u"http://127.0.0.2:9/channels"_s}}}});
    try {
        // A redirect to another host fails with kind redirect before any request goes there.
        awaitTask(client().get(u"/away"_s, identity));
        QFAIL("expected HttpError");
    } catch (const HttpError &e) {
        QCOMPARE(e.kind(), HttpError::Kind::redirect);
    }
}

void ApiClientTest::decodedBodies()
{
    const auto bodyOf = [this](const QJsonObject &fault) {
        QJsonObject f = fault;
        f.insert(u"path"_s, u"/channels"_s);
        m_control->fail(f);
        return awaitTask(client().get(u"/channels"_s, identity));
    };
    // Decoding by example: an empty or blank body gives null, JSON values decode as themselves, a
    // +json content type counts as JSON, and any other content type gives the text as a string
    // even when it looks like JSON.
    QCOMPARE(bodyOf(QJsonObject{{u"raw"_s, u""_s}}), QJsonValue(QJsonValue::Null));
    QCOMPARE(bodyOf(QJsonObject{{u"raw"_s, u"  "_s}}), QJsonValue(QJsonValue::Null));
    QCOMPARE(bodyOf(QJsonObject{{u"raw"_s, u"42"_s}}), QJsonValue(42));
    QCOMPARE(bodyOf(QJsonObject{{u"raw"_s, u"\"x\""_s}}), QJsonValue(u"x"_s));
    QCOMPARE(bodyOf(QJsonObject{{u"raw"_s, u"[1]"_s}, {u"contentType"_s, u"application/problem+json"_s}}),
             QJsonValue(QJsonArray{1}));
    QCOMPARE(bodyOf(QJsonObject{{u"raw"_s, u"{\"a\":1}"_s}, {u"contentType"_s, u"text/plain; charset=utf-8"_s}}),
             QJsonValue(u"{\"a\":1}"_s));
    QCOMPARE(bodyOf(QJsonObject{{u"raw"_s, u"caf\u00e9"_s}, {u"contentType"_s, u"text/html"_s}}),
             QJsonValue(u"caf\u00e9"_s));
}

void ApiClientTest::parseErrorsPassThrough()
{
    m_control->fail(QJsonObject{{u"path"_s, u"/channels"_s}, {u"json"_s, QJsonArray{1, 2}}});
    // The TypeError thrown by the parse function reaches the caller as it is.
    QVERIFY_THROWS_EXCEPTION(TypeError, awaitTask(client().get(u"/channels"_s, parseObject)));
    // A post whose parse ignores the body completes whatever the body holds.
    m_control->fail(
        QJsonObject{{u"path"_s, u"/watched"_s}, {u"raw"_s, u"whatever"_s}, {u"contentType"_s, u"text/plain"_s}});
    // The text body arrives as a string and the parse ignores it, so the post completes.
    awaitTask(client().post(u"/watched"_s, QJsonObject{{u"videoId"_s, u"v"_s}}, [](const QJsonValue &) {}));
}

void ApiClientTest::queryAndBody()
{
    QVariantMap query;
    // A number in the query is sent as its decimal text.
    query.insert(u"since"_s, qint64(1700000000000));
    awaitTask(client().get(u"/alerts"_s, identity, query));
    QJsonObject call = m_control->lastCall();
    QCOMPARE(call.value(u"path"_s).toString(), u"/alerts"_s);
    QCOMPARE(call.value(u"query"_s).toObject().value(u"since"_s).toString(), u"1700000000000"_s);

    QVariantMap tricky;
    tricky.insert(u"q"_s, u"a&b=c+d e"_s);
    m_control->fail(QJsonObject{{u"path"_s, u"/alerts"_s}, {u"json"_s, QJsonObject()}});
    awaitTask(client().get(u"/alerts"_s, identity, tricky));
    // The server sees the original string, so &, =, + and the space were encoded and not read as
    // query syntax.
    QCOMPARE(m_control->lastCall().value(u"query"_s).toObject().value(u"q"_s).toString(), u"a&b=c+d e"_s);

    awaitTask(client().post(u"/watched"_s, QJsonObject{{u"videoId"_s, u"v1"_s}}, identity));
    call = m_control->lastCall();
    QCOMPARE(call.value(u"method"_s).toString(), u"POST"_s);
    QCOMPARE(call.value(u"contentType"_s).toString(), u"application/json"_s);
    QCOMPARE(call.value(u"body"_s).toObject(), (QJsonObject{{u"videoId"_s, u"v1"_s}}));
}

void ApiClientTest::deleteCall()
{
    try {
        // del takes no parse function; a 404 still raises ApiException with the server's message.
        awaitTask(client().del(u"/devices/nope"_s));
        QFAIL("expected ApiException");
    } catch (const ApiException &e) {
        QCOMPARE(e.statusCode(), 404);
        QCOMPARE(e.message(), u"Device not found"_s);
    }
    const QJsonObject call = m_control->lastCall();
    QCOMPARE(call.value(u"method"_s).toString(), u"DELETE"_s);
    // The DELETE was sent without a body.
    QVERIFY(call.value(u"body"_s).isNull());
    // A reply that is not read: any body, an empty one included.
    m_control->fail(QJsonObject{{u"path"_s, u"/devices/x"_s}, {u"raw"_s, u""_s}, {u"contentType"_s, u""_s}});
    awaitTask(client().del(u"/devices/x"_s));
}

void ApiClientTest::concurrentCalls()
{
    m_control->fail(QJsonObject{{u"path"_s, u"/alerts/recent"_s}, {u"delayMs"_s, 150}});
    QJsonValue slow, fast;
    // Both requests start before either is awaited; /channels answers while /alerts/recent is
    // still in its 150 ms delay, so the client keeps both calls open at once.
    auto both = [&]() -> QCoro::Task<> {
        auto a = client().get(u"/alerts/recent"_s, identity);
        auto b = client().get(u"/channels"_s, identity);
        fast = co_await std::move(b);
        slow = co_await std::move(a);
    };
    awaitTask(both());
    QVERIFY(slow.toObject().contains(u"events"_s));
    QVERIFY(fast.toObject().contains(u"channels"_s));
}

void ApiClientTest::baseAddressFromBuildSettings()
{
    // Only the origin of apiBaseUrl is kept; the extra path is dropped.
    BuildSettings::setInstance(QJsonObject{{u"apiBaseUrl"_s, m_backend->baseUrl() + u"/ignored/path"_s}});
    {
        ApiClient fromSettings;
        QCOMPARE(fromSettings.baseUrl(), QUrl(m_backend->baseUrl()));
    }
    for (const QString &bad : {u"http://api.vantorel.example"_s, u"ftp://127.0.0.1"_s, u""_s, u"not a url"_s}) {
        BuildSettings::setInstance(QJsonObject{{u"apiBaseUrl"_s, bad}});
        QVERIFY_THROWS_EXCEPTION(StateError, ApiClient());
    }
    BuildSettings::setInstance(QJsonObject{{u"apiBaseUrl"_s, u"https://api.vantorel.example"_s}});
    QCOMPARE(ApiClient().baseUrl(), QUrl(u"https://api.vantorel.example"_s));
}

// Runs without a GUI application, since these tests only use the network.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "api_client_test.moc"
