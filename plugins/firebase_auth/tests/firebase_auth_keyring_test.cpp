// The auth plug-in with a real, private GNOME keyring that gets locked and unlocked (see
// with-private-keyring and tests/support/keyring-control). There is no display, so the desktop's
// keyring dialog cannot come up: every prompt of the keyring is dismissed at once.
#include "tests/auth_host.h"

#include "support/stderr_capture.h"

#include <QProcess>
#include <QSignalSpy>

using namespace auth_host;
using namespace Qt::StringLiterals;

namespace {
// "lock", "unlock" or "state": the keyring's state afterwards ("locked", "open"), or the error.
QString keyring(const QString &what)
{
    QProcess tool;
    tool.start(qEnvironmentVariable("VANTOREL_SOURCE_DIR") + u"/tests/support/keyring-control"_s, {what});
    tool.waitForFinished(15000);
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError()).trimmed();
}
}  // namespace

class FirebaseAuthKeyringTest : public QObject {
    Q_OBJECT
    Emulator m_emulator;
    QString m_uid;

    void signInAndKeep()
    {
        Host host;
        host.initializeApp();
        awaitTask(host.identity->restore());
        const IdentityUser user = awaitTask(host.identity->signInWithGoogleCredential(
            googleIdToken(u"g-keyring"_s, u"kay@example.com"_s, u"Kay"_s), QString()));
        m_uid = user.uid;
        QCOMPARE(host.identity->keyringState(), Identity::KeyringState::open);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("VANTOREL_PRIVATE_KEYRING"), "run through with-private-keyring");
        QVERIFY2(qEnvironmentVariableIsEmpty("DISPLAY"), "a display would let the keyring's dialog come up");
        QVERIFY2(m_emulator.start(), qPrintable(m_emulator.error()));
    }
    void init() { QCOMPARE(keyring(u"unlock"_s), u"open"_s); }
    void cleanup() { keyring(u"unlock"_s); }

    // Locked at start: signed out, told so; once the keyring is unlocked the kept session is
    // used without a new sign-in.
    void aSessionKeptBehindALockedKeyringIsUsedOnceUnlocked()
    {
        signInAndKeep();
        QCOMPARE(keyring(u"lock"_s), u"locked"_s);

        Host host;
        host.initializeApp();
        StderrCapture log;
        awaitTask(host.identity->restore());
        QVERIFY(!host.identity->currentUser());
        QCOMPARE(host.identity->keyringState(), Identity::KeyringState::locked);
        QVERIFY2(log.text().contains(u"[firebase_auth] the keyring is locked; a kept session is read once it is "
                                     u"unlocked"_s),
                 qPrintable(log.text()));

        // Asking the desktop to unlock it: the dialog cannot come up here, so it stays locked.
        QSignalSpy keyringChanges(host.identity.get(), &Identity::keyringStateChanged);
        QVERIFY(!awaitTask(host.identity->unlockKeyring()));
        QCOMPARE(host.identity->keyringState(), Identity::KeyringState::locked);
        QVERIFY(!host.identity->currentUser());
        QCOMPARE(keyringChanges.size(), 2);  // waiting, then locked again

        QCOMPARE(keyring(u"unlock"_s), u"open"_s);
        QTRY_VERIFY_WITH_TIMEOUT(host.identity->currentUser().has_value(), 10000);
        QCOMPARE(host.identity->currentUser()->uid, m_uid);
        QCOMPARE(host.identity->keyringState(), Identity::KeyringState::open);
        QVERIFY(!awaitTask(host.identity->idToken()).isEmpty());
    }

    // A sign-in while the keyring is locked waits for the desktop's dialog, and says so; with
    // the dialog dismissed the session lasts for the run.
    void aSignInWhileLockedWaitsForTheKeyring()
    {
        QCOMPARE(keyring(u"lock"_s), u"locked"_s);
        Host host;
        host.initializeApp();
        awaitTask(host.identity->restore());
        QList<Identity::KeyringState> seen;
        connect(host.identity.get(), &Identity::keyringStateChanged, this,
                [&] { seen << host.identity->keyringState(); });
        awaitTask(host.identity->signInWithGoogleCredential(
            googleIdToken(u"g-keyring-2"_s, u"lee@example.com"_s, u"Lee"_s), QString()));
        QVERIFY(host.identity->currentUser().has_value());
        QCOMPARE(seen,
                 (QList<Identity::KeyringState>{Identity::KeyringState::waiting, Identity::KeyringState::locked}));

        // Unlocking now changes nothing: the new session stays.
        const QString uid = host.identity->currentUser()->uid;
        QCOMPARE(keyring(u"unlock"_s), u"open"_s);
        QTest::qWait(500);
        QCOMPARE(host.identity->currentUser()->uid, uid);
    }
};

QTEST_GUILESS_MAIN(FirebaseAuthKeyringTest)
#include "firebase_auth_keyring_test.moc"
