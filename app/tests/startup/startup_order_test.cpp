/*
 * Tests the order in which startup::runSteps calls the steps of startup::Steps, using
 * RecordingSteps, an implementation that appends each step's name to a list and can throw from
 * chosen steps. The tests compare that list with kOrder, the full signed-out order. The sign-in
 * handler's entries (loadChannels, loaded, startAlertSync, stopAlertSync, clearChannels) run
 * asynchronously and can fall between steps, so withoutSignInRuns strips them before the order is
 * compared. Tests feed sign-in states through the listener that runSteps hands to
 * subscribeToSignIn. They trigger the first frame through the callback that afterFirstFrame keeps.
 * Failure cases read stderr through StderrCapture and check which steps still ran.
 */
#include "support/stderr_capture.h"
#include "errors/exception.h"
#include "startup.h"
#include "support/await.h"

#include <QCoroTimer>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Suspends only the awaiting coroutine for ms on a single-shot timer. The event loop keeps running
// meanwhile, so the tests can push new sign-in states while a load is still under way.
QCoro::Task<> pause(std::chrono::milliseconds ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Records every step; chosen steps fail, and the sign-in stream is driven by the test.
class RecordingSteps : public startup::Steps {
public:
    // Every recorded step name in call order. It also holds "loaded" when a load finishes and
    // "showStartupError: <message>" when the error screen is shown.
    QStringList calls;
    // Names of steps whose record() throws Exception("<name> failed"). The name is still appended
    // first.
    QSet<QString> failing;
    // Returned by firebaseApps. With a non-empty list, runSteps skips initializeFirebase, which
    // the signed-in test expects.
    QVariantList apps;
    // When true, runSteps does not call storeDarkTheme.
    bool storedTheme = false;
    // Read through currentUser, which is not recorded. When set, a handler run starts without
    // waiting for restore.
    std::optional<IdentityUser> user;      // the provider's current user at start
    std::optional<IdentityUser> restored;  // the stream's first value, given on restore
    // The handler runSteps passes to subscribeToSignIn. Tests call it directly to push sign-in
    // states. It stays empty when subscribeToSignIn itself fails, because record throws before the
    // handler is stored.
    std::function<void(const std::optional<IdentityUser> &)> listener;
    // Kept until the test calls it, which the tests treat as the first frame being drawn.
    // startTray comes from this callback.
    std::function<void()> firstFrame;
    // Zero makes loadChannels finish without suspending.
    std::chrono::milliseconds loadTime{0};

    // Appends before throwing, so a failed step still shows in calls. The expected lists rely on
    // this: they include the failing step itself.
    void record(const QString &name)
    {
        calls << name;
        if (failing.contains(name))
            throw Exception(name + QStringLiteral(" failed"));
    }
    // A throw from record happens inside the coroutine body, so the task carries it and it is
    // raised where runSteps awaits the step.
    QCoro::Task<> step(QString name)
    {
        record(name);
        co_return;
    }

    QCoro::Task<QVariantList> firebaseApps() override
    {
        record("firebaseApps");
        co_return QVariantList(apps);
    }
    QCoro::Task<> initializeFirebase() override { return step("initializeFirebase"); }
    // Bypasses record, so it never throws and can never be made to fail through failing.
    void showStartupError(const QString &message) override { calls << "showStartupError: " + message; }
    void createTray() override { record("createTray"); }
    QCoro::Task<> initWindowsPrefs() override { return step("initWindowsPrefs"); }
    QCoro::Task<> initWindowControl() override { return step("initWindowControl"); }
    QCoro::Task<> configureTrayWindow() override { return step("configureTrayWindow"); }
    void startUpdateService() override { record("startUpdateService"); }
    QCoro::Task<> initTheme() override { return step("initTheme"); }
    // Not recorded, so this query never appears in calls or in kOrder.
    bool hasStoredThemeMode() override { return storedTheme; }
    QCoro::Task<> storeDarkTheme() override { return step("storeDarkTheme"); }
    void createApiAndRepository() override { record("createApiAndRepository"); }
    QCoro::Task<> initNotificationPrefs() override { return step("initNotificationPrefs"); }
    QCoro::Task<> initVideoRangePrefs() override { return step("initVideoRangePrefs"); }
    void createNotificationService() override { record("createNotificationService"); }
    QCoro::Task<> initNotificationService() override { return step("initNotificationService"); }
    void createFollowController() override { record("createFollowController"); }
    void createAlertSync() override { record("createAlertSync"); }
    void installActivationHandler() override { record("installActivationHandler"); }
    std::optional<IdentityUser> currentUser() override { return user; }
    void subscribeToSignIn(std::function<void(const std::optional<IdentityUser> &)> l) override
    {
        record("subscribeToSignIn");
        listener = std::move(l);
    }
    // The extra "loaded" marks a load that ran to its end. A run cut short shows loadChannels
    // without it.
    QCoro::Task<> loadChannels() override
    {
        record("loadChannels");
        if (loadTime.count())
            co_await pause(loadTime);
        calls << "loaded";
    }
    QCoro::Task<> startAlertSync() override { return step("startAlertSync"); }
    QCoro::Task<> stopAlertSync() override { return step("stopAlertSync"); }
    void clearChannels() override { record("clearChannels"); }
    void listenToTestBuildsFlag() override { record("listenToTestBuildsFlag"); }
    void showRoot() override { record("showRoot"); }
    void afterFirstFrame(std::function<void()> callback) override
    {
        record("afterFirstFrame");
        firstFrame = std::move(callback);
    }
    void startTray() override { record("startTray"); }
    // Hands the stream's first value to the handler synchronously. restored defaults to nullopt,
    // which is the signed-out state.
    QCoro::Task<> restoreSignIn() override
    {
        record("restoreSignIn");
        if (listener)
            listener(restored);
        co_return;
    }
};

// The full order with no existing app and no stored theme. It excludes showStartupError, startTray
// (which waits for the first frame) and the handler's entries.
const QStringList kOrder = {"firebaseApps",
                            "initializeFirebase",
                            "createTray",
                            "initWindowsPrefs",
                            "initWindowControl",
                            "configureTrayWindow",
                            "startUpdateService",
                            "initTheme",
                            "storeDarkTheme",
                            "createApiAndRepository",
                            "initNotificationPrefs",
                            "initVideoRangePrefs",
                            "createNotificationService",
                            "initNotificationService",
                            "createFollowController",
                            "createAlertSync",
                            "installActivationHandler",
                            "subscribeToSignIn",
                            "listenToTestBuildsFlag",
                            "showRoot",
                            "afterFirstFrame",
                            "restoreSignIn"};

// Runs start-up with one step failing; what it logged.
QString runFailing(RecordingSteps &steps, const QString &failing)
{
    // Replaces any earlier set, so exactly one step fails.
    steps.failing = {failing};
    // Captures stderr only while runSteps is awaited. Lines logged later by handler runs are not
    // in the result.
    StderrCapture err;
    awaitTask(startup::runSteps(steps));
    return err.text();
}

// Takes the list by value, so the caller's list is unchanged. Only the handler's entries are
// removed, wherever they fall, which leaves the step order alone.
QStringList withoutSignInRuns(QStringList calls)
{
    calls.removeIf([](const QString &c) {
        return c == "loadChannels" || c == "loaded" || c == "startAlertSync" || c == "stopAlertSync"
               || c == "clearChannels";
    });
    return calls;
}

const IdentityUser kAda{"u1", "Ada", "ada@example.com", ""};

}  // namespace

