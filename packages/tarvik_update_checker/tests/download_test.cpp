// Installer download, signature check and hand-over, against the stand-in storage on loopback.
#include "fixture.h"
#include "temp_dir/private_temp_dir.h"
#include "support/small_filesystem.h"
#include "support/test_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using A = UpdateServiceTestAccess;

namespace {
// Runs once during static initialisation, before QTEST_MAIN starts any test.
const QString kNamespace = enterPrivateMountNamespace();
// The storage key of the installer that the fixture's releases point at; tests reshape that
// transfer, count its requests and replace its bytes through this key.
const QString kObject = QStringLiteral("releases/vantorel/vantorel.deb");

// The bytes depend only on their index, so two calls with the same size give identical content;
// the default size is 100 KiB.
QByteArray installerBytes(int size = 100 * 1024)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) % 251);
    return bytes;
}
}  // namespace

// Each slot builds its own UpdateFixture. The exits and progress lists collect what the service
// reports through the hooks that prepare installs.
class DownloadTest : public QObject {
    Q_OBJECT

    QList<int> exits;
    // Every value published on downloadProgress, recorded in order by the listener that prepare
    // adds.
    QList<std::optional<double>> progress;
    int progressListener = 0;

    // A fixture whose service has found `release` in the stable manifest.
    void prepare(UpdateFixture &f, const QJsonObject &release)
    {
        f.putStable(release);
        f.initAndWait();
        // A newer release must have been found, or performUpdate would have nothing to download.
        QCOMPARE(f.service().status.value(), UpdateStatus::windowsUpdate);
        // Replaces the real exit with a recorder, so the test process keeps running and can check
        // the exit code.
        f.service().updaterOptions().exit = [this](int code) { exits << code; };
        // A short delay keeps the tests fast; successHandsOverAndExits raises it to see that the
        // exit comes after the hand-over.
        f.service().updaterOptions().exitDelay = std::chrono::milliseconds(10);
        progress.clear();
        progressListener =
            f.service().downloadProgress.addListener([this](const std::optional<double> &p) { progress << p; });
    }
    static QStringList opened() { return TestDesktop::instance().opened(); }
    QString target(UpdateFixture &f) const
    {
        return QDir(f.service().updaterOptions().tempDir).filePath("vantorel.deb");
    }
    // Removes the listener that prepare added, so no later progress is recorded into this object's
    // list.
    void finish(UpdateFixture &f) { f.service().downloadProgress.removeListener(progressListener); }

private slots:
    // Creates the desktop singleton before the first slot runs.
    void initTestCase() { TestDesktop::instance(); }
    void init()
    {
        // The desktop has a program for the installer, which records what it is given.
        TestDesktop::instance().install(TestDesktop::Handlers::recording);
        // Drops the records of earlier slots, so opened() and refused() describe only the current
        // slot.
        TestDesktop::instance().clearRecords();
        exits.clear();
    }

    void withoutReleaseInformation()
    {
        UpdateFixture f;
        // A seeded error shows that performUpdate replaces any earlier message.
        f.service().errorMessage.set("old");
        // No check has run, so no release is loaded to act on.
        awaitTask(f.service().performUpdate());
        QCOMPARE(f.service().errorMessage.value(),
                 std::optional<QString>("No release information is loaded yet — please try again in a moment."));
        QVERIFY(!f.service().downloadProgress.value());

        f.service().status.set(UpdateStatus::webRefresh);
        awaitTask(f.service().performUpdate());
        QVERIFY(!f.service().errorMessage.value());  // only cleared, even before any check
    }

    void upToDateOnlyClearsTheError()
    {
        UpdateFixture f;
        // Build 13 of 1.0.5 does not count as newer, while build 14 in the other tests does, so
        // the status stays upToDate and nothing is opened.
        f.putStable(manifest("1.0.5", 13));
        f.initAndWait();
        f.service().errorMessage.set("old");
        awaitTask(f.service().performUpdate());
        QVERIFY(!f.service().errorMessage.value());
        QVERIFY(opened().isEmpty());
    }

    void noInstallerAddress()
    {
        UpdateFixture f;
        // A newer build whose manifest, unlike f.release, carries no installer address.
        f.putStable(manifest("1.0.5", 14));
        f.initAndWait();
        awaitTask(f.service().performUpdate());
        QCOMPARE(f.service().errorMessage.value(),
                 std::optional<QString>("This release has no Windows installer URL set."));
    }

