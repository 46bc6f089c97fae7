/*
 * Tests a desktop sign-in flow. In this flow a chooser builds an authorization address, hands it
 * to a browser, listens on a localhost port for the redirect, and posts the returned code to a
 * token endpoint. Each test gets a fresh TokenEndpoint and ScriptedBrowser from init, and
 * BuildSettings is pointed at the endpoint's address. The pure helpers are checked directly. The
 * flow tests run signInWithChooser to completion through awaitTask, then compare the browser's
 * replies, the number of token calls, and the posted form against each data row.
 */
#include "support/sign_in_peers.h"

#include "build_settings/build_settings.h"
#include "core/auth/desktop_oauth_chooser.h"
#include "errors/exception.h"
#include "support/await.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace auth_test;

namespace {
// Expected reply body for every request without an error parameter, including a site-icon request
// and one with the run's state but no code.
constexpr auto kSignedInPage =
    "<!doctype html><meta charset=\"utf-8\"><body style=\"font-family:system-ui;padding:40px;text-align:center\">"
    "<h2>Signed in \xe2\x80\x94 you can close this tab.</h2><p>Return to Vantorel.</p></body>";
// Expected reply body for a request carrying an error parameter, whether or not its state matches
// the run.
constexpr auto kCancelledPage =
    "<!doctype html><meta charset=\"utf-8\"><body style=\"font-family:system-ui;padding:40px;text-align:center\">"
    "<h2>Sign-in cancelled.</h2><p>Return to Vantorel.</p></body>";
}  // namespace

// Stands in for the browser: receives the authorization address and then sends a scripted list
// of raw requests to the listener, "{state}" replaced by the run's state value.
class ScriptedBrowser : public QObject {
    Q_OBJECT
public:
    // Raw requests sent one at a time, each only after the previous reply has arrived.
    QList<QByteArray> script;
    // Must be set before open is called, because browse copies it when the run starts.
    int port = 0;
    // Every address passed to open; the flow tests expect exactly one entry.
    QList<QUrl> opened;
    // Raw replies in script order, one per request that got an answer.
    QList<QByteArray> replies;
    // Set only after every scripted request has had its reply; tests poll it with QTRY_VERIFY.
    bool done = false;

    // Empty when nothing was opened, since QList::value yields a default QUrl.
    QString state() const { return QUrlQuery(opened.value(0)).queryItemValue(u"state"_s); }

public slots:
    void open(const QUrl &url)
    {
        // Appended before state() is read, so the run substitutes this address's state.
        opened << url;
        run = browse(script, state());
    }

private:
    // The exchanges may outlive the test that started them (its browser is deleted at cleanup).
    QCoro::Task<> browse(QList<QByteArray> requests, QString state)
    {
        // Lets the coroutine notice that cleanup deleted the browser while an exchange was
        // pending.
        const QPointer<ScriptedBrowser> self(this);
        // Copied before the first co_await so the loop never reads the port through a possibly
        // deleted object.
        const quint16 target = quint16(port);
        for (QByteArray request : requests) {
            // Only the "{state}" placeholder is replaced; a literal forged state in the script is
            // sent as written.
            request.replace("{state}", state.toLatin1());
            const QByteArray reply = co_await rawExchange(target, request);
            if (!self)
                co_return;
            self->replies << reply;
        }
        self->done = true;
    }
    // Holds the running exchange task started by open.
    std::optional<QCoro::Task<>> run;
};

class DesktopOAuthChooserTest : public QObject {
    Q_OBJECT

    TokenEndpoint *m_tokens = nullptr;
    ScriptedBrowser *m_browser = nullptr;

    // The client id contains a blank and the secret contains "+", "/" and "=", so the tests can
    // check that the address and the form encode them. The 20-second wait limit is lowered only by
    // the timeout test.
    DesktopOAuthChooser chooser(int port)
    {
        DesktopOAuthChooser c;
        c.clientId = u"client 1.apps"_s;
        c.clientSecret = u"GOCSPX-secret+/=0123456789abcdefghij"_s;
        c.port = port;
        c.scopes = {u"openid"_s, u"email"_s, u"https://api.example/auth/youtube.readonly"_s};
        c.waitTimeout = std::chrono::seconds(20);
        return c;
    }

