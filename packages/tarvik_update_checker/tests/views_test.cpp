// The update views: their C++ state and the QML that lays them out.
#include "fixture.h"
#include "views/test_build_badge_state.h"
#include "views/test_build_toggle_state.h"
#include "views/update_banner_state.h"
#include "ui/snack_bar_queue.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Statically linked QML modules must be imported by name, or the shell's "import
// Tarvik.UpdateChecker" cannot resolve.
Q_IMPORT_QML_PLUGIN(Tarvik_UpdateCheckerPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)

namespace {
// findChild searches recursively by objectName and returns null if no QQuickItem matches.
QQuickItem *find(QObject *root, const char *name) { return root->findChild<QQuickItem *>(QLatin1String(name)); }

// The shell places the banner and badge above a clipped Flickable named "list". A 600 px spacer
// sits above the toggle, so the toggle starts out of view and qmlViews can check that unlocking
// scrolls it in (contentY rises above 0).
const char *kShell = "import QtQuick\n"
                     "import QtQuick.Controls\n"
                     "import QtQuick.Layouts\n"
                     "import Tarvik.UpdateChecker\n"
                     "ApplicationWindow {\n"
                     "    width: 480; height: 360; visible: true\n"
                     "    ColumnLayout {\n"
                     "        anchors.fill: parent\n"
                     "        spacing: 0\n"
                     "        UpdateBanner { Layout.fillWidth: true }\n"
                     "        TestBuildBadge { margin: 0 }\n"
                     "        Flickable {\n"
                     "            objectName: \"list\"\n"
                     "            Layout.fillWidth: true; Layout.fillHeight: true\n"
                     "            contentHeight: column.implicitHeight\n"
                     "            clip: true\n"
                     "            ColumnLayout {\n"
                     "                id: column\n"
                     "                width: parent.width\n"
                     "                Item { implicitHeight: 600; Layout.fillWidth: true }\n"
                     "                TestBuildToggle { Layout.fillWidth: true }\n"
                     "            }\n"
                     "        }\n"
                     "    }\n"
                     "}\n";
}  // namespace