    // Progress reaches the observers; the verified file is opened and the program ends with 0.
    void successHandsOverAndExits()
    {
        UpdateFixture f;
        // 512 KiB, large enough for several progress reports.
        const QByteArray bytes = installerBytes(512 * 1024);
        prepare(f, f.release("1.0.5", 14, bytes));
        // A full second between hand-over and exit, so the opened file can be observed before exit
        // is called.
        f.service().updaterOptions().exitDelay = std::chrono::milliseconds(1000);
        // An installer left by an earlier attempt is replaced.
        QDir().mkpath(f.service().updaterOptions().tempDir);
        QFile old(target(f));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old installer");
        old.close();

        // Taken inside the exit hook. It is expected to be exactly 1.0, while the last recorded
        // value is empty, so progress is cleared only after the hook has run.
        std::optional<double> progressAtExit;
        f.service().updaterOptions().exit = [&](int code) {
            exits << code;
            progressAtExit = f.service().downloadProgress.value();
        };
        bool done = false;
        // The wrapper sets done, which lets the test poll for completion while the event loop
        // drives the download.
        auto run = [&]() -> QCoro::Task<> {
            co_await f.service().performUpdate();
            done = true;
        };
        // Started but not awaited; the QTRY_ macros below spin the event loop that moves it
        // forward.
        auto task = run();
        QTRY_COMPARE(opened(), QStringList{target(f)});
        QVERIFY(exits.isEmpty());  // a second later, not at once
        QTRY_VERIFY(done);
        QCOMPARE(exits, QList<int>{0});
        QCOMPARE(progressAtExit, std::optional<double>(1.0));

        QFile file(target(f));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QVERIFY(!f.service().errorMessage.value());
        QCOMPARE(progress.first(), std::optional<double>(0.0));
        QVERIFY(progress.size() > 3);
        // Skips the first value, which is 0.0, and the last, which is empty; every value in
        // between is non-decreasing and at most 1.0.
        for (int i = 1; i + 1 < progress.size(); ++i) {
            QVERIFY(progress[i].has_value());
            QVERIFY(*progress[i] >= *progress[i - 1] && *progress[i] <= 1.0);
        }
        QCOMPARE(progress.last(), std::optional<double>());
        finish(f);
    }

    void noContentLengthReportsNoFraction()
    {
        UpdateFixture f;
        const QByteArray bytes = installerBytes();
        const QJsonObject release = f.release("1.0.5", 14, bytes);
        StorageServer::Behaviour noLength;
        // Without a Content-Length no fraction can be computed, so progress stays at 0.0 until the
        // download ends.
        noLength.omitLength = true;
        f.storage.setBehaviour(kObject, noLength);
        prepare(f, release);
        awaitTask(f.service().performUpdate());
        QCOMPARE(exits, QList<int>{0});
        QCOMPARE(progress, (QList<std::optional<double>>{0.0, std::nullopt}));  // 0 until the end
        finish(f);
    }

