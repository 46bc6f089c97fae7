// The stand-in back end itself: its token check, its control interface and the program's
// command line (on 127.0.0.1).
#include "support/backend_fixture.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Base64url without padding, the form the dot-separated token parts take.
QByteArray b64(const QByteArray &json)
{
    return json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// With the default empty signature the token ends in a bare dot, the shape of an unsigned token.
QByteArray token(const QByteArray &header, const QByteArray &payload, const QByteArray &signature = {})
{
    return b64(header) + '.' + b64(payload) + '.' + signature;
}

// A fixed clock is passed to TokenCheck::verify, so expiry results do not depend on when the test
// runs.
const qint64 kNow = 1'800'000'000;
const QByteArray kNone = R"({"alg":"none","typ":"JWT"})";
// user_id is added only when given, so rows can test sub alone as well as a user_id that differs
// from sub.
QByteArray payload(const char *aud, const char *iss, qint64 exp, const char *sub, const char *userId = nullptr)
{
    QJsonObject o{{u"aud"_s, QString::fromLatin1(aud)},
                  {u"iss"_s, QString::fromLatin1(iss)},
                  {u"exp"_s, exp},
                  {u"sub"_s, QString::fromLatin1(sub)}};
    if (userId)
        o.insert(u"user_id"_s, QString::fromLatin1(userId));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
const char *kIss = "https://securetoken.google.com/demo-vantorel";
}  // namespace

class BackendTest : public QObject {
    Q_OBJECT
private slots:
    void tokens_data();
    void tokens();
    void unauthorisedOverHttp_data();
    void unauthorisedOverHttp();
    void faultCountsAndClearing();
    void setLiveEmitsAlert();
    void badRequests_data();
    void badRequests();
    void program();
};

// Each row gives an Authorization header and the uid verify must return, or "" when the token must
// be refused. The two accepted rows build the token through makeEmulatorToken and by hand. Every
// other row breaks one rule: the scheme, the encoding, JSON, a signature or a non-none algorithm,
// the project, the issuer, expiry, the subject, or user_id.
void BackendTest::tokens_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("uid");  // "" when rejected
    QTest::newRow("emulator token") << "Bearer " + makeEmulatorToken(u"u1"_s, u"demo-vantorel"_s, kNow) << "u1";
    QTest::newRow("sub without user_id") << "Bearer " + token(kNone, payload("demo-vantorel", kIss, kNow + 60, "u2"))
                                         << "u2";
    QTest::newRow("missing") << QByteArray() << "";
    QTest::newRow("not bearer") << QByteArray("Basic dTpw") << "";
    QTest::newRow("garbage") << QByteArray("Bearer garbage") << "";
    QTest::newRow("bad base64") << QByteArray("Bearer @@@.@@@.") << "";
    QTest::newRow("payload not JSON") << "Bearer " + b64(kNone) + '.' + b64("nope") + '.' << "";
    QTest::newRow("signed token") << "Bearer "
                                         + token(R"({"alg":"RS256"})", payload("demo-vantorel", kIss, kNow + 60, "u"),
                                                 "c2ln")
                                  << "";
    QTest::newRow("alg none with signature")
        << "Bearer " + token(kNone, payload("demo-vantorel", kIss, kNow + 60, "u"), "c2ln") << "";
    QTest::newRow("other project") << "Bearer " + makeEmulatorToken(u"u"_s, u"demo-other"_s, kNow) << "";
    QTest::newRow("wrong issuer") << "Bearer "
                                         + token(kNone, payload("demo-vantorel", "https://evil.example/demo-vantorel",
                                                                kNow + 60, "u"))
                                  << "";
    // An exp equal to kNow is already refused, so a token must expire strictly after the check
    // time.
    QTest::newRow("expired") << "Bearer " + token(kNone, payload("demo-vantorel", kIss, kNow, "u")) << "";
    QTest::newRow("empty subject") << "Bearer " + token(kNone, payload("demo-vantorel", kIss, kNow + 60, "")) << "";
    QTest::newRow("user_id differs") << "Bearer " + token(kNone, payload("demo-vantorel", kIss, kNow + 60, "u", "v"))
                                     << "";
}

void BackendTest::tokens()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, uid);
    // The project id and clock match the accepted rows. A refused token must also carry a
    // non-empty reason.
    const TokenCheck check = TokenCheck::verify(header, u"demo-vantorel"_s, kNow);
    QCOMPARE(check.uid.value_or(QString()), uid);
    if (uid.isEmpty())
        QVERIFY(!check.reason.isEmpty());
}

