// The two screens' views, loaded from their modules, with the screens' sources faked.

#include "tests/features/settings/harness.h"

#include "support/gate.h"
#include "support/clocks/test_clock.h"

#include "build_settings/build_settings.h"
#include "core/notifications/notification_prefs.h"
#include "core/prefs/video_range_prefs.h"
#include "core/tray/windows_prefs.h"
#include "errors/exception.h"
#include "features/live/alerts/alerts_history_screen.h"
#include "features/settings/settings_screen.h"
#include "ui/snack_bar_queue.h"
#include "tarvik_about_footer_state.h"
#include "tarvik_theme_service.h"
#include "test_build_toggle_state.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QJsonObject>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

using namespace Qt::StringLiterals;
using screens_test::PageWindow;

namespace {

using LoadGate = AnswerGate<QList<AlertEvent>>;

// Appends the step's name to the log, then, when a gate is given, stays unfinished until the test
// answers that gate. A QCoro task runs eagerly up to its first suspension, so the name is already
// in the log when the fake returns. signOutRow depends on this when it compares `calls` right
// after a click.
QCoro::Task<> recorded(QStringList *log, QString name, LoadGate *gate)
{
    log->append(name);
    if (gate)
        co_await gate->wait();
}

// Harness.qml is read from the test's source directory as a local file. PageWindow::open sets each
// page URL on the harness's "page" property.
const QString harnessPath = QStringLiteral(SCREENS_TEST_DIR "/Harness.qml");
}  // namespace

// Each test builds its own PageWindow, so each screen starts fresh. The fakes installed once in
// initTestCase read the members below, and init resets those members and the preference singletons
// before every test.
class ScreensViewsTest : public QObject {
    Q_OBJECT

    QList<LoadGate *> gates;
    // The fakes append to this log in the order the screens call them, and tests compare it whole
    // or by prefix. It is cleared in init and again partway through alertsList.
    QStringList calls;
    // Local midday: the sample alerts fall on the days they are written for, whenever the test runs.
    QDateTime now = QDateTime(QDate::currentDate(), QTime(12, 0)).toUTC();
    // The clock is handed to the alerts sources, so day headings are computed against the same
    // instant that sampleAlerts(now) counts back from.
    TestClock clock{now};
    // What the screens reach: the fakes below (initTestCase).
    AppDependencies dependencies{nullptr, nullptr, nullptr, nullptr};
    // This is what currentUser returns. It is empty after init, which the screen shows as signed
    // out. settingsAccountRow fills it before opening the page.
    std::optional<IdentityUser> user;
    // When this is set, the Google sign-out fake waits on this gate, so a sign-out stays in
    // progress until the test answers it. signOutRow points it at a local gate and sets it back to
    // null at the end.
    LoadGate *signOutGate = nullptr;