    // Failures of the transfer: no file stays, the error is shown, a retry starts from 0.
    void brokenTransfers_data()
    {
        // kind 0 cuts the body at half, 1 stalls at half, 2 lowers maxBytes to 1000, 3 answers
        // 404, and 4 redirects to a plain-http address.
        QTest::addColumn<int>("kind");
        QTest::newRow("cut off") << 0;
        QTest::newRow("silent (inactivity time-out)") << 1;
        QTest::newRow("larger than the limit") << 2;
        QTest::newRow("status 404") << 3;
        QTest::newRow("redirect to plain http") << 4;
    }
    void brokenTransfers()
    {
        QFETCH(int, kind);
        UpdateFixture f;
        const QByteArray bytes = installerBytes();
        const QJsonObject release = f.release("1.0.5", 14, bytes);
        StorageServer::Behaviour b;
        if (kind == 0)
            b.breakAfter = bytes.size() / 2;
        if (kind == 1)
            b.stallAfter = bytes.size() / 2;
        if (kind == 3)
            b.status = 404;
        if (kind == 4) {
            b.status = 302;
            b.location = "http://example.invalid/setup.exe";
        }
        f.storage.setBehaviour(kObject, b);
        prepare(f, release);
        // With only 200 ms of inactivity allowed, the stalled transfer fails quickly.
        f.service().updaterOptions().inactivityTimeout = std::chrono::milliseconds(200);
        if (kind == 2)
            f.service().updaterOptions().maxBytes = 1000;

        awaitTask(f.service().performUpdate());
        const QString error = f.service().errorMessage.value().value_or(QString());
        QVERIFY2(error.startsWith("Update failed: "), qPrintable(error));
        QVERIFY(!f.service().downloadProgress.value());
        QVERIFY(!QFileInfo::exists(target(f)));
        // Neither the target nor any partial file may remain in the folder.
        QCOMPARE(QDir(f.service().updaterOptions().tempDir).entryList(QDir::Files), QStringList());
        QVERIFY(opened().isEmpty());
        QVERIFY(exits.isEmpty());
        // The status stays windowsUpdate, so the same button can retry.
        QCOMPARE(f.service().status.value(), UpdateStatus::windowsUpdate);

        // Retry, with the transfer mended.
        f.service().updaterOptions().maxBytes = qint64(1) << 30;
        // An empty Behaviour serves the object normally.
        f.storage.setBehaviour(kObject, {});
        progress.clear();
        awaitTask(f.service().performUpdate());
        QVERIFY(!f.service().errorMessage.value());
        // The retry starts progress again at 0.0, not where the failure stopped.
        QCOMPARE(progress.first(), std::optional<double>(0.0));
        QCOMPARE(opened().size(), 1);
        finish(f);
    }

    // An installer without a valid signature by a trusted key is deleted and never opened.
    void untrustedInstallers_data()
    {
        // Each row breaks one link between the installer, its signature and the configured keys,
        // and expects that row's exact message.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("unsigned") << 0 << "Update failed: Exception: The installer is not signed";
        QTest::newRow("signed by another key")
            << 1 << "Update failed: Exception: The installer's signature is not trusted";
        QTest::newRow("signature over another version")
            << 2 << "Update failed: Exception: The installer's signature is not trusted";
        QTest::newRow("signature over another build")
            << 3 << "Update failed: Exception: The installer's signature is not trusted";
        QTest::newRow("tampered byte") << 4 << "Update failed: Exception: The installer's signature is not trusted";
        QTest::newRow("signer's key not configured")
            << 5 << "Update failed: Exception: The installer's signature is not trusted";
        QTest::newRow("no key configured")
            << 6 << "Update failed: Exception: The installer cannot be verified: no trusted signing key is configured";
        QTest::newRow("malformed signature") << 7 << "Update failed: Exception: The installer's signature is malformed";
        QTest::newRow("signed for another app")
            << 8 << "Update failed: Exception: The installer's signature is not trusted";
    }
    void untrustedInstallers()
    {
        QFETCH(int, kind);
        QFETCH(QString, error);
        UpdateFixture f;
        QByteArray bytes = installerBytes();
        QJsonObject release = f.release("1.0.5", 14, bytes);
        QByteArray otherPriv, otherPub;
        // A second key pair: row 1 signs with its private half and row 5 trusts only its public
        // half, so in both rows the signer is not trusted.
        installer_signature::generateEd25519(&otherPriv, &otherPub);
        // Hex SHA-256 of the installer, signed together with the app id, version and build.
        const QByteArray sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        switch (kind) {
        case 0:
            release.remove("windowsInstallerSignature");
            break;
        case 1:
            release["windowsInstallerSignature"] =
                QString::fromLatin1(installer_signature::signEd25519(
                                        otherPriv, installer_signature::statement("vantorel", "1.0.5", 14, sha))
                                        .toBase64());
            break;
        // Rows 2 and 3 sign the right bytes but name a different version or build than the
        // release.
        case 2:
            release["windowsInstallerSignature"] = f.sign("1.0.4", 14, bytes);
            break;
        case 3:
            release["windowsInstallerSignature"] = f.sign("1.0.5", 13, bytes);
            break;
        case 4:
            // Flips one bit of the stored object after the release was signed over the original
            // bytes, so the hash no longer matches.
            bytes[bytes.size() / 3] = char(bytes[bytes.size() / 3] ^ 1);
            f.storage.putObject(kObject, bytes);
            break;
        case 5:
            // Only the other key is trusted, while the release stays signed by the fixture's key.
            f.setBuildSettings({QString::fromLatin1(otherPub.toBase64())});
            break;
        case 6:
            // With no keys configured at all, a message of its own is given.
            f.setBuildSettings({});
            break;
        case 7:
            release["windowsInstallerSignature"] = "not base64!";
            break;
        case 8:
            // Signed with the trusted key, but for a different app id.
            release["windowsInstallerSignature"] = f.sign("1.0.5", 14, bytes, "other");
            break;
        }
        prepare(f, release);
        awaitTask(f.service().performUpdate());
        QCOMPARE(f.service().errorMessage.value().value_or(QString()), error);
        QVERIFY(!QFileInfo::exists(target(f)));
        QVERIFY(opened().isEmpty());
        QVERIFY(exits.isEmpty());
        QVERIFY(!f.service().downloadProgress.value());
        finish(f);
    }

