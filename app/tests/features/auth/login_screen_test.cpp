// The sign-in screen (LoginScreen.qml and its state) with the real Google flow on port 8000, a
// scripted browser, a token endpoint on loopback and a stand-in auth plug-in.
#include "support/sign_in_peers.h"

#include "build_settings/build_settings.h"
#include "core/app_dependencies.h"
#include "features/auth/login_screen.h"
#include "identity/identity.h"

#include <engine/method_channel.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>

// Links in the statically built QML modules, so LoginScreen.qml's imports resolve from qrc in
// init.
Q_IMPORT_QML_PLUGIN(Vantorel_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)

using namespace Qt::StringLiterals;
using namespace auth_test;

// The browser: records the authorization address; the test decides what it sends back.
class Browser : public QObject {
    Q_OBJECT
public:
    // The addresses are only recorded, never loaded; tests answer through redirect.
    QList<QUrl> opened;
    // Becomes true once the listener's reply to the latest redirect has arrived.
    bool answered = false;

    // Sends the redirect "/?state=<run's state>&" + query to the listener.
    void redirect(const QByteArray &query)
    {
        // The state comes from the last opened address, so the redirect belongs to the current
        // run. Callers wait for opened to be non-empty before calling this.
        const QByteArray state = QUrlQuery(opened.last()).queryItemValue(u"state"_s).toLatin1();
        // Reset first, so answered speaks only for this redirect.
        answered = false;
        m_task = send(getRequest("/?state=" + state + '&' + query));
    }

public slots:
    void open(const QUrl &url) { opened << url; }

private:
    // The exchange may outlive the test that started it (its browser is deleted at cleanup).
    QCoro::Task<> send(QByteArray request)
    {
        // The QPointer goes null if the Browser is deleted while rawExchange is pending. The flag
        // is then not written to freed memory.
        const QPointer<Browser> self(this);
        co_await rawExchange(8000, request);
        if (self)
            self->answered = true;
    }
    std::optional<QCoro::Task<>> m_task;
};

// The auth plug-in's side of the channel, on a private messenger.
struct FakeAuthPlugin {
    engine::Messenger messenger;
    // The channel is on the plugin's own messenger, which Identity is built on in init, so the
    // app's auth calls arrive at this handler.
    engine::MethodChannel channel{&messenger, u"vantorel/firebase_auth"_s, engine::ChannelSide::plugin};
    // The arguments of each signInWithCredential call, i.e. the credential the app sent.
    QList<QVariantMap> signIns;
    QString failWith;                // error code to answer with, or none
    // Used to delete the screen while an attempt is still in flight.
    std::function<void()> onSignIn;  // runs before the answer
    // Counts unlockKeyring calls.
    int unlocks = 0;
    bool unlockOpens = false;  // "unlockKeyring" finds the keyring opened and the kept user

    FakeAuthPlugin()
    {
        // unlockKeyring first pushes a keyringStateChanged event and only then answers, with the
        // kept user or null. Any method other than these two gets notImplemented.
        channel.setMethodCallHandler([this](const QString &method, const QVariant &args, engine::MethodResult result) {
            if (method == QLatin1String("unlockKeyring")) {
                ++unlocks;
                channel.invokeMethod(u"keyringStateChanged"_s, unlockOpens ? u"open"_s : u"locked"_s);
                return unlockOpens ? result.success(QVariantMap{{"uid", "kept"}, {"displayName", "Kay"}})
                                   : result.success(QVariant());
            }
            if (method != QLatin1String("signInWithCredential"))
                return result.notImplemented();
            signIns << args.toMap();
            if (onSignIn)
                onSignIn();
            // The app is expected to show this as "Sign-in failed: PlatformException(<code>,
            // <message>)".
            if (!failWith.isEmpty())
                return result.error(failWith, u"The supplied auth credential is malformed."_s);
            // A fixed user u1 with a null photo, so currentUser is set after any successful
            // credential sign-in.
            result.success(QVariantMap{
                {"uid", "u1"}, {"displayName", "Ada"}, {"email", "ada@example.com"}, {"photoUrl", QVariant()}});
        });
    }
};

class LoginScreenTest : public QObject {
    Q_OBJECT
    TokenEndpoint *m_tokens = nullptr;
    Browser *m_browser = nullptr;
    FakeAuthPlugin *m_auth = nullptr;
    Identity *m_identity = nullptr;
    QQmlEngine *m_engine = nullptr;
    AppDependencies *m_dependencies = nullptr;
    QPointer<QQuickItem> m_screen;
    LoginScreenState *m_state = nullptr;

