// Without a secret store (no session bus at all) a sign-in works and lasts for the run only;
// one diagnostic line says so.
#include "support/stderr_capture.h"
#include "tests/auth_host.h"

#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

using namespace auth_host;
using namespace Qt::StringLiterals;

namespace {
}  // namespace

// Each Host stands for one run of the host program, and the two blocks run one after the other, so
// the second sees only what the first could keep.
class FirebaseAuthNoStoreTest : public QObject {
    Q_OBJECT
    Emulator m_emulator;

private slots:
    void initTestCase() { QVERIFY2(m_emulator.start(), qPrintable(m_emulator.error())); }

    void sessionLastsForTheRun()
    {
        // Stderr is captured across both runs, so the diagnostics of both hosts are read together
        // at the end.
        StderrCapture capture;
        QString uid;
        QString token;
        {
            Host host;
            host.initializeApp();
            awaitTask(host.identity->restore());
            QVERIFY(!host.identity->currentUser());
            const IdentityUser user = awaitTask(host.identity->signInWithGoogleCredential(
                googleIdToken(u"g-3003"_s, u"cy@example.com"_s, u"Cy"_s), u"at"_s));
            uid = user.uid;
            token = awaitTask(host.identity->idToken());
            QVERIFY(!token.isEmpty());
            QCOMPARE(host.identity->currentUser()->uid, uid);
        }
        {
            // A second run after the first host is gone: with no store to keep the session in,
            // restore finds no user.
            Host host;
            host.initializeApp();
            awaitTask(host.identity->restore());
            QVERIFY(!host.identity->currentUser());
        }
        const QString diagnostics = capture.text();
        const QStringList lines = diagnostics.split(u'\n').filter(u"[firebase_auth] no secret store available"_s);
        // One line per run of the host.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().endsWith(u"the sign-in lasts for this run only"_s), qPrintable(lines.first()));
        // The ID token must appear in no diagnostic line.
        QVERIFY(!diagnostics.contains(token));
    }
};

QTEST_GUILESS_MAIN(FirebaseAuthNoStoreTest)
#include "firebase_auth_nostore_test.moc"