class StartupOrderTest : public QObject {
    Q_OBJECT
private slots:
    // With no user at start and restore giving nullopt, the handler runs once: stop, then clear.
    void signedOutRunsEveryStepInOrder()
    {
        RecordingSteps steps;
        awaitTask(startup::runSteps(steps));
        // The handler's run may finish after runSteps returns, so the test waits for its last
        // entry before comparing.
        QTRY_VERIFY(steps.calls.contains("clearChannels"));
        QCOMPARE(withoutSignInRuns(steps.calls), kOrder);
        // One run of the handler, for the stream's first value: stop, then clear.
        QCOMPARE(steps.calls.mid(kOrder.size()), (QStringList{"stopAlertSync", "clearChannels"}));
        // The tray starts only once the first frame has been drawn.
        QVERIFY(!steps.calls.contains("startTray"));
        // Calling the kept callback is what makes startTray happen, as the last entry.
        steps.firstFrame();
        QCOMPARE(steps.calls.last(), QStringLiteral("startTray"));
    }

    // A user at start gives a direct handler run, and restore gives a second. With 30 ms loads the
    // two could overlap if runSteps did not queue them. The expected order drops
    // initializeFirebase because an app exists and storeDarkTheme because a theme is stored.
    void signedInRunsTheHandlerTwiceOneAfterTheOther()
    {
        RecordingSteps steps;
        steps.apps = {QVariantMap{{"name", "[DEFAULT]"}}};
        steps.storedTheme = true;
        steps.user = kAda;
        steps.restored = kAda;
        steps.loadTime = 30ms;
        awaitTask(startup::runSteps(steps));
        QTRY_COMPARE(steps.calls.count("startAlertSync"), 2);
        QStringList expected = kOrder;
        expected.removeAll("initializeFirebase");
        expected.removeAll("storeDarkTheme");
        QCOMPARE(withoutSignInRuns(steps.calls), expected);
        // The direct run and the stream's first value: load then start, never interleaved.
        QStringList runs = steps.calls;
        // Keeps only the load, loaded and start entries. Two whole runs in sequence show that the
        // second load began only after the first had started sync.
        runs.removeIf([](const QString &c) { return c != "loadChannels" && c != "loaded" && c != "startAlertSync"; });
        QCOMPARE(runs,
                 (QStringList{"loadChannels", "loaded", "startAlertSync", "loadChannels", "loaded", "startAlertSync"}));
    }

