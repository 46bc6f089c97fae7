// Update service decisions against the stand-in storage on loopback.
#include "fixture.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using A = UpdateServiceTestAccess;

// Each slot builds its own UpdateFixture and drives the service through it. The checks read the
// service's observable values, the loopback storage's per-object request counts and, through the
// access alias A, internals such as the last manifest read and the stored configuration.
class ServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the running "version+build" string, whether test builds are switched on
    // before init, the stable and test manifests, and the expected status, forced flag and
    // test-build flag. The third argument of manifest acts as a minimum build: "below minimum"
    // runs build 13 against a minimum of 14 and is forced, while "at minimum" runs 13 against 13
    // and is not.
    void decisions_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("testBuilds");
        QTest::addColumn<QJsonObject>("stable");  // empty = missing
        QTest::addColumn<QJsonObject>("test");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("isTestBuild");
        // Status is carried as an int so the column has a plain metatype; decisions casts the
        // service value back to int before comparing.
        const int up = int(UpdateStatus::upToDate), win = int(UpdateStatus::windowsUpdate);
        const QJsonObject none;
        QTest::newRow("current") << "1.0.5+13" << false << manifest("1.0.5", 13) << none << up << false << false;
        // Same version with manifest build 14 against running 13 offers an update without forcing
        // it.
        QTest::newRow("newer build") << "1.0.5+13" << false << manifest("1.0.5", 14) << none << win << false << false;
        QTest::newRow("below minimum") << "1.0.5+13" << false << manifest("1.0.5", 14, 14) << none << win << true
                                       << false;
        QTest::newRow("at minimum") << "1.0.5+13" << false << manifest("1.0.5", 14, 13) << none << win << false
                                    << false;
        // Version 1.0.6 beats 1.0.5 although its build 1 is below the running 13; the minimum of
        // 10 does not exceed 13, so the update is not forced.
        QTest::newRow("newer version, min 10")
            << "1.0.5+13" << false << manifest("1.0.6", 1, 10) << none << win << false << false;
        // Running build 15 is ahead of the manifest's 14 at the same version, so the service
        // reports up to date and marks the build as a test build.
        QTest::newRow("running a test build")
            << "1.0.5+15" << false << manifest("1.0.5", 14) << none << up << false << true;
        // A newer running version is up to date but is not counted as a test build, unlike the
        // same-version build ahead in the previous row.
        QTest::newRow("running a newer version")
            << "1.0.6+1" << false << manifest("1.0.5", 14) << none << up << false << false;
        // The test manifest's build 15 beats stable's 14 only when the flag is on; the next row
        // has the same manifests with the flag off and stays up to date.
        QTest::newRow("test manifest chosen")
            << "1.0.5+14" << true << manifest("1.0.5", 14) << manifest("1.0.5", 15) << win << false << false;
        QTest::newRow("test manifest ignored when off")
            << "1.0.5+14" << false << manifest("1.0.5", 14) << manifest("1.0.5", 15) << up << false << false;
        // With no stable manifest at all, the row expects the test manifest's update and also
        // expects isTestBuild to be true.
        QTest::newRow("only test manifest")
            << "1.0.5+14" << true << none << manifest("1.0.5", 15) << win << false << true;
        // Both manifests have build 14, and only the test one carries minimum 14; the expected
        // result is not forced, so the stable manifest wins the tie.
        QTest::newRow("tie picks stable")
            << "1.0.5+13" << true << manifest("1.0.5", 14) << manifest("1.0.5", 14, 14) << win << false << false;
        // The version field is empty and androidVersion is 2.0.0; the row still expects an update
        // against 1.0.5+13, even though windowsBuildNumber is only 1.
        QTest::newRow("androidVersion") << "1.0.5+13" << false
                                        << QJsonObject{{"version", ""},
                                                       {"androidVersion", "2.0.0"},
                                                       {"windowsBuildNumber", 1}}
                                        << none << win << false << false;
    }
    // The version source and the stored flag are both set before initAndWait, so the first check
    // already uses them. Absent manifests are left out of storage instead of being uploaded empty.
    void decisions()
    {
        QFETCH(QString, running);
        QFETCH(bool, testBuilds);
        QFETCH(QJsonObject, stable);
        QFETCH(QJsonObject, test);
        QFETCH(int, status);
        QFETCH(bool, forced);
        QFETCH(bool, isTestBuild);
        UpdateFixture f;
        f.service().setVersionSource([running] { return runningVersion(running); });
        SettingsStore::instance().setBool(UpdateService::kTestBuildsKey, testBuilds);
        if (!stable.isEmpty())
            f.putStable(stable);
        if (!test.isEmpty())
            f.putTest(test);
        f.initAndWait();
        QCOMPARE(f.service().testBuildsEnabled.value(), testBuilds);
        QCOMPARE(int(f.service().status.value()), status);
        QCOMPARE(f.service().forceUpdate.value(), forced);
        QCOMPARE(f.service().isTestBuild.value(), isTestBuild);
        // The test manifest is requested exactly once when the flag is on, and never when it is
        // off.
        QCOMPARE(f.storage.requestCount(UpdateFixture::kTest), testBuilds ? 1 : 0);
        // Reading through the Qt property system checks that the status and forceUpdate properties
        // mirror the observable values.
        QCOMPARE(f.service().property("status").toInt(), status);
        QCOMPARE(f.service().property("forceUpdate").toBool(), forced);
    }

    // Unreadable manifests count as missing; with both missing the last results stand.
    void unreadableCountsAsMissing_data()
    {
        // An empty body means the object is removed from storage, so the httpStatus column only
        // applies to rows that have a body.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("httpStatus");
        QTest::newRow("missing") << QByteArray() << 404;
        QTest::newRow("server error") << QByteArray(R"({"version":"9.0.0"})") << 500;
        QTest::newRow("not JSON") << QByteArray("version 9") << 200;
        QTest::newRow("array") << QByteArray(R"([{"version":"9.0.0"}])") << 200;
        // windowsBuildNumber is given as a string rather than a number.
        QTest::newRow("wrong type") << QByteArray(R"({"version":"9.0.0","windowsBuildNumber":"14"})") << 200;
        QTest::newRow("string version number") << QByteArray(R"({"version":9})") << 200;
    }
    // The first init reads a forced manifest, so there is a result to keep. Then the stable object
    // is made unreadable and one more check runs. A count of 2 proves the bad object was really
    // fetched, and the unchanged status, force flag and latest manifest prove it was treated as
    // missing.
    void unreadableCountsAsMissing()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, httpStatus);
        UpdateFixture f;
        f.putStable(manifest("1.0.5", 14, 14));
        f.initAndWait();
        QCOMPARE(f.service().status.value(), UpdateStatus::windowsUpdate);
        QVERIFY(f.service().forceUpdate.value());

        StorageServer::Behaviour b;
        b.status = httpStatus;
        if (body.isEmpty())
            f.storage.removeObject(UpdateFixture::kStable);
        else
            f.storage.putObject(UpdateFixture::kStable, body, b);
        // awaitTask runs the check coroutine to completion before the assertions.
        awaitTask(A::check(f.service()));
        QCOMPARE(f.storage.requestCount(UpdateFixture::kStable), 2);
        QCOMPARE(f.service().status.value(), UpdateStatus::windowsUpdate);
        QVERIFY(f.service().forceUpdate.value());
        QVERIFY(A::latest(f.service()).has_value());
    }

    // Without init there is no configuration, so check requests nothing and the status keeps its
    // initial upToDate.
    void noConfigurationChecksNothing()
    {
        UpdateFixture f;
        f.putStable(manifest("1.0.5", 14));
        awaitTask(A::check(f.service()));
        QCOMPARE(f.storage.requestCount(UpdateFixture::kStable), 0);
        QCOMPARE(f.service().status.value(), UpdateStatus::upToDate);
    }

    // The version source throws, yet the manifest is still fetched once. The service sets no
    // status and keeps no manifest, even though the manifest would force an update.
    void unreadableRunningVersionChangesNothing()
    {
        UpdateFixture f;
        f.service().setVersionSource([]() -> VersionInfo { throw StateError("no version block"); });
        f.putStable(manifest("1.0.5", 14, 14));
        f.initAndWait();
        QCOMPARE(f.storage.requestCount(UpdateFixture::kStable), 1);
        QCOMPARE(f.service().status.value(), UpdateStatus::upToDate);
        QVERIFY(!A::latest(f.service()).has_value());
    }

    // A null source falls back to VersionInfo::current(), whose productVersion has the form
    // "version+build". A string without "+build", or with a space after the plus as in "1.0.5+
    // 13", yields build 0.
    void runningIdentityFromVersionBlock()
    {
        UpdateFixture f;
        f.service().setVersionSource(nullptr);  // the linked version block of this build
        const VersionInfo block = VersionInfo::current();
        const auto local = A::localIdentity(f.service());
        QCOMPARE(local.version + "+" + QString::number(local.buildNumber), block.productVersion);
        f.service().setVersionSource([] { return runningVersion("1.0.5"); });
        QCOMPARE(A::localIdentity(f.service()).buildNumber, 0);
        f.service().setVersionSource([] { return runningVersion("1.0.5+ 13"); });
        QCOMPARE(A::localIdentity(f.service()).buildNumber, 0);
    }

    // A second init with a different appId is ignored. It sends no new request, and the stored
    // configuration keeps the first appId.
    void initOnlyOnce()
    {
        UpdateFixture f;
        f.putStable(manifest("1.0.5", 14));
        f.initAndWait();
        QVERIFY(f.service().isScheduled());
        UpdateConfig other = UpdateConfig::forThisProgram();
        other.appId = "other";
        awaitTask(f.service().init(other));
        QCOMPARE(f.storage.requestCount(UpdateFixture::kStable), 1);
        QCOMPARE(A::config(f.service())->appId, QString("vantorel"));
    }

    // The flag: loaded at init, written and checked on every change.
    void testBuildsFlag()
    {
        UpdateFixture f;
        f.putStable(manifest("1.0.5", 13));
        f.putTest(manifest("1.0.5", 20));
        SettingsStore::instance().setBool(UpdateService::kTestBuildsKey, true);
        QList<bool> told;
        const int id = f.service().testBuildsEnabled.addListener([&](const bool &v) { told << v; });
        f.initAndWait();
        QCOMPARE(told, QList<bool>{true});  // the stored value is a change from false
        QCOMPARE(f.service().status.value(), UpdateStatus::windowsUpdate);

        awaitTask(f.service().setTestBuildsEnabled(false));
        QCOMPARE(told, (QList<bool>{true, false}));
        QCOMPARE(SettingsStore::instance().getBool(UpdateService::kTestBuildsKey), std::optional<bool>(false));
        QCOMPARE(f.service().status.value(), UpdateStatus::upToDate);  // stable alone
        QCOMPARE(f.storage.requestCount(UpdateFixture::kStable), 2);
        QCOMPARE(f.storage.requestCount(UpdateFixture::kTest), 1);

        // The same value again tells no one but still writes and checks.
        awaitTask(f.service().setTestBuildsEnabled(false));
        QCOMPARE(told.size(), 2);
        QCOMPARE(f.storage.requestCount(UpdateFixture::kStable), 3);

        awaitTask(f.service().setTestBuildsEnabled(true));
        // Switching back on fetches the test manifest again, and its build 20 beats stable's 13.
        QCOMPARE(f.storage.requestCount(UpdateFixture::kTest), 2);
        QCOMPARE(f.service().status.value(), UpdateStatus::windowsUpdate);
        f.service().testBuildsEnabled.removeListener(id);
    }

    // The settings path lies under a regular file, so the store can be neither read nor written.
    // The flag therefore starts false. Setting it still changes the in-memory value and runs a
    // check that fetches the test manifest.
    void flagWithUnreadableStore()
    {
        UpdateFixture f;
        // The settings file would be inside a plain file: it can be neither read nor written.
        QFile plain(f.dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        SettingsStore::setInstancePath(f.dir.filePath("plain/settings.json"));
        f.putStable(manifest("1.0.5", 14));
        f.initAndWait();
        QVERIFY(!f.service().testBuildsEnabled.value());
        awaitTask(f.service().setTestBuildsEnabled(true));  // the write fails, the check still runs
        QVERIFY(f.service().testBuildsEnabled.value());
        QCOMPARE(f.storage.requestCount(UpdateFixture::kTest), 1);
    }

    // A slow check started before the user opts out can never install its result afterwards.
    void staleCheckDoesNotOverwrite()
    {
        UpdateFixture f;
        f.service().setVersionSource([] { return runningVersion("1.0.5+14"); });
        f.putStable(manifest("1.0.5", 14));
        StorageServer::Behaviour slow;
        slow.delayMs = 400;
        f.putTest(manifest("1.0.5", 15, 15), slow);
        SettingsStore::instance().setBool(UpdateService::kTestBuildsKey, true);

        bool firstDone = false;
        auto first = [&]() -> QCoro::Task<> {
            co_await f.service().init(UpdateConfig::forThisProgram());
            firstDone = true;
        };
        auto running = first();
        QTRY_COMPARE(f.storage.requestCount(UpdateFixture::kTest), 1);  // the first check waits for it
        QVERIFY(!firstDone);
        awaitTask(f.service().setTestBuildsEnabled(false));
        QCOMPARE(f.service().status.value(), UpdateStatus::upToDate);
        QVERIFY(!firstDone);
        QTRY_VERIFY(firstDone);  // the slow check has now read the test manifest
        // Still one test request: the opt-out check did not fetch the test manifest.
        QCOMPARE(f.storage.requestCount(UpdateFixture::kTest), 1);
        QCOMPARE(f.service().status.value(), UpdateStatus::upToDate);
        QVERIFY(!f.service().forceUpdate.value());
        QCOMPARE(A::latest(f.service())->windowsBuildNumber, 14);
    }

    // A newer check that reads no manifest (it stalls until its time limit) neither changes nor
    // throws away what an older one read, whichever ends first.
    void newerCheckThatReadsNothingDiscardsNothing_data()
    {
        QTest::addColumn<int>("olderDelayMs");
        QTest::addColumn<int>("newerTimeoutMs");
        QTest::newRow("the newer times out first") << 900 << 150;
        QTest::newRow("the older reads first") << 200 << 1500;
    }
    // The older check starts under a 10 s limit, and only then are the stall behaviour and the
    // shorter limit set for the newer check. In the first row the older read takes 900 ms against
    // the newer check's 150 ms limit and still succeeds, so changing the limit does not cut short
    // a request already under way.
    void newerCheckThatReadsNothingDiscardsNothing()
    {
        QFETCH(int, olderDelayMs);
        QFETCH(int, newerTimeoutMs);
        UpdateFixture f;
        f.service().setVersionSource([] { return runningVersion("1.0.5+14"); });
        f.service().setManifestTimeout(std::chrono::milliseconds(10'000));
        StorageServer::Behaviour slow;
        slow.delayMs = olderDelayMs;
        f.putStable(manifest("1.0.5", 15), slow);

        bool olderDone = false;
        auto older = [&]() -> QCoro::Task<> {
            co_await f.service().init(UpdateConfig::forThisProgram());
            olderDone = true;
        };
        auto runningOlder = older();
        QTRY_COMPARE(f.storage.requestCount(UpdateFixture::kStable), 1);
        QVERIFY(!olderDone);

        // The next request of the manifest stalls after its headers.
        StorageServer::Behaviour stalled;
        stalled.stallAfter = 5;
        f.storage.setBehaviour(UpdateFixture::kStable, stalled);
        f.service().setManifestTimeout(std::chrono::milliseconds(newerTimeoutMs));
        bool newerDone = false;
        auto newer = [&]() -> QCoro::Task<> {
            co_await f.service().setTestBuildsEnabled(false);  // runs a check of its own
            newerDone = true;
        };
        auto runningNewer = newer();
        QTRY_COMPARE(f.storage.requestCount(UpdateFixture::kStable), 2);
        // Whichever check ends first, the final state is the older check's build-15 update.
        QTRY_VERIFY(olderDone && newerDone);
        QCOMPARE(f.service().status.value(), UpdateStatus::windowsUpdate);
        QCOMPARE(A::latest(f.service())->windowsBuildNumber, 15);
    }

    // Every 4 hours, counted from the end of the first check.
    void schedule()
    {
        // 4 h is 4 × 3600 × 1000 = 14,400,000 ms; the test then shortens the interval to 50 ms.
        QCOMPARE(std::chrono::milliseconds(UpdateService::kCheckInterval).count(), 14400000LL);
        UpdateFixture f;
        StorageServer::Behaviour slow;
        slow.delayMs = 300;
        f.putStable(manifest("1.0.5", 13), slow);
        f.service().setCheckInterval(std::chrono::milliseconds(50));
        bool done = false;
        auto start = [&]() -> QCoro::Task<> {
            co_await f.service().init(UpdateConfig::forThisProgram());
            done = true;
        };
        auto running = start();
        // The first check takes at least 300 ms, so right after the call the next check is not yet
        // scheduled.
        QVERIFY(!f.service().isScheduled());  // not before the first check has ended
        QTRY_VERIFY(done);
        QVERIFY(f.service().isScheduled());
        // The replacement is sent at once, and later scheduled checks pick up build 14.
        f.putStable(manifest("1.0.5", 14));
        QTRY_COMPARE(f.service().status.value(), UpdateStatus::windowsUpdate);
        // At least 3 requests: the init check plus two or more scheduled ones.
        QTRY_VERIFY(f.storage.requestCount(UpdateFixture::kStable) >= 3);
    }

    // The whole manifest request is limited (10 s in the program).
    void manifestTimeout()
    {
        // 10 s is 10,000 ms; the test lowers the limit to 200 ms so the stall exceeds it quickly.
        QCOMPARE(std::chrono::milliseconds(UpdateService::kManifestTimeout).count(), 10000LL);
        UpdateFixture f;
        f.service().setManifestTimeout(std::chrono::milliseconds(200));
        StorageServer::Behaviour stalled;
        stalled.stallAfter = 5;  // headers and a few bytes, then silence
        f.putStable(manifest("1.0.5", 14), stalled);
        // A timed-out check leaves up to date with no manifest, but the next check is still
        // scheduled.
        f.initAndWait();
        QCOMPARE(f.service().status.value(), UpdateStatus::upToDate);
        QVERIFY(!A::latest(f.service()).has_value());
        QVERIFY(f.service().isScheduled());
    }

    // "LOOPBACK" is a marker that redirects replaces with the storage's own object URL. A redirect
    // to plain http on another host is expected to yield no update.
    void redirects_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("status");
        QTest::newRow("loopback to loopback") << "LOOPBACK" << int(UpdateStatus::windowsUpdate);
        QTest::newRow("to plain http elsewhere") << "http://example.invalid/x" << int(UpdateStatus::upToDate);
    }
    void redirects()
    {
        QFETCH(QString, location);
        QFETCH(int, status);
        UpdateFixture f;
        f.storage.putObject("elsewhere/version.json", QJsonDocument(manifest("1.0.5", 14)).toJson());
        StorageServer::Behaviour redirect;
        redirect.status = 302;
        redirect.location =
            location == "LOOPBACK" ? f.storage.objectUrl("elsewhere/version.json").toEncoded() : location.toLatin1();
        f.storage.putObject(UpdateFixture::kStable, {}, redirect);
        f.initAndWait();
        QCOMPARE(int(f.service().status.value()), status);
    }

    // The object redirects to itself. Six requests are counted, the first plus five redirects,
    // after which the service gives up and stays up to date.
    void tooManyRedirects()
    {
        UpdateFixture f;
        StorageServer::Behaviour loop;
        loop.status = 302;
        loop.location = f.storage.objectUrl(UpdateFixture::kStable).toEncoded();
        f.storage.putObject(UpdateFixture::kStable, {}, loop);
        f.initAndWait();
        QCOMPARE(f.storage.requestCount(UpdateFixture::kStable), 6);  // the request and 5 redirects
        QCOMPARE(f.service().status.value(), UpdateStatus::upToDate);
    }
};

// The service tests need an event loop but no GUI, so QCoreApplication suffices.
QTEST_GUILESS_MAIN(ServiceTest)
#include "service_test.moc"