void BackendTest::unauthorisedOverHttp_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::newRow("none") << QByteArray();
    QTest::newRow("garbage") << QByteArray("Bearer x.y.z");
    // The token is built for time 1000, far before the running server's clock, so the server must
    // refuse it.
    QTest::newRow("expired") << "Bearer " + makeEmulatorToken(u"u"_s, u"demo-vantorel"_s, 1000);
}

void BackendTest::unauthorisedOverHttp()
{
    QFETCH(QByteArray, authorization);
    DevBackend backend;
    QVERIFY(backend.start());
    HttpClient http;
    // Each protected route must answer 401 with a JSON message, whatever is wrong with the header.
    for (const char *path : {"/channels", "/alerts?since=0", "/devices/x"}) {
        HttpRequest request;
        request.url = QUrl(backend.baseUrl() + QString::fromLatin1(path));
        if (!authorization.isEmpty())
            request.headers.append({QByteArrayLiteral("Authorization"), authorization});
        const HttpResponse response = awaitTask(http.send(request));
        QCOMPARE(response.statusCode, 401);
        QVERIFY(response.isJson());
        QVERIFY(!QJsonDocument::fromJson(response.body).object().value(u"message"_s).toString().isEmpty());
    }
}

void BackendTest::faultCountsAndClearing()
{
    DevBackend backend;
    QVERIFY(backend.start());
    Control control(backend);
    HttpClient http;
    // Each call carries a fresh token for the backend's own project, so any non-200 status comes
    // from an injected fault.
    const auto status = [&](const char *path) {
        HttpRequest request;
        request.url = QUrl(backend.baseUrl() + QString::fromLatin1(path));
        request.headers.append(
            {QByteArrayLiteral("Authorization"),
             "Bearer " + makeEmulatorToken(u"u"_s, backend.projectId(), QDateTime::currentSecsSinceEpoch())});
        return awaitTask(http.send(request)).statusCode;
    };
    const auto pending = [&] { return control.call("GET", u"/_control/fail"_s).value(u"faults"_s).toArray(); };
    // The first fault hits /channels twice with 503 and the name busy. The second fault matches
    // any path but only POST, and count 0 keeps it until cleared. The helper sends only GET, so
    // the second fault never fires.
    control.fail(QJsonObject{{u"path"_s, u"/channels"_s}, {u"count"_s, 2}, {u"status"_s, 503}, {u"name"_s, u"busy"_s}});
    control.fail(QJsonObject{{u"path"_s, u"*"_s}, {u"method"_s, u"POST"_s}, {u"count"_s, 0}, {u"status"_s, 500}});
    QCOMPARE(pending().size(), 2);
    // The first 503 leaves busy with one use left, and /alerts/recent passes. The second 503 uses
    // busy up and removes it. The fault still listed is then the count-0 one, with remaining 0,
    // and the next /channels call passes.
    QCOMPARE(status("/channels"), 503);
    QCOMPARE(pending().at(0).toObject().value(u"remaining"_s).toInt(), 1);
    QCOMPARE(pending().at(0).toObject().value(u"name"_s).toString(), u"busy"_s);
    QCOMPARE(status("/alerts/recent"), 200);  // other paths and methods are untouched
    QCOMPARE(status("/channels"), 503);
    QCOMPARE(pending().size(), 1);  // used up; the one until cleared stays
    QCOMPARE(pending().at(0).toObject().value(u"remaining"_s).toInt(), 0);
    QCOMPARE(status("/channels"), 200);
    control.call("DELETE", u"/_control/fail"_s);
    QCOMPARE(pending().size(), 0);
    QCOMPARE(status("/channels"), 200);
    // There is one entry per status call, in order (503, 200, 503, 200, 200); the control calls
    // are not among them.
    const QJsonArray log = control.log();
    QCOMPARE(log.size(), 5);
    QCOMPARE(log.at(0).toObject().value(u"fault"_s).toBool(), true);
    QCOMPARE(log.at(0).toObject().value(u"status"_s).toInt(), 503);
    // The call that took a named fault names it; the others carry no name.
    QStringList names;
    for (const QJsonValue &entry : log)
        names << entry.toObject().value(u"faultName"_s).toString(u"-"_s);
    QCOMPARE(names, QStringList({u"busy"_s, u"-"_s, u"busy"_s, u"-"_s, u"-"_s}));
    control.call("DELETE", u"/_control/log"_s);
    QCOMPARE(control.log().size(), 0);
}