    // Returns the bytes after the first blank line; with no blank line, indexOf gives -1 and the
    // result starts at offset 3.
    static QByteArray body(const QByteArray &reply) { return reply.mid(reply.indexOf("\r\n\r\n") + 4); }
    // The first line of a raw reply, e.g. "HTTP/1.1 200 OK".
    static QByteArray statusLine(const QByteArray &reply) { return reply.left(reply.indexOf("\r\n")); }

private slots:
    void init()
    {
        // Created per test so the call counts and the last form never carry over between tests.
        m_tokens = new TokenEndpoint;
        m_browser = new ScriptedBrowser;
        // The token address is the local endpoint, so the exchange posts to m_tokens.
        BuildSettings::setInstance(
            QJsonObject{{"googleAuthUrl", "https://accounts.example/"}, {"googleTokenUrl", m_tokens->baseUrl()}});
        browseWith(m_browser);
    }
    void cleanup()
    {
        // Deleting the browser while its coroutine still awaits is tolerated by the QPointer check
        // in browse.
        delete m_browser;
        delete m_tokens;
    }

    void codeChallengeIsS256OfVerifier()
    {
        // RFC 7636, appendix B.
        QCOMPARE(DesktopOAuthChooser::codeChallenge(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
                 u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
    }

    void randomTokensAreFreshVerifiers()
    {
        const QString a = DesktopOAuthChooser::randomToken();
        const QString b = DesktopOAuthChooser::randomToken();
        // Two calls must differ, and the first must be 43 to 128 unreserved characters, the length
        // a verifier allows.
        QVERIFY(a != b);
        static const QRegularExpression unreserved(u"^[A-Za-z0-9._~-]{43,128}$"_s);
        QVERIFY2(unreserved.match(a).hasMatch(), qPrintable(a));
    }

    void redirectUriIsLocalhostAndPort()
    {
        // No path and no trailing slash; the token form must carry the same text.
        QCOMPARE(chooser(8000).redirectUri(), u"http://localhost:8000"_s);
        QCOMPARE(chooser(8123).redirectUri(), u"http://localhost:8123"_s);
    }

    void authorizationUrlHasTheNineKeysInOrder()
    {
        // The base comes from googleAuthUrl; the path is appended by authorizationUrl.
        const QUrl url = chooser(8000).authorizationUrl(u"st-1"_s, u"ch_2"_s);
        QCOMPARE(url.scheme(), u"https"_s);
        QCOMPARE(url.host(), u"accounts.example"_s);
        QCOMPARE(url.path(), u"/o/oauth2/v2/auth"_s);
        const QList<std::pair<QString, QString>> expected = {
            {u"client_id"_s, u"client 1.apps"_s},
            {u"response_type"_s, u"code"_s},
            {u"redirect_uri"_s, u"http://localhost:8000"_s},
            {u"scope"_s, u"openid email https://api.example/auth/youtube.readonly"_s},
            {u"access_type"_s, u"offline"_s},
            {u"prompt"_s, u"select_account consent"_s},
            {u"state"_s, u"st-1"_s},
            {u"code_challenge"_s, u"ch_2"_s},
            {u"code_challenge_method"_s, u"S256"_s},
        };
        // The decoded comparison checks both the key order and the values; the encoded comparison
        // below checks escaping.
        QCOMPARE(QUrlQuery(url).queryItems(QUrl::FullyDecoded), expected);
        // Every value is encoded for a query value (blanks, ":" and "/" included).
        QCOMPARE(url.toEncoded(),
                 QByteArray("https://accounts.example/o/oauth2/v2/auth?client_id=client%201.apps&response_type=code"
                            "&redirect_uri=http%3A%2F%2Flocalhost%3A8000"
                            "&scope=openid%20email%20https%3A%2F%2Fapi.example%2Fauth%2Fyoutube.readonly"
                            "&access_type=offline&prompt=select_account%20consent&state=st-1&code_challenge=ch_2"
                            "&code_challenge_method=S256"));
    }

    void authorizationAddressMustBeSecure()
    {
        // An http base makes building the address throw StateError.
        BuildSettings::setInstance(QJsonObject{{"googleAuthUrl", "http://accounts.example"}});
        QVERIFY_THROWS_EXCEPTION(StateError, chooser(8000).authorizationUrl(u"s"_s, u"c"_s));
    }

    void tokensFromResponse_data()
    {
        // The expected values are invalid QVariants when the field must come out absent; typeError
        // rows expect TypeError instead of a result.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("access");
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QVariant>("expires");
        QTest::addColumn<bool>("typeError");
        const QVariant none;
        QTest::newRow("all") << QByteArray(
            R"({"access_token":"at","id_token":"it","expires_in":3599,"refresh_token":"rt","scope":"x"})")
                             << QVariant(u"at"_s) << QVariant(u"it"_s) << QVariant(qint64(3599)) << false;
        QTest::newRow("no id token") << QByteArray(R"({"access_token":"at","expires_in":10})") << QVariant(u"at"_s)
                                     << none << QVariant(qint64(10)) << false;
        // 3599.9 becomes 3599: the fraction is dropped, not rounded.
        QTest::newRow("fraction dropped")
            << QByteArray(R"({"expires_in":3599.9})") << none << none << QVariant(qint64(3599)) << false;
        QTest::newRow("empty") << QByteArray("{}") << none << none << none << false;
        // A JSON null is treated as a missing field, not as a type error.
        QTest::newRow("null is absent") << QByteArray(R"({"id_token":null,"expires_in":null})") << none << none << none
                                        << false;
        QTest::newRow("access token number") << QByteArray(R"({"access_token":1})") << none << none << none << true;
        QTest::newRow("id token bool") << QByteArray(R"({"id_token":true})") << none << none << none << true;
        QTest::newRow("expires text") << QByteArray(R"({"expires_in":"3600"})") << none << none << none << true;
        // refresh_token is type-checked even though it is never returned in DesktopTokens.
        QTest::newRow("refresh token object") << QByteArray(R"({"refresh_token":{}})") << none << none << none << true;
    }
    void tokensFromResponse()
    {
        QFETCH(QByteArray, json);
        QFETCH(QVariant, access);
        QFETCH(QVariant, id);
        QFETCH(QVariant, expires);
        QFETCH(bool, typeError);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        if (typeError) {
            QVERIFY_THROWS_EXCEPTION(TypeError, DesktopOAuthChooser::tokensFromResponse(object));
            return;
        }
        const DesktopTokens tokens = DesktopOAuthChooser::tokensFromResponse(object);
        // An empty optional maps to an invalid QVariant, so it equals the "none" column.
        QCOMPARE(tokens.accessToken ? QVariant(*tokens.accessToken) : QVariant(), access);
        QCOMPARE(tokens.idToken ? QVariant(*tokens.idToken) : QVariant(), id);
        QCOMPARE(tokens.expiresIn ? QVariant(*tokens.expiresIn) : QVariant(), expires);
    }

    // Requests reach the listener in order; only the one with the run's state completes the wait.
    void flow_data()
    {
        QTest::addColumn<QList<QByteArray>>("script");
        QTest::addColumn<QList<QByteArray>>("statuses");
        // One entry per reply, aligned with statuses.
        QTest::addColumn<QList<QByteArray>>("pages");  // "" when the body is not checked
        // Whether the token endpoint was called once and tokens were returned.
        QTest::addColumn<bool>("exchanged");
        const QByteArray ok = "HTTP/1.1 200 OK";
        const QByteArray any;

        // The encoded code "4%2F0Ab-c" must reach the form decoded as "4/0Ab-c".
        QTest::newRow("code") << QList<QByteArray>{getRequest("/?state={state}&code=4%2F0Ab-c")}
                              << QList<QByteArray>{ok} << QList<QByteArray>{kSignedInPage} << true;
        // A request without state is answered but leaves the wait running, so the second request
        // still completes it.
        QTest::newRow("site icon first") << QList<QByteArray>{getRequest("/favicon.ico"),
                                                              getRequest("/?code=x&state={state}")}
                                         << QList<QByteArray>{ok, ok} << QList<QByteArray>{kSignedInPage, kSignedInPage}
                                         << true;
        // A forged state with an error gets the cancelled page yet does not end the wait; the
        // "/cb" path is accepted, so the path is not checked.
        QTest::newRow("wrong state first")
            << QList<QByteArray>{getRequest("/?state=forged&error=access_denied"),
                                 getRequest("/cb?state={state}&code=x")}
            << QList<QByteArray>{ok, ok} << QList<QByteArray>{kCancelledPage, kSignedInPage} << true;
        // An error with the run's state ends the flow with no exchange, even though a code is
        // present.
        QTest::newRow("error and code") << QList<QByteArray>{getRequest("/?state={state}&error=access_denied&code=x")}
                                        << QList<QByteArray>{ok} << QList<QByteArray>{kCancelledPage} << false;
        // The matching state without a code ends the wait with no tokens and no exchange.
        QTest::newRow("state without code") << QList<QByteArray>{getRequest("/?state={state}")} << QList<QByteArray>{ok}
                                            << QList<QByteArray>{kSignedInPage} << false;
        // An unparsable line and a target lacking a leading slash each get 400, and the listener
        // keeps serving.
        QTest::newRow("malformed first")
            << QList<QByteArray>{QByteArray("BLAH\r\n\r\n"),
                                 QByteArray("GET noslash?state={state}&code=x HTTP/1.1\r\n\r\n"),
                                 getRequest("/?state={state}&code=x")}
            << QList<QByteArray>{"HTTP/1.1 400 Bad Request", "HTTP/1.1 400 Bad Request", ok}
            << QList<QByteArray>{any, any, kSignedInPage} << true;
        // 64 KiB of padding gets 431, after which the next request is served normally.
        QTest::newRow("oversized first") << QList<QByteArray>{getRequest("/?state={state}&code=x&pad="
                                                                         + QByteArray(64 * 1024, 'a')),
                                                              getRequest("/?state={state}&code=x")}
                                         << QList<QByteArray>{"HTTP/1.1 431 Request Header Fields Too Large", ok}
                                         << QList<QByteArray>{any, kSignedInPage} << true;
    }
    void flow()
    {
        QFETCH(QList<QByteArray>, script);
        QFETCH(QList<QByteArray>, statuses);
        QFETCH(QList<QByteArray>, pages);
        QFETCH(bool, exchanged);

        const int port = freePort();
        m_browser->port = port;
        m_browser->script = script;
        // expires_in 3599.9 must come back as 3599.
        m_tokens->body = R"({"access_token":"at","id_token":"it","expires_in":3599.9,"token_type":"Bearer"})";

        // Blocks until the whole sign-in has finished, including the token exchange.
        const std::optional<DesktopTokens> tokens = awaitTask(chooser(port).signInWithChooser());
        // The flow can finish before the browser has read its last reply, so this waits for done.
        QTRY_VERIFY(m_browser->done);
        // The listener must be closed once the run ends.
        QVERIFY(portIsFree(port));

        // The desktop's browser was given exactly the authorization address of the run.
        QCOMPARE(m_browser->opened.size(), 1);
        const QUrlQuery given(m_browser->opened[0]);
        // Rebuilding the address from the state and challenge the browser was given shows that
        // nothing else in it differs.
        QCOMPARE(m_browser->opened[0].toString(QUrl::FullyEncoded),
                 chooser(port)
                     .authorizationUrl(given.queryItemValue(u"state"_s), given.queryItemValue(u"code_challenge"_s))
                     .toString(QUrl::FullyEncoded));
        QCOMPARE(m_browser->replies.size(), statuses.size());
        for (int i = 0; i < statuses.size(); ++i) {
            QCOMPARE(statusLine(m_browser->replies[i]), statuses[i]);
            // Every reply, the 400 and 431 ones included, is HTML in UTF-8.
            QVERIFY(m_browser->replies[i].contains("Content-Type: text/html; charset=utf-8\r\n"));
            if (!pages[i].isEmpty())
                QCOMPARE(body(m_browser->replies[i]), pages[i]);
        }

        QCOMPARE(m_tokens->calls, exchanged ? 1 : 0);
        QCOMPARE(tokens.has_value(), exchanged);
        if (!exchanged)
            return;
        QCOMPARE(tokens->accessToken, std::optional<QString>(u"at"_s));
        QCOMPARE(tokens->idToken, std::optional<QString>(u"it"_s));
        QCOMPARE(tokens->expiresIn, std::optional<qint64>(3599));

        // The form carries the fields in order, and the verifier that matches the challenge.
        QCOMPARE(m_tokens->lastContentType, QByteArray("application/x-www-form-urlencoded"));
        // The raw body is parsed as a query so the key order and the encoding can both be checked.
        const QUrlQuery form(QString::fromLatin1(m_tokens->lastBody));
        QStringList keys;
        for (const auto &item : form.queryItems())
            keys << item.first;
        QCOMPARE(keys, (QStringList{u"client_id"_s, u"client_secret"_s, u"code"_s, u"grant_type"_s, u"redirect_uri"_s,
                                    u"code_verifier"_s}));
        QCOMPARE(form.queryItemValue(u"client_id"_s, QUrl::FullyDecoded), u"client 1.apps"_s);
        QCOMPARE(form.queryItemValue(u"client_secret"_s, QUrl::FullyDecoded),
                 u"GOCSPX-secret+/=0123456789abcdefghij"_s);
        // The code always comes from the last scripted request, the one that completed the wait.
        QCOMPARE(form.queryItemValue(u"code"_s, QUrl::FullyDecoded),
                 script.last().contains("4%2F0Ab-c") ? u"4/0Ab-c"_s : u"x"_s);
        QCOMPARE(form.queryItemValue(u"grant_type"_s), u"authorization_code"_s);
        QCOMPARE(form.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded),
                 u"http://localhost:"_s + QString::number(port));
        const QString verifier = form.queryItemValue(u"code_verifier"_s, QUrl::FullyDecoded);
        const QUrlQuery authorization(m_browser->opened.first());
        // The challenge in the address must be the S256 hash of the posted verifier, which ties
        // the two halves of the run together.
        QCOMPARE(authorization.queryItemValue(u"code_challenge"_s), DesktopOAuthChooser::codeChallenge(verifier));
        // The state and the verifier come from separate randomToken calls.
        QVERIFY(verifier != m_browser->state());
    }

    void tokenEndpointRefusal_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        // The expected prefix of the thrown exception text; when empty, nothing may be thrown and
        // the failure is only logged.
        QTest::addColumn<QString>("error");  // "" = none without error
        QTest::newRow("400") << 400 << QByteArray(R"({"error":"invalid_grant"})") << QString();
        QTest::newRow("not json") << 200 << QByteArray("<html>") << u"FormatException: token reply is not JSON"_s;
        QTest::newRow("array") << 200 << QByteArray("[]") << u"TypeError"_s;
        QTest::newRow("bad field") << 200 << QByteArray(R"({"id_token":5})") << u"TypeError"_s;
    }
    void tokenEndpointRefusal()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        const int port = freePort();
        m_browser->port = port;
        m_browser->script = {getRequest("/?state={state}&code=c1")};
        // Each row sets the endpoint's reply status and body before the run.
        m_tokens->status = QHttpServerResponder::StatusCode(status);
        m_tokens->body = reply;