    // Reads each item's "text" property in list order. An item without that property gives an
    // empty string.
    static QStringList texts(const QList<QQuickItem *> &items)
    {
        QStringList out;
        for (QQuickItem *i : items)
            out.append(i->property("text").toString());
        return out;
    }

private slots:
    // The lambdas capture `this` rather than values, so each test can change `user`, `signOutGate`
    // or the prefs after the sources are installed.
    void initTestCase()
    {
        screens_test::useSampleBuild(dependencies);
        AlertsHistoryScreenState::Sources alerts;
        // Each load opens a new gate and keeps it in `gates`. The screen's request stays pending
        // until the test calls succeed or fail on it, so `gates.size()` counts the requests made
        // so far and `gates.at(0)` is the first load.
        alerts.recentAlerts = [this] {
            auto *g = new LoadGate;
            gates.append(g);
            return g->answer(u"no reply"_s);
        };
        alerts.testBuildsEnabled = [] { return false; };
        alerts.markWatched = [this](const QString &id) { calls.append(u"markWatched "_s + id); };
        alerts.openUrl = [this](const QUrl &url) { calls.append(u"open "_s + url.toString(QUrl::FullyEncoded)); };
        alerts.clock = &clock;
        dependencies.setAlertsHistorySources(alerts);
        SettingsScreenState::Sources settings;
        settings.currentUser = [this] { return user; };
        // The fake writes the preference itself, because the screen reads WindowsPrefs. Without
        // the write, the start-on-boot switch in settingsWindowsSection would never become
        // enabled.
        settings.setMinimiseToTray = [this](bool v) {
            calls.append(u"tray minimise "_s + (v ? u"on"_s : u"off"_s));
            WindowsPrefs::instance().minimiseToTray.set(v);
            return recorded(&calls, u"done"_s, nullptr);
        };
        settings.setStartOnBoot = [this](bool v) {
            calls.append(u"tray boot "_s + (v ? u"on"_s : u"off"_s));
            WindowsPrefs::instance().startOnBoot.set(v);
            return recorded(&calls, u"done"_s, nullptr);
        };
        // The sign-out steps log under fixed names so their order can be checked. Only the Google
        // step can be held, through `signOutGate`.
        settings.signOut.stopAlertSync = [this] { return recorded(&calls, u"stopAlertSync"_s, nullptr); };
        settings.signOut.clearChannels = [this] { calls.append(u"clearChannels"_s); };
        settings.signOut.signOutGoogle = [this] { return recorded(&calls, u"googleSignOut"_s, signOutGate); };
        settings.signOut.signOutIdentity = [this] { return recorded(&calls, u"identitySignOut"_s, nullptr); };
        dependencies.setSettingsSources(settings);
    }
    // The previous test's windows are destroyed at the end of its function, so the gates they
    // waited on can be deleted here. Prefs, theme and snack bars are reset so one test's switches
    // do not leak into the next.
    void init()
    {
        qDeleteAll(gates);
        gates.clear();
        calls.clear();
        user.reset();
        NotificationPrefs::resetInstance();
        VideoRangePrefs::resetInstance();
        WindowsPrefs::resetInstance();
        TarvikThemeService::resetForTesting();
        SnackBarQueue::instance().clear();
    }
    // init does not run after the last test, so that test's gates are deleted here.
    void cleanupTestCase() { qDeleteAll(gates); }

    // The gate is still unanswered here, so the loading indicator shows, the list is hidden, and
    // exactly one request has been made.
    void alertsList()
    {
        PageWindow w(&dependencies);
        QString error;
        QVERIFY2(w.open(screens_test::alertsPage, harnessPath, &error), qPrintable(error));
        QVERIFY(w.find(u"loadingIndicator"_s)->isVisible());
        QVERIFY(!w.find(u"alertsFlickable"_s)->isVisible());
        QCOMPARE(gates.size(), 1);
        // Of the six sample alerts, those 4, 9 and 95 minutes before midday fall today, the one 26
        // hours back falls yesterday, and the others fall 3 and 10 days back. That gives 6 cards
        // in 4 day groups.
        gates.at(0)->succeed(screens_test::sampleAlerts(now));
        QTRY_COMPARE(w.visibleNamed(u"alertCard"_s).size(), 6);
        QVERIFY(!w.find(u"loadingIndicator"_s)->isVisible());
        QCOMPARE(texts(w.visibleNamed(u"dayHeading"_s)).mid(0, 2), (QStringList{"TODAY", "YESTERDAY"}));
        QCOMPARE(w.visibleNamed(u"dayGroup"_s).size(), 4);

        // Back-end text is plain text: markup stays visible as typed.
        for (QQuickItem *t : w.visibleNamed(u"cardChannel"_s)) {
            QCOMPARE(t->property("textFormat").toInt(), 0 /* Text.PlainText */);
        }
        QVERIFY(texts(w.visibleNamed(u"cardChannel"_s)).contains(u"Nadia Plays <b>Live</b>"_s));
        // The alert sent without a channel name shows its channel id instead.
        QVERIFY(texts(w.visibleNamed(u"cardChannel"_s)).contains(u"UC_no_name"_s));

        // Buttons: only alerts with a video; "Watch" for live ones.
        const QList<QQuickItem *> buttons = w.visibleNamed(u"cardButton"_s);
        // Four of the six alerts carry a video id; the digest and the 9-minute upcoming alert do
        // not. Buttons follow list order: live, upcoming, new video, old live, which gives Watch,
        // Open, Open, Watch.
        QCOMPARE(texts(buttons), (QStringList{"Watch", "Open", "Open", "Watch"}));
        QCOMPARE(w.visibleNamed(u"cardThumb"_s).size(), 4);
        // No usable image here: the thumbnails show their fallback.
        QTRY_COMPARE(w.visibleNamed(u"thumbFallback"_s).size(), 4);

        // The live alert is marked watched before its URL is opened, and it opens on the product's
        // watch site.
        w.click(buttons.at(0));
        QCOMPARE(calls,
                 (QStringList{"markWatched live_vid_1", "open https://watch.vantorel.example/watch?video=live_vid_1"}));

        // Keyboard: Tab goes from the app bar's action to the cards' buttons; Space presses one.
        calls.clear();
        // Focus starts on the page itself, so the first Tab lands on the app bar's refresh action.
        w.pageItem()->forceActiveFocus();
        QTest::keyClick(w.window.get(), Qt::Key_Tab);
        QCOMPARE(w.window->activeFocusItem()->objectName(), u"refreshButton"_s);
        QTest::keyClick(w.window.get(), Qt::Key_Tab);
        QCOMPARE(w.window->activeFocusItem(), buttons.at(0));
        QTest::keyClick(w.window.get(), Qt::Key_Tab);
        QCOMPARE(w.window->activeFocusItem(), buttons.at(1));
        QTest::keyClick(w.window.get(), Qt::Key_Space);
        // The upcoming alert's button opens the YouTube watch URL, not the product site.
        QCOMPARE(calls, (QStringList{"markWatched up_vid_2", "open https://www.youtube.com/watch?v=up_vid_2"}));

        // The app bar's refresh shows the progress indicator at once, then the new list.
        w.click(w.find(u"refreshButton"_s));
        // The second request and the loading indicator are checked without waiting, so both must
        // happen during the click itself.
        QCOMPARE(gates.size(), 2);
        QVERIFY(w.find(u"loadingIndicator"_s)->isVisible());
        // An empty reply shows the empty state rather than an empty list.
        gates.at(1)->succeed({});
        QTRY_VERIFY(w.find(u"emptyState"_s) && w.find(u"emptyState"_s)->isVisible());
        QCOMPARE(w.find(u"emptyTitle"_s)->property("text").toString(), u"No alerts yet"_s);
    }