void BackendTest::setLiveEmitsAlert()
{
    DevBackend backend;
    QVERIFY(backend.start());
    Control control(backend);
    // Setting a channel live for carol returns the updated channel and the alert it raised; the
    // alert's event takes its title from liveTitle and counts toward carol's alerts.
    const QJsonObject result = control.call("POST", u"/_control/live"_s,
                                            QJsonObject{{u"channelId"_s, u"UCdevLanternScience000006"_s},
                                                        {u"liveStatus"_s, u"live"_s},
                                                        {u"uid"_s, u"carol"_s},
                                                        {u"liveTitle"_s, u"Comet watch"_s}});
    QCOMPARE(result.value(u"channel"_s).toObject().value(u"liveStatus"_s).toString(), u"live"_s);
    const QJsonObject event = result.value(u"alert"_s).toObject().value(u"event"_s).toObject();
    QCOMPARE(event.value(u"kind"_s).toString(), u"live"_s);
    QCOMPARE(event.value(u"title"_s).toString(), u"Comet watch"_s);
    QCOMPARE(control.state(u"carol"_s).value(u"alertCount"_s).toInt(), 1);
    // An unknown channel id answers with the message "Channel not found".
    QCOMPARE(control.call("POST", u"/_control/live"_s, QJsonObject{{u"channelId"_s, u"nope"_s}})
                 .value(u"message"_s)
                 .toString(),
             u"Channel not found"_s);
}

// Each request passes the token check but breaks one rule of its route. The faults are a missing
// or non-numeric since, a body of the wrong shape, a blank channel, a non-boolean isTest, a method
// the route lacks, and an unknown path or channel action.
void BackendTest::badRequests_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("since missing") << QByteArray("GET") << "/alerts" << QByteArray() << 400;
    QTest::newRow("since text") << QByteArray("GET") << "/alerts?since=soon" << QByteArray() << 400;
    QTest::newRow("watched without id") << QByteArray("POST") << "/watched" << QByteArray("{}") << 400;
    QTest::newRow("watched body array") << QByteArray("POST") << "/watched" << QByteArray("[]") << 400;
    QTest::newRow("request blank") << QByteArray("POST") << "/requests" << QByteArray(R"({"channel":"  "})") << 400;
    QTest::newRow("device isTest text") << QByteArray("POST") << "/devices"
                                        << QByteArray(R"({"token":"t","platform":"windows","isTest":"no"})") << 400;
    QTest::newRow("wrong method") << QByteArray("DELETE") << "/channels" << QByteArray() << 405;
    QTest::newRow("unknown path") << QByteArray("GET") << "/nothing" << QByteArray() << 404;
    QTest::newRow("unknown channel action")
        << QByteArray("POST") << "/channels/UCdevQuietCircuit00000002/explode" << QByteArray("{}") << 404;
}

void BackendTest::badRequests()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    DevBackend backend;
    QVERIFY(backend.start());
    HttpClient http;
    HttpRequest request;
    request.method = method;
    request.url = QUrl(backend.baseUrl() + path);
    request.body = body;
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.headers.append(
        {QByteArrayLiteral("Authorization"),
         "Bearer " + makeEmulatorToken(u"u"_s, backend.projectId(), QDateTime::currentSecsSinceEpoch())});
    // Whatever the status, the body must be a JSON object with a string message.
    const HttpResponse response = awaitTask(http.send(request));
    QCOMPARE(response.statusCode, status);
    QVERIFY(QJsonDocument::fromJson(response.body).object().value(u"message"_s).isString());
}

void BackendTest::program()
{
    QProcess process;
    process.setProgram(QStringLiteral(DEVBACKEND_PROGRAM));
    // Port 0 lets the system choose the port, and --print-port makes the program write that port
    // as its first output line, which is read below.
    process.setArguments({u"--port"_s, u"0"_s, u"--print-port"_s, u"--project-id"_s, u"demo-test"_s});
    process.start();
    QVERIFY(process.waitForStarted(5000));
    QVERIFY(process.waitForReadyRead(5000));
    bool ok = false;
    const quint16 port = process.readLine().trimmed().toUShort(&ok);
    QVERIFY(ok && port > 0);
    HttpClient http;
    HttpRequest request;
    request.url = QUrl(u"http://127.0.0.1:%1/_control/health"_s.arg(port));
    const HttpResponse response = awaitTask(http.send(request));
    QCOMPARE(response.statusCode, 200);
    // The health route answers without an Authorization header and reports the project id from the
    // command line.
    QCOMPARE(QJsonDocument::fromJson(response.body).object().value(u"projectId"_s).toString(), u"demo-test"_s);
    process.terminate();
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 0);

    QProcess bad;
    // 70000 is above 65535, the largest port, so the program must refuse it and exit with code 2.
    bad.start(QStringLiteral(DEVBACKEND_PROGRAM), {u"--port"_s, u"70000"_s});
    QVERIFY(bad.waitForFinished(5000));
    QCOMPARE(bad.exitCode(), 2);
}

QTEST_GUILESS_MAIN(BackendTest)
#include "backend_test.moc"