    // Looks up a descendant of the screen by objectName. T defaults to QQuickItem.
    template <typename T = QQuickItem>
    T *item(const char *name) const
    {
        return m_screen->findChild<T *>(QString::fromLatin1(name));
    }
    QString text(const char *name) const { return item(name)->property("text").toString(); }
    // Emits the button's clicked signal directly, whether or not the button is enabled. So the
    // single-attempt checks in signsIn hold even when a disabled button would not have stopped the
    // call.
    void press() { QMetaObject::invokeMethod(item("signInButton"), "clicked"); }
    bool buttonEnabled() const { return item("signInButton")->isEnabled(); }

private slots:
    void init()
    {
        // The token endpoint returns these tokens unchanged; signsIn expects the same strings in
        // the credential.
        m_tokens = new TokenEndpoint;
        m_tokens->body =
            R"({"access_token":"ya29.at","id_token":"eyJ.id.tok","expires_in":3599,"token_type":"Bearer"})";
        // The authorization host is never contacted, since Browser only records addresses. Only
        // the token URL has to answer.
        BuildSettings::setInstance(QJsonObject{{"googleAuthUrl", "https://accounts.example"},
                                               {"googleTokenUrl", m_tokens->baseUrl()},
                                               {"oauthClientId", "client.apps"},
                                               {"oauthClientSecret", "GOCSPX-0123456789abcdefghijklmnopqr"},
                                               {"supportEmail", "help@vantorel.example"}});
        m_browser = new Browser;
        browseWith(m_browser);
        m_auth = new FakeAuthPlugin;
        // Built on the plugin's messenger, so every identity call goes to m_auth.
        m_identity = new Identity(&m_auth->messenger);

        m_engine = new QQmlEngine;
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        // Only identity is supplied; the other dependencies stay null for this screen.
        m_dependencies = new AppDependencies(nullptr, nullptr, nullptr, nullptr);
        m_dependencies->setIdentity(m_identity);
        m_dependencies->installOn(m_engine);
        QQmlComponent component(m_engine, QUrl(u"qrc:/qt/qml/Vantorel/Auth/LoginScreen.qml"_s));
        // m_screen is a QPointer, so after replacedOnSignIn deletes the screen it is null and
        // cleanup's delete does nothing.
        m_screen = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(m_screen, qPrintable(component.errorString()));
        m_screen->setSize(QSizeF(1000, 800));
        // The first LoginScreenState under the screen, whatever its name.
        m_state = m_screen->findChild<LoginScreenState *>();
        QVERIFY(m_state);
    }
    void cleanup()
    {
        // The screen goes before the engine that created it and before the dependencies and
        // identity it was given.
        delete m_screen;
        delete m_engine;
        delete m_dependencies;
        delete m_identity;
        delete m_auth;
        delete m_browser;
        delete m_tokens;
        // Each attempt binds port 8000; the next test's sign-in needs it free again.
        QTRY_VERIFY(portIsFree(8000));
    }

    void showsTheIdleScreen()
    {
        QCOMPARE(item("bellIcon")->property("name").toString(), u"notifications_active"_s);
        QCOMPARE(item("bellIcon")->property("size").toReal(), 64.0);
        QCOMPARE(text("productName"), u"Vantorel"_s);
        QCOMPARE(
            text("tagline"),
            u"Reliable alerts the moment your favourite YouTubers go live \u2014 plus a heads-up for scheduled streams."_s);
        QVERIFY(!item("errorText")->isVisible());
        QCOMPARE(text("signInButton"), u"Sign in with Google"_s);
        QCOMPARE(item("signInButton")->property("iconName").toString(), u"login"_s);
        QVERIFY(buttonEnabled());
        QQuickItem *footer = item("aboutFooter");
        QCOMPARE(footer->property("appName").toString(), u"Vantorel"_s);
        QCOMPARE(footer->property("supportEmail").toString(), u"help@vantorel.example"_s);
        QCOMPARE(footer->property("companyName").toString(), u"Tarvik App Development"_s);
        QVERIFY(footer->property("centered").toBool());
        // The screen is 1000 wide, so the 420 comes from the column's cap, not from the available
        // width.
        QCOMPARE(item("tagline")->width(), 420.0);  // the column is at most 420 wide
    }

