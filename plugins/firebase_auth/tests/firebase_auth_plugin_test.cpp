// The auth plug-in and the identity client against the Firebase Auth emulator, with the
// session kept in a private, unlocked keyring (see with-private-keyring).
#include "tests/auth_host.h"

#include "errors/exception.h"
#include "platform_channel/platform_channel.h"

#include <QDateTime>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>

using namespace auth_host;
using namespace Qt::StringLiterals;

namespace {
// What the secret store holds for the plug-in (secret-tool from libsecret-tools), secrets
// decoded (QtKeychain stores binary data in base64).
QByteArray storedSecrets()
{
    QProcess tool;
    tool.start(u"secret-tool"_s, {u"search"_s, u"--all"_s, u"--unlock"_s, u"server"_s, u"vantorel/firebase_auth"_s});
    tool.waitForFinished(10000);
    QByteArray out;
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
        out += line + '\n';
        if (line.startsWith("secret = "))
            out += QByteArray::fromBase64(line.mid(9)) + '\n';
    }
    return out;
}

// The session the plug-in keeps for the test project, as stored.
QJsonObject keptSession()
{
    for (const QByteArray &line : storedSecrets().split('\n')) {
        const QJsonObject json = QJsonDocument::fromJson(line).object();
        if (json.contains(u"refreshToken"_s))
            return json;
    }
    return {};
}

// Puts `session` in the plug-in's entry in place of what it holds, as the plug-in writes it.
bool replaceKeptSession(const QJsonObject &session)
{
    QKeychain::WritePasswordJob job(u"vantorel/firebase_auth"_s);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(u"[DEFAULT]/"_s + kProject);
    job.setBinaryData(QJsonDocument(session).toJson(QJsonDocument::Compact));
    QSignalSpy finished(&job, &QKeychain::Job::finished);
    job.start();
    return finished.wait(10000) && job.error() == QKeychain::NoError;
}

// Whether `needle` is written in any plain file below the private HOME and XDG folders.
bool inAnyPlainFile(const QByteArray &needle)
{
    const QString root = qEnvironmentVariable("VANTOREL_PRIVATE_KEYRING");
    for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}
}  // namespace