    void keysFromBuildSettings()
    {
        UpdateFixture f;
        // Entries that do not yield a key are dropped, leaving only the fixture's key.
        f.setBuildSettings({"short", QString::fromLatin1(f.publicKey.toBase64()), "!!"});
        QCOMPARE(installer_signature::configuredPublicKeys(), QList<QByteArray>{f.publicKey});
    }

    // With no program for the installer, or one that fails, the failure is shown and the program
    // keeps running; the verified file stays for the next attempt.
    void handOverFails_data() { TestDesktop::addFailureRows(); }
    void handOverFails()
    {
        QFETCH(int, handlers);
        UpdateFixture f;
        prepare(f, f.release("1.0.5", 14, installerBytes()));
        // Replaces the recording handler installed by init with this row's failing or absent
        // handler.
        TestDesktop::instance().install(TestDesktop::Handlers(handlers));
        awaitTask(f.service().performUpdate());
        QCOMPARE(f.service().errorMessage.value().value_or(QString()),
                 "Update failed: Exception: Could not open the installer (error): there are some errors when open "
                     + target(f) + ". On Android, allow \"Install unknown apps\" for this app and retry.");
        QVERIFY(QFileInfo::exists(target(f)));  // complete and verified: kept until the next attempt
        // Only the failing handler records a refusal; with no handler, nothing is recorded.
        QCOMPARE(TestDesktop::instance().refused(),
                 handlers == int(TestDesktop::Handlers::failing) ? QStringList{target(f)} : QStringList());
        // Waits well past the 10 ms exit delay to show that no exit follows a failed hand-over.
        QTest::qWait(100);
        QVERIFY(exits.isEmpty());
        QCOMPARE(f.service().status.value(), UpdateStatus::windowsUpdate);
        QVERIFY(!f.service().downloadProgress.value());
        finish(f);
    }