    void alertsErrorAndRetry()
    {
        PageWindow w(&dependencies);
        QString error;
        QVERIFY2(w.open(screens_test::alertsPage, harnessPath, &error), qPrintable(error));
        // Failing the first load shows the error state. Retry must start a new request, which
        // becomes `gates.at(1)`.
        gates.at(0)->fail();
        QTRY_VERIFY(w.find(u"errorState"_s) && w.find(u"errorState"_s)->isVisible());
        QCOMPARE(w.find(u"errorTitle"_s)->property("text").toString(), u"Couldn't load your alerts"_s);
        QQuickItem *retry = w.find(u"retryButton"_s);
        QCOMPARE(retry->property("text").toString(), u"Retry"_s);
        w.click(retry);
        QCOMPARE(gates.size(), 2);
        QTRY_VERIFY(w.find(u"loadingIndicator"_s)->isVisible());
        // Only the first sample alert is returned, so exactly one card must replace the error
        // state.
        gates.at(1)->succeed(screens_test::sampleAlerts(now).mid(0, 1));
        QTRY_COMPARE(w.visibleNamed(u"alertCard"_s).size(), 1);
    }

    void settingsWindowsSection()
    {
        // Start-on-boot is stored as on while minimise-to-tray is off. The boot switch must still
        // show off and disabled, and clicking it must call no source.
        WindowsPrefs::instance().minimiseToTray.set(false);
        WindowsPrefs::instance().startOnBoot.set(true);
        PageWindow w(&dependencies);
        QString error;
        QVERIFY2(w.open(screens_test::settingsPage, harnessPath, &error), qPrintable(error));
        QQuickItem *tray = w.find(u"minimiseToTraySwitch"_s);
        QQuickItem *boot = w.find(u"startOnBootSwitch"_s);
        QVERIFY(tray && boot);
        QCOMPARE(boot->isEnabled(), false);
        QCOMPARE(boot->property("checked").toBool(), false);
        w.click(boot);
        QVERIFY(calls.isEmpty());

        // Once the tray is on, the boot switch becomes enabled and shows its stored value, true.
        w.click(tray);  // the tray turns it on
        QCOMPARE(calls.mid(0, 1), QStringList{u"tray minimise on"_s});
        QTRY_COMPARE(boot->isEnabled(), true);
        QCOMPARE(boot->property("checked").toBool(), true);

        // A change from elsewhere (the tray menu) shows at once.
        WindowsPrefs::instance().startOnBoot.set(false);
        // These are checked without waiting: a pref written outside the screen must show during
        // the same call.
        QCOMPARE(boot->property("checked").toBool(), false);
        NotificationPrefs::instance().soundEnabled.set(false);
        QCOMPARE(w.find(u"alertSoundSwitch"_s)->property("checked").toBool(), false);
        QCOMPARE(w.find(u"alertSoundSwitch"_s)->property("subtitle").toString(), u"Alerts arrive silently"_s);

        // Theme rows: choosing one changes the mode.
        w.find(u"themeMode1"_s)->forceActiveFocus(Qt::TabFocusReason);
        // Space on the focused theme row selects it. Row 1 maps to the dark mode, and row 0 loses
        // its selection.
        QTest::keyClick(w.window.get(), Qt::Key_Space);
        QTRY_COMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::dark);
        QCOMPARE(w.find(u"themeMode1"_s)->property("selected").toBool(), true);
        QCOMPARE(w.find(u"themeMode0"_s)->property("selected").toBool(), false);
    }

    void settingsAccountRow_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }
    void settingsAccountRow()
    {
        QFETCH(bool, signedIn);
        // A signed-in user with an empty name, email and photo.
        if (signedIn)
            user = IdentityUser{u"u1"_s, QString(), QString(), QString()};
        PageWindow w(&dependencies);
        QString error;
        QVERIFY2(w.open(screens_test::settingsPage, harnessPath, &error), qPrintable(error));
        QCOMPARE(w.find(u"accountRow"_s)->isVisible(), signedIn);
        if (signedIn) {
            // With no name, the row falls back to "Signed in".
            QCOMPARE(w.find(u"accountName"_s)->property("text").toString(), u"Signed in"_s);
            // The empty second line still takes its line.
            QVERIFY(w.find(u"accountEmail"_s)->height() > 0);
        }
    }

    // Both openers must open the same sheet, and Escape must close it each time. Opening it twice
    // proves the sheet can be reopened after closing.
    void helpSheet()
    {
        PageWindow w(&dependencies);
        QString error;
        QVERIFY2(w.open(screens_test::settingsPage, harnessPath, &error), qPrintable(error));
        QObject *sheet = w.pageItem()->property("helpSheet").value<QObject *>();
        QVERIFY(sheet);
        for (const QString &opener : {u"helpButton"_s, u"howItWorksRow"_s}) {
            QQuickItem *item = w.find(opener);
            QVERIFY(item);
            w.click(item);
            QTRY_VERIFY(sheet->property("opened").toBool());
            // The sheet takes 70% of the 720-pixel window, that is 504 pixels.
            QCOMPARE(qRound(sheet->property("height").toReal()), qRound(720 * 0.7));
            QCOMPARE(w.visibleNamed(u"helpItem"_s).size(), 5);
            QTest::keyClick(w.window.get(), Qt::Key_Escape);
            QTRY_VERIFY(!sheet->property("visible").toBool());
        }
    }

    void signOutRow()
    {
        // The local gate holds the Google step, so the sign-out stops after its third call.
        LoadGate gate;
        signOutGate = &gate;
        PageWindow w(&dependencies);
        QString error;
        QVERIFY2(w.open(screens_test::settingsPage, harnessPath, &error), qPrintable(error));
        QQuickItem *row = w.find(u"signOutRow"_s);
        w.click(row);
        QCOMPARE(calls, (QStringList{"stopAlertSync", "clearChannels", "googleSignOut"}));
        // While the sign-out runs, the row is disabled, and a second click adds no calls.
        QVERIFY(!row->isEnabled());
        w.click(row);
        QCOMPARE(calls.size(), 3);
        // Answering the gate resumes the sign-out during this call, so identitySignOut is logged
        // before the next line. Only re-enabling the row is waited for.
        gate.succeed({});
        QCOMPARE(calls.last(), u"identitySignOut"_s);
        QTRY_VERIFY(row->isEnabled());
        signOutGate = nullptr;
    }

    // Tab walks every control of the list in order; a control reached below the fold is scrolled in.
    void settingsKeyboard()
    {
        PageWindow w(&dependencies);
        QString error;
        QVERIFY2(w.open(screens_test::settingsPage, harnessPath, &error), qPrintable(error));
        QQuickItem *flick = w.find(u"settingsFlickable"_s);
        w.pageItem()->forceActiveFocus();
        QStringList reached;
        // Tab is pressed until the sign-out row gets focus, with 40 presses as the limit in case
        // focus never reaches it.
        for (int i = 0; i < 40 && !reached.contains(u"signOutRow"_s); ++i) {
            QTest::keyClick(w.window.get(), Qt::Key_Tab);
            if (QQuickItem *focused = w.window->activeFocusItem())
                reached.append(focused->objectName());
        }
        const QStringList expected{
            u"helpButton"_s,    u"themeMode0"_s,  u"themeMode3"_s,           u"alertSoundSwitch"_s,
            u"videoRange1"_s,   u"videoRange7"_s, u"minimiseToTraySwitch"_s, u"startOnBootSwitch"_s,
            u"howItWorksRow"_s, u"signOutRow"_s};
        // Each expected name must appear after the previous one; other controls may sit in
        // between. A missing name gives -1, which fails even for the first name because `last`
        // starts at -1.
        qsizetype last = -1;
        for (const QString &name : expected) {
            const qsizetype at = reached.indexOf(name);
            QVERIFY2(at > last, qPrintable(name + u" in "_s + reached.join(' ')));
            last = at;
        }
        QQuickItem *row = w.find(u"signOutRow"_s);
        // The row reached last must lie wholly inside the flickable's viewport, which shows the
        // list scrolled to it.
        const qreal top = row->mapToItem(flick, QPointF(0, 0)).y();
        QVERIFY(top >= 0 && top + row->height() <= flick->height());
        // Space on the focused row starts the sign-out. Only its first two steps are checked.
        QTest::keyClick(w.window.get(), Qt::Key_Space);
        QCOMPARE(calls.mid(0, 2), (QStringList{u"stopAlertSync"_s, u"clearChannels"_s}));
    }

    // Built where no AppDependencies is above: the list shows its error state, and a sign-out
    // still tries the identity provider and tells of the failures.
    void withoutDependencies()
    {
        {
            // Without dependencies nothing is installed on the engine, and the alerts list must
            // still reach its error state.
            PageWindow w;
            QString error;
            QVERIFY2(w.open(screens_test::alertsPage, harnessPath, &error), qPrintable(error));
            QTRY_VERIFY(w.find(u"errorState"_s) && w.find(u"errorState"_s)->isVisible());
        }
        PageWindow w;
        QString error;
        QVERIFY2(w.open(screens_test::settingsPage, harnessPath, &error), qPrintable(error));
        // The spy is made after the page opens, so it counts only snack bars requested by the
        // sign-out.
        QSignalSpy bars(&SnackBarQueue::instance(), &SnackBarQueue::requested);
        w.click(w.find(u"signOutRow"_s));
        // Exactly one snack bar is shown for the sign-out's failures.
        QTRY_COMPARE(bars.size(), 1);
        QVERIFY(bars.first().first().toString().startsWith(u"Couldn't sign out: "_s));
        QTRY_VERIFY(w.find(u"signOutRow"_s)->isEnabled());
    }

    // The version line sits in the screen's list, under the footer.
    void testBuildToggleUnderFooter()
    {
        PageWindow w(&dependencies);
        QString error;
        QVERIFY2(w.open(screens_test::settingsPage, harnessPath, &error), qPrintable(error));
        QQuickItem *footer = w.find(u"aboutFooter"_s);
        QQuickItem *toggle = w.find(u"testBuildToggle"_s);
        QQuickItem *flick = w.find(u"settingsFlickable"_s);
        QVERIFY(footer && toggle && flick);
        // The toggle asks for five taps to unlock.
        QCOMPARE(toggle->property("tapsToUnlock").toInt(), 5);
        // The toggle's top must be at or below the footer's bottom, with one pixel of slack.
        QVERIFY(toggle->mapToItem(footer, QPointF(0, 0)).y() >= footer->height() - 1);
        bool inside = false;
        // Walking up the parents shows the toggle sits inside the settings flickable, so it
        // scrolls with the list.
        for (QQuickItem *p = toggle; p; p = p->parentItem())
            inside = inside || p == flick;
        QVERIFY(inside);
    }
};

QTEST_MAIN(ScreensViewsTest)
#include "screens_views_test.moc"