class FirebaseAuthPluginTest : public QObject {
    Q_OBJECT
    Emulator m_emulator;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("VANTOREL_PRIVATE_KEYRING"), "run through with-private-keyring");
        QVERIFY2(m_emulator.start(), qPrintable(m_emulator.error()));
    }

    void beforeInitializeAppEveryCallFails()
    {
        Host host;
        try {
            awaitTask(host.identity->idToken());
            QFAIL("no error");
        } catch (const PlatformException &e) {
            QCOMPARE(e.code(), u"no-app"_s);
        }
    }

    void signedOutOnAFreshProfile()
    {
        Host host;
        host.initializeApp();
        awaitTask(host.identity->restore());
        QVERIFY(host.identity->isStateKnown());
        QVERIFY(!host.identity->currentUser());
        QCOMPARE(awaitTask(host.identity->idToken()), QString());
    }

    void badCredentialsAreRefused_data()
    {
        QTest::addColumn<QString>("idToken");
        QTest::addColumn<QString>("accessToken");
        QTest::addColumn<QString>("code");
        QTest::newRow("not a JWT") << u"not-a-jwt"_s << QString() << u"invalid-idp-response"_s;
        QTest::newRow("empty") << QString() << QString() << u"invalid-credential"_s;
    }
    void badCredentialsAreRefused()
    {
        QFETCH(QString, idToken);
        QFETCH(QString, accessToken);
        QFETCH(QString, code);
        Host host;
        host.initializeApp();
        try {
            awaitTask(host.identity->signInWithGoogleCredential(idToken, accessToken));
            QFAIL("no error");
        } catch (const PlatformException &e) {
            QCOMPARE(e.code(), code);
        }
        QVERIFY(!host.identity->currentUser());
    }

    // Sign in, renew the token, run again without signing in, sign out, run again signed out.
    void sessionLifecycle()
    {
        QString uid;
        QString refreshedToken;
        {
            Host host;
            host.initializeApp();
            awaitTask(host.identity->restore());
            QList<std::optional<IdentityUser>> states;
            host.identity->subscribe([&states](const std::optional<IdentityUser> &user) { states << user; });
            QTRY_COMPARE(states.size(), 1);  // the current state first

            const IdentityUser user = awaitTask(host.identity->signInWithGoogleCredential(
                googleIdToken(u"g-1001"_s, u"ada@example.com"_s, u"Ada Example"_s), u"google-access-token"_s));
            QVERIFY(!user.uid.isEmpty());
            QCOMPARE(user.displayName, u"Ada Example"_s);
            QCOMPARE(user.email, u"ada@example.com"_s);
            QCOMPARE(user.photoUrl, u"https://example.com/g-1001.png"_s);
            QCOMPARE(host.identity->currentUser(), std::optional<IdentityUser>(user));
            QTRY_COMPARE(states.size(), 2);
            QCOMPARE(states.last(), std::optional<IdentityUser>(user));
            uid = user.uid;

            const QString token = awaitTask(host.identity->idToken());
            QCOMPARE(claims(token).value("user_id").toString(), uid);
            QCOMPARE(awaitTask(host.identity->idToken()), token);  // cached
            refreshedToken = awaitTask(host.identity->idToken(true));
            QCOMPARE(claims(refreshedToken).value("user_id").toString(), uid);
            QCOMPARE(awaitTask(host.identity->idToken()), refreshedToken);

            // Kept in the secret store, and in no plain file.
            QVERIFY(storedSecrets().contains(uid.toUtf8()));
            QVERIFY(!inAnyPlainFile(token.toUtf8()));
            QVERIFY(!inAnyPlainFile(refreshedToken.toUtf8()));
        }
        {
            Host host;  // the next run
            host.initializeApp();
            awaitTask(host.identity->restore());
            QVERIFY(host.identity->currentUser());
            QCOMPARE(host.identity->currentUser()->uid, uid);
            QCOMPARE(host.identity->currentUser()->displayName, u"Ada Example"_s);
            // The ID token was kept with its expiry: within its lifetime the run uses it as it is.
            QCOMPARE(awaitTask(host.identity->idToken()), refreshedToken);
            const QString token = awaitTask(host.identity->idToken(true));
            QCOMPARE(claims(token).value("user_id").toString(), uid);

            awaitTask(host.identity->signOut());
            QVERIFY(!host.identity->currentUser());
            QCOMPARE(awaitTask(host.identity->idToken()), QString());
            QVERIFY(!storedSecrets().contains(uid.toUtf8()));
            awaitTask(host.identity->signOut());  // twice: no effect
        }
        {
            Host host;
            host.initializeApp();
            awaitTask(host.identity->restore());
            QVERIFY(!host.identity->currentUser());
        }
    }

    // A kept ID token that has expired, or whose expiry cannot be read, is not sent: the next run
    // renews it with the kept refresh token and keeps the new one.
    void staleKeptIdTokenIsRenewed_data()
    {
        QTest::addColumn<QJsonValue>("expiry");
        QTest::newRow("expired") << QJsonValue(double(QDateTime::currentMSecsSinceEpoch() - 3600 * 1000));
        QTest::newRow("within the renewal margin")
            << QJsonValue(double(QDateTime::currentMSecsSinceEpoch() + 30 * 1000));
        QTest::newRow("unreadable expiry") << QJsonValue(u"tomorrow"_s);
    }

    void staleKeptIdTokenIsRenewed()
    {
        QFETCH(QJsonValue, expiry);
        QString uid;
        {
            Host host;
            host.initializeApp();
            awaitTask(host.identity->restore());
            uid = awaitTask(host.identity->signInWithGoogleCredential(
                                googleIdToken(u"g-3003"_s, u"cy@example.com"_s, u"Cy"_s), QString()))
                      .uid;
        }
        QJsonObject kept = keptSession();
        QCOMPARE(kept.value(u"uid"_s).toString(), uid);
        const QString stale = u"stale-id-token"_s;
        kept.insert(u"idToken"_s, stale);
        kept.insert(u"idTokenExpiresAtMs"_s, expiry);
        QVERIFY(replaceKeptSession(kept));

        Host next;
        next.initializeApp();
        awaitTask(next.identity->restore());
        QVERIFY(next.identity->currentUser());
        QCOMPARE(next.identity->currentUser()->uid, uid);
        const QString token = awaitTask(next.identity->idToken());
        QVERIFY(token != stale);
        QCOMPARE(claims(token).value("user_id").toString(), uid);
        QTRY_COMPARE(keptSession().value(u"idToken"_s).toString(), token);
        awaitTask(next.identity->signOut());
    }

    // A session the back end has ended (the account is gone) ends here too on renewal.
    void endedSessionSignsOut()
    {
        Host host;
        host.initializeApp();
        awaitTask(host.identity->restore());
        awaitTask(host.identity->signInWithGoogleCredential(googleIdToken(u"g-2002"_s, u"bo@example.com"_s, u"Bo"_s),
                                                            QString()));
        QVERIFY(host.identity->currentUser());
        QVERIFY(m_emulator.deleteAllAccounts());
        try {
            awaitTask(host.identity->idToken(true));
            QFAIL("no error");
        } catch (const PlatformException &e) {
            QVERIFY2(e.code() == u"user-not-found"_s || e.code() == u"invalid-refresh-token"_s, qPrintable(e.code()));
        }
        QTRY_VERIFY(!host.identity->currentUser());
        QVERIFY(!storedSecrets().contains("g-2002"));

        Host next;
        next.initializeApp();
        awaitTask(next.identity->restore());
        QVERIFY(!next.identity->currentUser());
    }
};

QTEST_GUILESS_MAIN(FirebaseAuthPluginTest)
#include "firebase_auth_plugin_test.moc"
