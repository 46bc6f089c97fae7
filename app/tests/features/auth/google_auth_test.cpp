// GoogleAuth against the OAuth 2.0 stand-in (tools/devstack/auth/start-oauth-mock) on loopback:
// the "browser" fetches the authorization address and follows the redirect to the listener.
#include "support/sign_in_peers.h"

#include "build_settings/build_settings.h"
#include "core/auth/google_auth.h"
#include "errors/exception.h"
#include "support/await.h"
#include "support/devstack_peer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace auth_test;

namespace {
const QString kClientId = u"vantorel-test.apps.googleusercontent.com"_s;
const QString kClientSecret = u"GOCSPX-abcdefghijklmnopqrstuvwxyz01"_s;

// Reads a JWT's payload without checking its signature: it takes the second dot-separated section,
// base64url-decodes it and parses it as JSON. A token that is not valid JSON there gives an empty
// object, so the claim comparisons fail instead of crashing.
QJsonObject claims(const QString &jwt)
{
    return QJsonDocument::fromJson(
               QByteArray::fromBase64(jwt.section(u'.', 1, 1).toLatin1(), QByteArray::Base64UrlEncoding))
        .object();
}
}  // namespace

// A browser: loads an address and follows redirects, keeping each hop's status and last body.
class FetchingBrowser : public QObject {
    Q_OBJECT
public:
    // Only addresses passed to open are listed here; redirect hops are not, so one sign-in adds
    // exactly one entry.
    QList<QUrl> opened;
    // One entry per hop, e.g. {302, 200} for authorize followed by the listener's page.
    QList<int> statuses;
    // Overwritten on every hop, so after a chain it holds the final page's body.
    QByteArray lastBody;

public slots:
    // Handed to browseWith in init, so the sign-in's request to open a browser lands here instead
    // of on the desktop.
    void open(const QUrl &url)
    {
        opened << url;
        load(url);
    }

private:
    void load(const QUrl &url)
    {
        QNetworkRequest request(url);
        // With manual redirects Qt reports the 302 itself instead of following it, so its status
        // is recorded and the hop to the listener is fetched as a separate request.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = m_network.get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            // deleteLater only frees the reply once control is back in the event loop, so it can
            // still be read for the rest of this handler.
            reply->deleteLater();
            statuses << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            lastBody = reply->readAll();
            // A Location target is resolved against the reply's own URL, because it may be
            // relative. The chain ends at the first reply that has none.
            const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (!location.isEmpty())
                load(reply->url().resolved(location));
        });
    }
    QNetworkAccessManager m_network;
};

class GoogleAuthTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DevstackPeer> m_mock;
    // Recreated in init and deleted in cleanup, so opened and statuses start empty in every test.
    FetchingBrowser *m_browser = nullptr;

    // Both the authorization and the token address point at the mock's base URL. The client adds
    // the paths itself: the opened address is expected to end in /o/oauth2/v2/auth.
    void useSettings(const QString &clientSecret)
    {
        const QString mock = m_mock->url().toString();
        BuildSettings::setInstance(QJsonObject{{"googleAuthUrl", mock},
                                               {"googleTokenUrl", mock},
                                               {"oauthClientId", kClientId},
                                               {"oauthClientSecret", clientSecret}});
    }