class ViewsTest : public QObject {
    Q_OBJECT
private slots:
    // Rounding is half up: 0.125 gives 12.5, which becomes 13, while round-half-to-even would give
    // 12; 0.124 gives 12.4, which becomes 12.
    void wholePercent_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("percent");
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("half up") << 0.125 << 13;
        QTest::newRow("half up again") << 0.375 << 38;
        QTest::newRow("below half") << 0.124 << 12;
        QTest::newRow("one") << 1.0 << 100;
    }
    void wholePercent()
    {
        QFETCH(double, fraction);
        QFETCH(int, percent);
        QCOMPARE(UpdateBannerState::wholePercent(fraction), percent);
    }

    // An error turns the bar #c62828 and the button "Retry" whatever the status. With upToDate the
    // bar stays hidden, but the message still holds the error. During a download the button label
    // stays, and 0.426 shows as "43%".
    void bar_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<QVariant>("progress");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("percent");
        const QVariant none;
        QTest::newRow("up to date") << int(UpdateStatus::upToDate) << none << none << false << ""
                                    << "#1565c0"
                                    << ""
                                    << "";
        QTest::newRow("up to date with an old error")
            << int(UpdateStatus::upToDate) << QVariant("Update failed: x") << none << false << "Update failed: x"
            << "#c62828"
            << "Retry"
            << "";
        QTest::newRow("windows update") << int(UpdateStatus::windowsUpdate) << none << none << true
                                        << "A new version is available to install."
                                        << "#1565c0"
                                        << "Update"
                                        << "";
        QTest::newRow("error") << int(UpdateStatus::windowsUpdate) << QVariant("Update failed: Exception: boom") << none
                               << true << "Update failed: Exception: boom"
                               << "#c62828"
                               << "Retry"
                               << "";
        QTest::newRow("downloading") << int(UpdateStatus::windowsUpdate) << none << QVariant(0.426) << true
                                     << "A new version is available to install."
                                     << "#1565c0"
                                     << "Update"
                                     << "43%";
        QTest::newRow("web") << int(UpdateStatus::webRefresh) << none << none << true << "A new version is available."
                             << "#1565c0"
                             << "Refresh"
                             << "";
        QTest::newRow("app store") << int(UpdateStatus::appStoreUpdate) << none << none << true
                                   << "A new version is available on the App Store."
                                   << "#1565c0"
                                   << "Open App Store"
                                   << "";
        QTest::newRow("android") << int(UpdateStatus::androidUpdate) << none << none << true
                                 << "A new version is available to install."
                                 << "#1565c0"
                                 << "Update"
                                 << "";
    }
    // The state is created before the service values are set, so the comparisons show it follows
    // later changes rather than a snapshot. downloading is expected exactly when a progress value
    // was set.
    void bar()
    {
        QFETCH(int, status);
        QFETCH(QVariant, error);
        QFETCH(QVariant, progress);
        QFETCH(bool, visible);
        QFETCH(QString, message);
        QFETCH(QString, color);
        QFETCH(QString, button);
        QFETCH(QString, percent);
        UpdateFixture f;
        UpdateService &s = f.service();
        UpdateBannerState state;
        s.status.set(UpdateStatus(status));
        if (error.isValid())
            s.errorMessage.set(error.toString());
        if (progress.isValid())
            s.downloadProgress.set(progress.toDouble());
        QCOMPARE(state.barVisible(), visible);
        QCOMPARE(state.message(), message);
        QCOMPARE(state.barColor().name(), color);
        QCOMPARE(state.buttonLabel(), button);
        QCOMPARE(state.downloading(), progress.isValid());
        QCOMPARE(state.percentText(), percent);
    }

    // The manifest has no installer address. Retrying while an old error is shown replaces it with
    // the new failure and emits changed at least once.
    void retryClearsTheError()
    {
        UpdateFixture f;
        f.putStable(manifest("1.0.5", 14));  // no installer address
        f.initAndWait();
        UpdateBannerState state;
        f.service().errorMessage.set("Update failed: Exception: earlier");
        QVERIFY(state.isError());
        QSignalSpy changed(&state, &UpdateBannerState::changed);
        state.performUpdate();
        QVERIFY(changed.count() >= 1);
        QCOMPARE(state.message(), QString("This release has no Windows installer URL set."));
    }

    // Forcing hides the bar, but the dialog opens only after the frame, so no signal arrives at
    // once. Setting the force flag false then true before that frame still gives a single open.
    void forcedDialogOpensOnce()
    {
        UpdateFixture f;
        UpdateService &s = f.service();
        UpdateBannerState state;
        QSignalSpy opened(&state, &UpdateBannerState::openForcedDialog);
        QSignalSpy closed(&state, &UpdateBannerState::closeForcedDialog);
        s.status.set(UpdateStatus::windowsUpdate);
        s.forceUpdate.set(true);
        QVERIFY(!state.barVisible());
        QCOMPARE(opened.count(), 0);  // after the frame, not in the middle of the rebuild
        s.forceUpdate.set(false);
        s.forceUpdate.set(true);
        QTRY_COMPARE(opened.count(), 1);
        QVERIFY(state.dialogShowing());
        QCOMPARE(state.dialogTitle(), QString("Update required"));
        QCOMPARE(state.dialogText(), QString("This version is no longer supported. Please update to continue."));
        QCOMPARE(state.dialogButtonLabel(), QString("Update"));
        // Flipping the status away and back while the dialog is showing does not reopen it, even
        // after a 20 ms wait.
        s.status.set(UpdateStatus::webRefresh);
        s.status.set(UpdateStatus::windowsUpdate);
        QTest::qWait(20);
        QCOMPARE(opened.count(), 1);

        s.downloadProgress.set(0.5);
        QCOMPARE(state.dialogProgressText(), QString("Downloading… 50%"));
        s.downloadProgress.set(std::nullopt);
        s.errorMessage.set("Update failed: Exception: x");
        QCOMPARE(state.dialogError(), QString("Update failed: Exception: x"));
        QCOMPARE(state.dialogButtonLabel(), QString("Retry"));
        s.errorMessage.set(std::nullopt);

        // Closed by navigation while still forced: a later forced rebuild opens it anew.
        state.dialogClosed();
        s.status.set(UpdateStatus::webRefresh);
        s.status.set(UpdateStatus::windowsUpdate);
        QTRY_COMPARE(opened.count(), 2);

        // The forced state clears: the dialog is closed and the bar shows.
        s.forceUpdate.set(false);
        // Clearing the force flag emits closeForcedDialog once, and the bar comes back.
        QCOMPARE(closed.count(), 1);
        QVERIFY(state.barVisible());
    }

    // shownChanged fires once when isTestBuild turns true, and the badge text is fixed.
    void badge()
    {
        UpdateFixture f;
        TestBuildBadgeState state;
        QSignalSpy spy(&state, &TestBuildBadgeState::shownChanged);
        QVERIFY(!state.shown());
        f.service().isTestBuild.set(true);
        QVERIFY(state.shown());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(state.text(), QString("TEST BUILD"));
    }

    // The version text shows "Version …" until the asynchronous reader answers. Taps 1 and 2 give
    // no hint, taps 3 and 4 count down, and tap 5 unlocks and requests one scroll. Tap 6 gives
    // nothing, and the count stays at 5.
    void toggleTaps()
    {
        UpdateFixture f;
        EngineDependencies deps;
        deps.setVersionReader(runningVersionReader("1.0.5+13"));
        TestBuildToggleState state(deps);
        QSignalSpy hints(&state, &TestBuildToggleState::hint);
        QSignalSpy scroll(&state, &TestBuildToggleState::scrollIntoViewRequested);
        QCOMPARE(state.versionText(), QString("Version …"));
        QTRY_COMPARE(state.versionText(), QString("Version 1.0.5 (Build 13)"));
        QStringList seen;
        for (int i = 0; i < 6; ++i) {
            state.tap();
            seen << (hints.isEmpty() ? QString("-") : hints.takeFirst().at(0).toString());
        }
        QCOMPARE(seen, (QStringList{"-", "-", "2 more taps…", "1 more tap…", "Test builds option unlocked", "-"}));
        QVERIFY(state.unlocked());
        QCOMPARE(state.taps(), 5);
        QCOMPARE(scroll.count(), 1);

        // The switch writes through to the service's testBuildsEnabled. Turning it off again
        // leaves the row unlocked.
        state.setTestBuilds(true);
        QVERIFY(f.service().testBuildsEnabled.value());
        QVERIFY(state.testBuildsEnabled());
        state.setTestBuilds(false);
        QVERIFY(state.unlocked());  // turning it off does not hide it
    }

    // With test builds already on, the toggle starts unlocked. A failing reader leaves the bare
    // "Version".
    void toggleStartsUnlockedAndVersionFailure()
    {
        UpdateFixture f;
        f.service().testBuildsEnabled.set(true);
        EngineDependencies deps;
        // The co_return, though unreachable, makes the lambda a coroutine, so the throw happens
        // inside the returned task instead of when the lambda is called.
        deps.setVersionReader([]() -> QCoro::Task<VersionInfo> {
            throw StateError("none");
            co_return VersionInfo{};
        });
        TestBuildToggleState state(deps);
        QVERIFY(state.unlocked());
        QTRY_COMPARE(state.versionText(), QString("Version"));
    }

    // The QML views over the same state, in a window.
    void qmlViews()
    {
        UpdateFixture f;
        EngineDependencies deps;
        deps.setVersionReader(runningVersionReader("1.0.5+13"));
        QQmlApplicationEngine engine;
        deps.installOn(&engine);
        engine.addImportPath("qrc:/qt/qml");
        QByteArray shell = kShell;
        engine.loadData(shell);
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QQuickItem *banner = find(window, "updateBanner");
        QVERIFY(banner);
        QCOMPARE(banner->implicitHeight(), 0.0);
        f.service().status.set(UpdateStatus::windowsUpdate);
        QVERIFY(banner->implicitHeight() > 0);
        QCOMPARE(find(window, "bannerMessage")->property("text").toString(),
                 QString("A new version is available to install."));
        QCOMPARE(find(window, "bannerButton")->property("text").toString(), QString("Update"));
        saveShot(window, "banner-status");
        f.service().errorMessage.set("Update failed: HttpError: Connection refused");
        QCOMPARE(find(window, "updateBannerBar")->property("color").value<QColor>().name(), QString("#c62828"));
        QCOMPARE(find(window, "bannerButton")->property("text").toString(), QString("Retry"));
        saveShot(window, "banner-error");
        f.service().errorMessage.set(std::nullopt);
        f.service().downloadProgress.set(0.42);
        QVERIFY(!find(window, "bannerButton")->isVisible());
        QCOMPARE(find(window, "bannerPercent")->property("text").toString(), QString("42%"));
        saveShot(window, "banner-progress");
        f.service().downloadProgress.set(std::nullopt);

        QQuickItem *badge = find(window, "testBuildBadge");
        QCOMPARE(badge->implicitWidth(), 0.0);
        f.service().isTestBuild.set(true);
        QVERIFY(badge->implicitWidth() > 0);
        saveShot(window, "badge");

        // Forced: the bar goes, the dialog opens once and stays.
        auto *dialog = window->findChild<QObject *>("forcedUpdateDialog");
        QVERIFY(dialog);
        f.service().forceUpdate.set(true);
        QCOMPARE(banner->implicitHeight(), 0.0);
        QTRY_VERIFY(dialog->property("opened").toBool());
        saveShot(window, "forced-dialog");
        // The forced dialog ignores Escape and a click outside it; it closes only when forcing
        // ends.
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(50);
        QVERIFY(dialog->property("visible").toBool());
        f.service().forceUpdate.set(false);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(banner->implicitHeight() > 0);

        // The version line: five taps reveal the switch, with hints for the snack-bar host.
        QQuickItem *line = find(window, "versionLine");
        QQuickItem *row = find(window, "testBuildsRow");
        QTRY_COMPARE(line->property("text").toString(), QString("Version 1.0.5 (Build 13)"));
        QVERIFY(!row->isVisible());
        auto *list = window->findChild<QQuickItem *>("list");
        QCOMPARE(list->property("contentY").toDouble(), 0.0);
        auto *model = find(window, "testBuildToggle")->property("model").value<TestBuildToggleState *>();
        QVERIFY(model);
        // A bar on screen and one waiting for its turn when the taps begin.
        SnackBarQueue::instance().clear();
        SnackBarQueue::instance().show("Shown before", 4000);
        SnackBarQueue::instance().show("Could not open email client", 4000);
        QStringList snacks;
        auto snackConnection =
            connect(&SnackBarQueue::instance(), &SnackBarQueue::requested, this,
                    [&](const QString &text, int ms) { snacks << text + "|" + QString::number(ms); });
        for (int i = 0; i < 5; ++i)
            model->tap();
        disconnect(snackConnection);
        QVERIFY(row->isVisible());
        QCOMPARE(snacks, (QStringList{"2 more taps…|900", "1 more tap…|900", "Test builds option unlocked|900"}));
        QCOMPARE(SnackBarQueue::instance().text(), QString("Test builds option unlocked"));
        // Each hint replaces the bar showing; the waiting bar keeps its turn after it.
        QCOMPARE(SnackBarQueue::instance().pendingCount(), 1);
        SnackBarQueue::instance().dismissCurrent();  // the hint's time is up
        QCOMPARE(SnackBarQueue::instance().text(), QString("Could not open email client"));
        SnackBarQueue::instance().clear();
        QTRY_VERIFY(list->property("contentY").toDouble() > 0);  // scrolled into view
        auto *toggleSwitch = find(window, "testBuildsSwitch");
        QVERIFY(!toggleSwitch->property("checked").toBool());
        f.service().testBuildsEnabled.set(true);
        QVERIFY(toggleSwitch->property("checked").toBool());
    }

private:
    // Screenshots are taken only when the directory variable is set. The 100 ms wait gives the
    // window time to render the latest change before the grab.
    static void saveShot(QQuickWindow *window, const char *name)
    {
        const QString dir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QTest::qWait(100);
        window->grabWindow().save(dir + "/" + name + ".png");
    }
};

// QTEST_MAIN creates a QGuiApplication here, which the QML window and its exposure checks need.
QTEST_MAIN(ViewsTest)
#include "views_test.moc"