    // Four states arrive while the first 50 ms load runs. The expected list shows the first load
    // still finishing and starting sync. The two middle states are dropped, and only the last one,
    // signed out, is handled (stop, clear).
    void latestSignInStateWins()
    {
        RecordingSteps steps;
        steps.loadTime = 50ms;
        awaitTask(startup::runSteps(steps));
        QTRY_VERIFY(steps.calls.contains("clearChannels"));
        // Drops the signed-out run from restore, so the comparison sees only the pushed states.
        steps.calls.clear();
        steps.listener(kAda);  // a sign-in starts a long load...
        QTRY_VERIFY(steps.calls.contains("loadChannels"));
        steps.listener(std::nullopt);  // ...a sign-out and a sign-in arrive meanwhile
        steps.listener(kAda);
        steps.listener(std::nullopt);  // the latest: signed out
        QTRY_VERIFY(steps.calls.contains("clearChannels"));
        // Twice the load time, so a further load started by a dropped state would have shown up
        // before the comparison.
        QTest::qWait(100);
        QCOMPARE(steps.calls,
                 (QStringList{"loadChannels", "loaded", "startAlertSync", "stopAlertSync", "clearChannels"}));
    }

    // Each row gives the failing step, the exact stderr line, and the later steps that no longer
    // run because they depend on it. For example, initWindowsPrefs failing also skips
    // initWindowControl and configureTrayWindow, and initTheme failing skips storeDarkTheme.
    void failingGuardedStepsAreLoggedAndStartUpGoesOn_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QStringList>("skipped");
        QTest::newRow("window prefs")
            << "initWindowsPrefs"
            << "Windows window/tray init failed (non-fatal): Exception: initWindowsPrefs failed"
            << QStringList{"initWindowControl", "configureTrayWindow"};
        QTest::newRow("window control")
            << "initWindowControl"
            << "Windows window/tray init failed (non-fatal): Exception: initWindowControl failed"
            << QStringList{"configureTrayWindow"};
        QTest::newRow("update") << "startUpdateService"
                                << "UpdateService.init failed (non-fatal): Exception: startUpdateService failed"
                                << QStringList{};
        QTest::newRow("theme") << "initTheme"
                               << "TarvikThemeService.init failed (non-fatal): Exception: initTheme failed"
                               << QStringList{"storeDarkTheme"};
        QTest::newRow("sound") << "initNotificationPrefs"
                               << "NotificationPrefs.init failed (non-fatal): Exception: initNotificationPrefs failed"
                               << QStringList{};
        QTest::newRow("range") << "initVideoRangePrefs"
                               << "VideoRangePrefs.init failed (non-fatal): Exception: initVideoRangePrefs failed"
                               << QStringList{};
        QTest::newRow("notifications")
            << "initNotificationService"
            << "NotificationService.init failed (non-fatal): Exception: initNotificationService failed"
            << QStringList{};
    }
    void failingGuardedStepsAreLoggedAndStartUpGoesOn()
    {
        QFETCH(QString, failing);
        QFETCH(QString, logLine);
        QFETCH(QStringList, skipped);
        RecordingSteps steps;
        const QString log = runFailing(steps, failing);
        // Splitting into lines makes the expected text match a whole log line rather than part of
        // one.
        QVERIFY2(log.split('\n').contains(logLine), qPrintable(log));
        QStringList expected = kOrder;
        for (const QString &s : skipped)
            expected.removeAll(s);
        // The comparison is exact, so it also proves that a guarded failure adds no
        // showStartupError entry.
        QCOMPARE(withoutSignInRuns(steps.calls), expected);
    }

    // A step without a guard that fails ends start-up on the start-up error screen with the
    // step's message; nothing after it runs.
    void failingUnguardedStepShowsTheErrorScreen_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("what");
        QTest::newRow("tray") << "createTray"
                              << "create the tray";
        QTest::newRow("back-end client") << "createApiAndRepository"
                                         << "set up the connection to the back end";
        QTest::newRow("notifications") << "createNotificationService"
                                       << "set up desktop notifications";
        QTest::newRow("follow controller") << "createFollowController"
                                           << "set up the channel list";
        QTest::newRow("alert sync") << "createAlertSync"
                                    << "set up live alerts";
        QTest::newRow("activation") << "installActivationHandler"
                                    << "set up the handling of notification clicks";
        QTest::newRow("sign-in state") << "subscribeToSignIn"
                                       << "follow the sign-in state";
        QTest::newRow("test-build switch") << "listenToTestBuildsFlag"
                                           << "follow the test-build switch";
        QTest::newRow("root") << "showRoot"
                              << "show the application";
    }
    void failingUnguardedStepShowsTheErrorScreen()
    {
        QFETCH(QString, failing);
        QFETCH(QString, what);
        RecordingSteps steps;
        const QString log = runFailing(steps, failing);
        // Exceptions print as "Exception: <message>", and record's message is "<name> failed".
        const QString error = "Exception: " + failing + " failed";
        QVERIFY2(log.split('\n').contains("Start-up failed: could not " + what + ": " + error), qPrintable(log));
        // Steps up to and including the failing one, then the error screen. For createTray:
        // firebaseApps, initializeFirebase, createTray, then "showStartupError: Could not create
        // the tray.\n\nException: createTray failed".
        QStringList expected = kOrder.mid(0, kOrder.indexOf(failing) + 1);
        expected << "showStartupError: Could not " + what + ".\n\n" + error;
        QCOMPARE(withoutSignInRuns(steps.calls), expected);
    }

    // A step after the sign-in wiring that fails leaves nothing running behind the error
    // screen: what the signed-in state started is stopped, a load under way starts no sync,
    // and later sign-in states are not followed.
    void failureAfterTheSignInWiringLeavesNothingRunning_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("loadMs");
        // Three rows for each of the four steps, twelve in all: signed in with an instant load,
        // signed in with a 50 ms load still under way at the failure, and signed out.
        for (const char *failing : {"subscribeToSignIn", "listenToTestBuildsFlag", "showRoot", "afterFirstFrame"}) {
            QTest::addRow("%s, signed in, load done", failing) << failing << true << 0;
            QTest::addRow("%s, signed in, load under way", failing) << failing << true << 50;
            QTest::addRow("%s, signed out", failing) << failing << false << 0;
        }
    }
    void failureAfterTheSignInWiringLeavesNothingRunning()
    {
        QFETCH(QString, failing);
        QFETCH(bool, signedIn);
        QFETCH(int, loadMs);
        RecordingSteps steps;
        if (signedIn)
            steps.user = kAda;
        steps.loadTime = std::chrono::milliseconds(loadMs);
        const QString log = runFailing(steps, failing);
        QVERIFY2(log.contains("Start-up failed: could not "), qPrintable(log));
        QVERIFY(std::any_of(steps.calls.cbegin(), steps.calls.cend(),
                            [](const QString &c) { return c.startsWith("showStartupError: "); }));
        // All four failing steps come before restoreSignIn in the order, so a failure at any of
        // them must keep restore from running.
        QVERIFY(!steps.calls.contains("restoreSignIn"));
        // Set only when subscribeToSignIn succeeded. The states pushed here must start nothing
        // after the failure.
        if (steps.listener) {
            steps.listener(kAda);  // the kept session, read after the failure
            steps.listener(std::nullopt);
        }
        // Outlasts any load under way, plus 100 ms, before the runs are read.
        QTest::qWait(loadMs + 100);
        QStringList runs = steps.calls;
        runs.removeIf([](const QString &c) {
            return c != "loadChannels" && c != "startAlertSync" && c != "stopAlertSync" && c != "clearChannels";
        });
        // Signed out, nothing runs. A load under way is cut short without starting sync, then stop
        // and clear. A load that was done started sync, which is then stopped and cleared.
        if (!signedIn)
            QCOMPARE(runs, QStringList());
        else if (loadMs)
            QCOMPARE(runs, (QStringList{"loadChannels", "stopAlertSync", "clearChannels"}));
        else
            QCOMPARE(runs, (QStringList{"loadChannels", "startAlertSync", "stopAlertSync", "clearChannels"}));
    }

    void failedIdentityProviderStopsEverything()
    {
        RecordingSteps steps;
        steps.failing = {"initializeFirebase"};
        StderrCapture err;
        awaitTask(startup::runSteps(steps));
        // startsWith because further lines may follow the Firebase message on stderr.
        QVERIFY(err.text().startsWith("Firebase.initializeApp failed: Exception: initializeFirebase failed\n"));
        // Nothing runs after the failed initialisation; the error screen shows "Could not
        // initialise Firebase." with the exception text.
        QCOMPARE(
            steps.calls,
            (QStringList{"firebaseApps", "initializeFirebase",
                         "showStartupError: Could not initialise Firebase.\n\nException: initializeFirebase failed"}));
    }
};

// The steps are only recorded, never shown, so no GUI application is needed.
QTEST_GUILESS_MAIN(StartupOrderTest)
#include "startup_order_test.moc"