    // One press starts one attempt; the credential sign-in gets the Google tokens.
    void signsIn()
    {
        press();
        // Two presses back to back must still start only one attempt.
        press();
        QVERIFY(m_state->busy());
        QCOMPARE(text("signInButton"), u"Signing in\u2026"_s);
        QVERIFY(item("signInButton")->property("busy").toBool());
        QVERIFY(!buttonEnabled());
        QTRY_COMPARE(m_browser->opened.size(), 1);
        // A press while busy, given 50 ms, must not open a second address.
        press();
        QTest::qWait(50);
        QCOMPARE(m_browser->opened.size(), 1);

        m_browser->redirect("code=4%2Fabc");
        // Ends after the code is exchanged at the token endpoint and the credential is signed in.
        QTRY_VERIFY(!m_state->busy());
        QCOMPARE(m_auth->signIns.size(), 1);
        const QVariantMap credential = m_auth->signIns.first();
        QCOMPARE(credential.value("providerId").toString(), u"google.com"_s);
        QCOMPARE(credential.value("idToken").toString(), u"eyJ.id.tok"_s);
        QCOMPARE(credential.value("accessToken").toString(), u"ya29.at"_s);
        QVERIFY(m_identity->currentUser());
        QVERIFY(!m_state->hasError());
        QCOMPARE(text("signInButton"), u"Sign in with Google"_s);
        QVERIFY(buttonEnabled());
    }

    // A failure shows its text; the next attempt clears it at once, and a cancel shows nothing.
    void failureThenCancel()
    {
        // The plugin rejects the credential, so the code is exchanged but the sign-in fails.
        m_auth->failWith = u"invalid-credential"_s;
        press();
        QTRY_COMPARE(m_browser->opened.size(), 1);
        m_browser->redirect("code=c1");
        QTRY_VERIFY(!m_state->busy());
        QCOMPARE(
            m_state->errorText(),
            u"Sign-in failed: PlatformException(invalid-credential, The supplied auth credential is malformed.)"_s);
        QVERIFY(item("errorText")->isVisible());
        QCOMPARE(text("errorText"), m_state->errorText());
        QVERIFY(buttonEnabled());

        // The error is cleared synchronously on press, before the browser is even asked.
        press();
        QVERIFY(!m_state->hasError());
        QVERIFY(!item("errorText")->isVisible());
        QTRY_COMPARE(m_browser->opened.size(), 2);
        // An error answer from the browser ends the attempt as a cancel: no text, and signIns
        // stays at the one call from the failed attempt.
        m_browser->redirect("error=access_denied");
        QTRY_VERIFY(!m_state->busy());
        QVERIFY(!m_state->hasError());
        QCOMPARE(m_auth->signIns.size(), 1);
    }

    void refusedCodeIsQuiet()
    {
        // With the code refused, the attempt ends silently: no error text and no call to the
        // plugin.
        m_tokens->status = QHttpServerResponder::StatusCode::BadRequest;
        m_tokens->body = R"({"error":"invalid_grant"})";
        press();
        QTRY_COMPARE(m_browser->opened.size(), 1);
        m_browser->redirect("code=c1");
        QTRY_VERIFY(!m_state->busy());
        QVERIFY(!m_state->hasError());
        QVERIFY(m_auth->signIns.isEmpty());
    }