    void secondUpdateWhileDownloading()
    {
        UpdateFixture f;
        const QJsonObject release = f.release("1.0.5", 14, installerBytes());
        StorageServer::Behaviour slow;
        // The 300 ms delay keeps the first download running while the second call is made.
        slow.delayMs = 300;
        f.storage.setBehaviour(kObject, slow);
        prepare(f, release);
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await f.service().performUpdate();
            done = true;
        };
        auto first = run();
        // The second call finds a download in progress and returns without starting one.
        awaitTask(f.service().performUpdate());  // returns at once, starts nothing
        QVERIFY(!done);
        QTRY_VERIFY(done);
        // A single request to the object shows that the second call started no transfer.
        QCOMPARE(f.storage.requestCount(kObject), 1);
        QCOMPARE(opened().size(), 1);
        QCOMPARE(exits, QList<int>{0});
        finish(f);
    }

    void installerFileName_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("name");
        // Without a usable setting, a Debian package: what this platform's desktops install.
        QTest::newRow("absent") << QString() << "vantorel.deb";
        QTest::newRow("set") << "-setup.exe"
                             << "vantorel-setup.exe";
        QTest::newRow("a path is refused") << "/../../x"
                                           << "vantorel.deb";
        QTest::newRow("a Windows path is refused") << "\\..\\x"
                                                   << "vantorel.deb";
    }
    void installerFileName()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, name);
        // Build settings are replaced for each row, giving only updateInstallerSuffix.
        BuildSettings::setInstance(QJsonObject{{"updateInstallerSuffix", suffix}});
        UpdateConfig config;
        config.appId = "vantorel";
        // The app id plus the suffix; in these rows the default is used when the suffix is empty
        // or holds a slash or backslash.
        QCOMPARE(A::installerFileName(config), name);
    }

    // An installer announced larger than the limit (3 GiB against the program's 2 GiB) is refused
    // on its head, while the host has sent next to nothing of the body it would drip out.
    void announcedSizeAboveTheLimit()
    {
        UpdateFixture f;
        const QJsonObject release = f.release("1.0.5", 14, installerBytes());
        StorageServer::Behaviour huge;
        // 3 GiB announced, sent 1 KiB every 200 ms: 3,145,728 chunks at 0.2 s each is about 7.3
        // days, so the test ends only because the head is refused.
        huge.generatedBytes = qint64(3) << 30;
        huge.chunkBytes = 1024;
        huge.chunkIntervalMs = 200;
        f.storage.setBehaviour(kObject, huge);
        prepare(f, release);
        // The default limit is 2 GiB, that is 2147483648 bytes, as in the expected message.
        QCOMPARE(f.service().updaterOptions().maxBytes, qint64(2) << 30);

        awaitTask(f.service().performUpdate());
        QCOMPARE(f.service().errorMessage.value(),
                 std::optional<QString>("Update failed: HttpError: Reply larger than 2147483648 bytes "
                                        "(3221225472 bytes announced)"));
        // Any progress published before the refusal is at most 0.0.
        for (const std::optional<double> &p : std::as_const(progress))
            QVERIFY(!p || *p == 0.0);
        QVERIFY(!f.service().downloadProgress.value());
        QCOMPARE(QDir(f.service().updaterOptions().tempDir).entryList(QDir::Files), QStringList());
        QVERIFY(opened().isEmpty());
        finish(f);
    }

    // The temporary folder on a file system that fills up part-way through the installer: the
    // download fails with the file system's reason and leaves no file.
    void fullFileSystem()
    {
        // A 64 KiB file system, an eighth of the 512 KiB installer, so writing runs out part-way.
        SmallFilesystem fs(64 * 1024);
        // Skipped where such a file system cannot be mounted.
        if (!fs.isMounted())
            QSKIP(qPrintable("no small file system to fill: " + fs.error()));
        UpdateFixture f;
        prepare(f, f.release("1.0.5", 14, installerBytes(512 * 1024)));
        // Set after prepare, so the download writes into the small file system.
        f.service().updaterOptions().tempDir = fs.path();

        awaitTask(f.service().performUpdate());
        const QString error = f.service().errorMessage.value().value_or(QString());
        QVERIFY2(error.startsWith("Update failed: HttpError: cannot write " + target(f)), qPrintable(error));
        QVERIFY2(error.endsWith("No space left on device"), qPrintable(error));
        QVERIFY(!f.service().downloadProgress.value());
        QCOMPARE(QDir(fs.path()).entryList(QDir::Files), QStringList());
        QVERIFY(opened().isEmpty());
        QVERIFY(exits.isEmpty());
        finish(f);
    }

    void privateFolder()
    {
        QTemporaryDir home;
        // Saved to put back at the end; privateTempDir is expected to place its folder under
        // XDG_CACHE_HOME.
        const QByteArray saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path()));
        const QString dir = privateTempDir();
        QVERIFY(dir.startsWith(home.path() + "/"));
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(dir).constData(), &st), 0);
        // Only the owner may read, write or enter the folder.
        QCOMPARE(int(st.st_mode & 0777), 0700);

        ::chmod(QFile::encodeName(dir).constData(), 0755);  // loosened by someone: made private again
        // The same path comes back, and its permissions are set back to 0700.
        QCOMPARE(privateTempDir(), dir);
        QCOMPARE(::lstat(QFile::encodeName(dir).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);

        QVERIFY(QDir(dir).removeRecursively());
        // A symbolic link to home at the folder's path makes privateTempDir throw rather than
        // follow it.
        QVERIFY(QFile::link(home.path(), dir));  // a link in its place is refused
        QVERIFY_THROWS_EXCEPTION(Exception, privateTempDir());
        qputenv("XDG_CACHE_HOME", saved);
    }
};

// Generates main, which runs every private slot in order, with the rows of its _data function.
QTEST_MAIN(DownloadTest)
#include "download_test.moc"