        // Captures stderr so the logged refusal line can be checked.
        StderrCapture capture;
        std::optional<DesktopTokens> tokens;
        QString thrown;
        try {
            tokens = awaitTask(chooser(port).signInWithChooser());
        } catch (const Exception &e) {
            thrown = e.toString();
        }
        const QString diagnostics = capture.text();
        // The listener is closed whether the exchange was refused or threw.
        QVERIFY(portIsFree(port));
        QVERIFY(!tokens);
        if (error.isEmpty()) {
            QVERIFY2(thrown.isEmpty(), qPrintable(thrown));
            QVERIFY2(
                diagnostics.contains(u"[desktop-oauth] token exchange failed: 400 {\"error\":\"invalid_grant\"}\n"_s),
                qPrintable(diagnostics));
        } else {
            // Only a prefix is compared, so any detail after the exception type is free.
            QVERIFY2(thrown.startsWith(error), qPrintable(thrown));
        }
    }

    void timesOutWithNone()
    {
        const int port = freePort();
        DesktopOAuthChooser c = chooser(port);
        // The site-icon request never completes the wait, so the run ends by this 300 ms limit
        // with no tokens.
        c.waitTimeout = std::chrono::milliseconds(300);
        m_browser->port = port;
        m_browser->script = {getRequest("/favicon.ico")};
        QVERIFY(!awaitTask(c.signInWithChooser()));
        QVERIFY(portIsFree(port));
        QCOMPARE(m_tokens->calls, 0);
    }

    void portInUse()
    {
        // Binding port 0 lets the system pick a free localhost port, which the chooser then cannot
        // use.
        QTcpServer occupant;
        QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
        const int port = occupant.serverPort();
        try {
            awaitTask(chooser(port).signInWithChooser());
            QFAIL("no error");
        } catch (const StateError &e) {
            QCOMPARE(e.toString(), u"Bad state: Could not start the sign-in listener on port "_s + QString::number(port)
                                       + u": The bound address is already in use"_s);
        }
        // The browser is never opened, so the listener has to start before the address is handed
        // out.
        QVERIFY(m_browser->opened.isEmpty());
    }

    // No browser, or one that fails: the flow fails at once and its listener is closed.
    void browserDoesNotOpen_data() { TestDesktop::addFailureRows(); }
    void browserDoesNotOpen()
    {
        // Each failure row installs a desktop whose browser opening is missing or fails.
        QFETCH(int, handlers);
        TestDesktop::instance().install(TestDesktop::Handlers(handlers));
        const int port = freePort();
        QElapsedTimer clock;
        clock.start();
        try {
            awaitTask(chooser(port).signInWithChooser());
            QFAIL("no error");
        } catch (const StateError &e) {
            QCOMPARE(e.toString(), u"Bad state: Could not open the browser for sign-in."_s);
        }
        // Well under the 20-second wait, which shows the failure is reported without waiting for a
        // redirect.
        QVERIFY2(clock.elapsed() < 5000, "the failure waits for the redirect");
        QVERIFY(portIsFree(port));
        QVERIFY(m_browser->opened.isEmpty());
    }
};

// Runs every private slot, with init and cleanup around each one and each data row.
QTEST_MAIN(DesktopOAuthChooserTest)
#include "desktop_oauth_chooser_test.moc"