    // A token host that takes the code and never answers: the sign-in ends with the client's
    // time-out within the back end's limits, and the button can be pressed again.
    void tokenHostNeverAnswers()
    {
        // Accepts the connection and never answers. Only the token URL is replaced; the other
        // settings are kept from init.
        StalledHost host;
        QJsonObject settings = BuildSettings::instance().values();
        settings.insert(u"googleTokenUrl"_s, host.baseUrl());
        BuildSettings::setInstance(settings);
        press();
        QTRY_COMPARE(m_browser->opened.size(), 1);
        QElapsedTimer clock;
        clock.start();
        m_browser->redirect("code=c1");
        // 30 s is the test's upper bound. The 26 s check below is what the sign-in must beat,
        // while the text names a 15000 ms receive limit.
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->busy(), 30'000);
        QVERIFY2(clock.elapsed() < 26'000, qPrintable(QString::number(clock.elapsed())));
        // A single connection shows the exchange was not retried after the time-out.
        QCOMPARE(host.connections, 1);
        QVERIFY(host.received.startsWith("POST /token "));
        QCOMPARE(text("errorText"), u"Sign-in failed: HttpError: Receive timed out after 15000 ms"_s);
        QVERIFY(item("errorText")->isVisible());
        QCOMPARE(text("signInButton"), u"Sign in with Google"_s);
        QVERIFY(buttonEnabled());
        QVERIFY(m_auth->signIns.isEmpty());
    }

    // The rows come from TestDesktop; every handler set is expected to fail in the same way.
    void browserDoesNotOpen_data() { TestDesktop::addFailureRows(); }
    void browserDoesNotOpen()
    {
        QFETCH(int, handlers);
        TestDesktop::instance().install(TestDesktop::Handlers(handlers));
        press();
        QTRY_VERIFY(!m_state->busy());
        QCOMPARE(text("errorText"), u"Sign-in failed: Bad state: Could not open the browser for sign-in."_s);
        QVERIFY(item("errorText")->isVisible());
        QCOMPARE(text("signInButton"), u"Sign in with Google"_s);
        QVERIFY(buttonEnabled());
    }

    // What the keyring is doing shows under the tagline, in the words of the screen.
    void tellsOfTheKeyring()
    {
        QVERIFY(!item("keyringText")->isVisible());
        // Sends events from the plugin side, as the real plugin would push keyring changes.
        const auto keyringEvent = [this](const QString &state) {
            m_auth->channel.invokeMethod(u"keyringStateChanged"_s, state);
        };
        keyringEvent(u"locked"_s);
        QTRY_VERIFY(item("keyringText")->isVisible());
        QCOMPARE(text("keyringText"), u"Your keyring is locked, so your saved sign-in cannot be read. Unlock the "
                                      u"keyring and you are signed back in, or press Sign in with Google to be "
                                      u"asked for its password."_s);
        keyringEvent(u"waiting"_s);
        // The same label takes each state's own text; "open" hides it.
        QTRY_COMPARE(text("keyringText"), u"Waiting for the keyring… Answer your desktop's keyring dialog to go on."_s);
        keyringEvent(u"open"_s);
        QTRY_VERIFY(!item("keyringText")->isVisible());
    }

    // A press while the keyring is locked first asks for it to be unlocked: the kept session
    // then needs no browser; when it stays locked, the Google sign-in follows.
    void pressWhileLocked_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("unlocked: the kept session") << true;
        QTest::newRow("still locked: the Google sign-in") << false;
    }
    void pressWhileLocked()
    {
        QFETCH(bool, opens);
        // Chooses whether the unlock call reports the keyring opened with a kept user.
        m_auth->unlockOpens = opens;
        m_auth->channel.invokeMethod(u"keyringStateChanged"_s, u"locked"_s);
        QTRY_VERIFY(m_state->hasKeyringText());
        press();
        // The press first tries to unlock the keyring, exactly once.
        QTRY_COMPARE(m_auth->unlocks, 1);
        if (opens) {
            QTRY_VERIFY(!m_state->busy());
            QCOMPARE(m_identity->currentUser()->uid, u"kept"_s);
            // With the keyring opened, the kept user is signed in and no browser is asked.
            QVERIFY(m_browser->opened.isEmpty());
            QVERIFY(!m_state->hasKeyringText());
        } else {
            QTRY_COMPARE(m_browser->opened.size(), 1);
            m_browser->redirect("code=c1");
            QTRY_VERIFY(!m_state->busy());
            QCOMPARE(m_auth->signIns.size(), 1);
            // Still locked, the Google flow completes but the keyring text stays, because the
            // plugin pushed "locked" again.
            QVERIFY(m_state->hasKeyringText());
        }
        QVERIFY(!m_state->hasError());
    }

    // The router replaces the screen when the user is signed in; the attempt then ends quietly.
    void replacedOnSignIn()
    {
        // Deletes the screen from inside the plugin's handler, before it answers, so the attempt
        // finishes after its screen is gone.
        m_auth->onSignIn = [this] { delete m_screen; };
        press();
        QTRY_COMPARE(m_browser->opened.size(), 1);
        m_browser->redirect("code=c1");
        QTRY_VERIFY(m_identity->currentUser());
        QVERIFY(!m_screen);
        // The listener still answered the browser even though the screen was deleted mid-attempt.
        QTRY_VERIFY(m_browser->answered);
    }
};

QTEST_MAIN(LoginScreenTest)
#include "login_screen_test.moc"