private slots:
    void initTestCase()
    {
        m_mock = std::make_unique<DevstackPeer>(
            u"start-oauth-mock"_s,
            QStringList{u"--port"_s, QString::number(DevstackPeer::freePort()), u"--client-id"_s, kClientId,
                        u"--client-secret"_s, kClientSecret, u"--redirect-uri"_s, u"http://localhost:8000"_s});
        // A failure here aborts the run and prints the mock's own error text.
        QVERIFY2(m_mock->start(), qPrintable(m_mock->error()));
    }
    void init()
    {
        // Restores the right secret before each test, because refusedCodeGivesNone swaps in a
        // wrong one.
        useSettings(kClientSecret);
        m_browser = new FetchingBrowser;
        browseWith(m_browser);
    }
    void cleanup() { delete m_browser; }

    void chooserCarriesTheBuildsClient()
    {
        const DesktopOAuthChooser chooser = GoogleAuth::instance().makeChooser();
        QCOMPARE(chooser.clientId, kClientId);
        QCOMPARE(chooser.clientSecret, kClientSecret);
        // Port 8000 matches the redirect URI the mock was registered with.
        QCOMPARE(chooser.port, 8000);
        QCOMPARE(chooser.scopes, (QStringList{u"openid"_s, u"email"_s, u"profile"_s,
                                              u"https://www.googleapis.com/auth/youtube.readonly"_s,
                                              u"https://www.googleapis.com/auth/youtube.force-ssl"_s}));
        // 180000 ms is three minutes for the user to finish in the browser.
        QCOMPARE(chooser.waitTimeout, std::chrono::milliseconds(180000));
    }

    void signsInThroughTheWholeFlow()
    {
        // awaitTask runs the event loop until the task ends. An empty optional means the sign-in
        // produced no result.
        const std::optional<GoogleSignInResult> result = awaitTask(GoogleAuth::instance().signIn());
        QVERIFY(result);
        QVERIFY(result->idToken && result->accessToken);
        const QJsonObject id = claims(*result->idToken);
        QCOMPARE(id.value("aud").toString(), kClientId);
        QCOMPARE(id.value("email").toString(), u"ada@example.com"_s);
        QVERIFY(!result->accessToken->isEmpty());

        // authorize -> 302 to the listener -> the page.
        QTRY_COMPARE(m_browser->statuses, (QList<int>{302, 200}));
        // lastBody is the page served by the listener on port 8000, the last hop of the chain.
        QVERIFY(m_browser->lastBody.contains("<h2>Signed in \xe2\x80\x94 you can close this tab.</h2>"));
        const QUrlQuery query(m_browser->opened.first());
        QCOMPARE(m_browser->opened.first().path(), u"/o/oauth2/v2/auth"_s);
        // Decoded in full, because the query carries the redirect URI percent-encoded.
        QCOMPARE(query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded), u"http://localhost:8000"_s);
        // Once the run is over, its listener must have released the port.
        QVERIFY(portIsFree(8000));

        // Each sign-in is a run of its own.
        QVERIFY(awaitTask(GoogleAuth::instance().signIn()));
        // The second sign-in opened its own authorization address, with a different state from the
        // first.
        QCOMPARE(m_browser->opened.size(), 2);
        QVERIFY(QUrlQuery(m_browser->opened[0]).queryItemValue(u"state"_s)
                != QUrlQuery(m_browser->opened[1]).queryItemValue(u"state"_s));
    }

    void refusedCodeGivesNone()
    {
        // With a wrong secret the mock still grants a code on authorize but refuses the exchange
        // with 401. signIn then yields nothing instead of throwing, and it logs the status to
        // stderr.
        useSettings(u"GOCSPX-wrong-secret-000000000000000"_s);
        StderrCapture capture;
        QVERIFY(!awaitTask(GoogleAuth::instance().signIn()));
        QVERIFY(capture.text().contains(u"[desktop-oauth] token exchange failed: 401 "_s));
        QVERIFY(portIsFree(8000));
    }

    void failuresAreStateErrors_data()
    {
        QTest::addColumn<bool>("occupyPort");
        QTest::addColumn<QString>("text");
        // The expected texts include the "Bad state: " prefix that StateError::toString puts in
        // front of the message.
        QTest::newRow("port in use")
            << true
            << u"Bad state: Could not start the sign-in listener on port 8000: The bound address is already in use"_s;
        QTest::newRow("no browser") << false << u"Bad state: Could not open the browser for sign-in."_s;
    }
    void failuresAreStateErrors()
    {
        QFETCH(bool, occupyPort);
        QFETCH(QString, text);
        // Declared in both rows so close and the port check run the same way. Listening on
        // localhost:8000 makes the client's own bind fail.
        QTcpServer occupant;
        if (occupyPort)
            QVERIFY(occupant.listen(QHostAddress::LocalHost, 8000));
        else
            TestDesktop::instance().install(TestDesktop::Handlers::none);
        // awaitTask lets the task's StateError reach this catch. Finishing without an error is
        // itself a failure.
        try {
            awaitTask(GoogleAuth::instance().signIn());
            QFAIL("no error");
        } catch (const StateError &e) {
            QCOMPARE(e.toString(), text);
        }
        occupant.close();
        // In the no-browser row this shows the listener was torn down after the failure.
        QVERIFY(portIsFree(8000));
    }

    // The stand-in insists on what Google checks: client, redirect, single use, PKCE S256.
    void standInChecksTheExchange_data()
    {
        // The code and verifier exist only after the authorize step below, so they are spliced in
        // then.
        QTest::addColumn<QByteArray>("fields");  // "{code}" and "{verifier}" filled in
        QTest::addColumn<bool>("twice");
        QTest::addColumn<int>("status");
        // The base fields lack redirect_uri and code_verifier, so each row can add, alter or omit
        // them.
        const QByteArray base = "client_id=" + QUrl::toPercentEncoding(kClientId) + "&client_secret="
                                + QUrl::toPercentEncoding(kClientSecret) + "&code={code}&grant_type=authorization_code";
        const QByteArray redirect = "&redirect_uri=http%3A%2F%2Flocalhost%3A8000";
        QTest::newRow("good") << base + redirect + "&code_verifier={verifier}" << false << 200;
        QTest::newRow("no verifier") << base + redirect << false << 400;
        QTest::newRow("wrong verifier") << base + redirect + "&code_verifier={verifier}x" << false << 400;
        QTest::newRow("code used twice") << base + redirect + "&code_verifier={verifier}" << true << 400;
        QTest::newRow("other redirect") << base + "&redirect_uri=http%3A%2F%2Flocalhost%3A9&code_verifier={verifier}"
                                        << false << 400;
    }
    void standInChecksTheExchange()
    {
        QFETCH(QByteArray, fields);
        QFETCH(bool, twice);
        QFETCH(int, status);
        // Pairs with the fixed code_challenge sent at authorize. Only the "good" row, which sends
        // it unchanged, expects 200; adding an "x" or leaving it out gives 400.
        const QByteArray verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
        QNetworkAccessManager network;
        QUrl authorize(m_mock->url().toString() + u"/o/oauth2/v2/auth"_s);
        authorize.setQuery(
            u"client_id="_s + QString::fromLatin1(QUrl::toPercentEncoding(kClientId))
            + u"&response_type=code&redirect_uri=http%3A%2F%2Flocalhost%3A8000&scope=openid&state=s1"
              "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"_s);
        QNetworkRequest request(authorize);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // unique_ptr frees the reply when the test returns, whether it passes or fails.
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        // Spins the event loop until the reply ends, up to the QTRY default time limit.
        QTRY_VERIFY(reply->isFinished());
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        // The mock answers authorize with a redirect carrying the code. Manual redirects keep it
        // from being followed to port 8000, where nothing listens in this test.
        const QString code = QUrlQuery(location).queryItemValue(u"code"_s);
        QVERIFY2(!code.isEmpty(), qPrintable(location.toString()));
        // The code is percent-encoded because it goes into a form body.
        fields.replace("{code}", QUrl::toPercentEncoding(code)).replace("{verifier}", verifier);

        int last = 0;
        // With twice set, the same request is posted twice. The first must succeed, so the 400
        // checked at the end comes from the code's reuse.
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            QNetworkRequest post(QUrl(m_mock->url().toString() + u"/token"_s));
            post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            std::unique_ptr<QNetworkReply> answer(network.post(post, fields));
            QTRY_VERIFY(answer->isFinished());
            last = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (twice && i == 0)
                QCOMPARE(last, 200);
        }
        // last holds the status of the final post.
        QCOMPARE(last, status);
    }

    // Signing out opens nothing and leaves no listener; the next sign-in asks the browser again.
    void signOutLeavesNothingBehind()
    {
        QVERIFY(awaitTask(GoogleAuth::instance().signIn()));
        const qsizetype opened = m_browser->opened.size();
        // Signing out twice in a row must neither throw nor open anything.
        awaitTask(GoogleAuth::instance().signOut());
        awaitTask(GoogleAuth::instance().signOut());
        QCOMPARE(m_browser->opened.size(), opened);
        QVERIFY(portIsFree(8000));
        QVERIFY(awaitTask(GoogleAuth::instance().signIn()));
        // Exactly one new address after sign-out shows the next sign-in reached the browser again.
        QCOMPARE(m_browser->opened.size(), opened + 1);
    }
};

QTEST_MAIN(GoogleAuthTest)
#include "google_auth_test.moc"
