/*
 * Tests the settings screen state against a Fixture whose Sources write each tray setter and
 * sign-out step into a log, so the checks compare the order of calls and the snack-bar text, not
 * real side effects. init() resets the preference singletons, the theme service and the snack-bar
 * queue before each test, because the state reads and writes them directly. Each test then builds
 * a fresh Fixture and SettingsScreenState. Sign-out tests set Fixture::failing to pick which steps
 * throw, and use a gate or a real Identity over an in-memory method channel to check the busy
 * flag, resumption and first-failure reporting. Wording checks branch on Q_OS_WIN.
 */
#include "features/settings/settings_screen.h"

#include "core/notifications/notification_prefs.h"
#include "core/prefs/video_range_prefs.h"
#include "core/tray/windows_prefs.h"
#include "errors/exception.h"
#include "ui/snack_bar_queue.h"
#include "tarvik_theme_service.h"
#include "support/await.h"
#include "support/gate.h"
#include "identity/identity.h"

#include <engine/method_channel.h>

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Passes every argument unchanged to SettingsScreenState::signOutWith, so
// signOutWithoutDependencies can run the sign-out sequence without a screen and read the optional
// failure text it yields.
struct SettingsScreenStateTestAccess {
    static auto signOutWith(auto &&...args)
    {
        return SettingsScreenState::signOutWith(std::forward<decltype(args)>(args)...);
    }
};

using namespace Qt::StringLiterals;

namespace {

// One recorded step: writes its name, waits for the gate (when there is one), then fails when told.
QCoro::Task<> step(QStringList *log, QString name, bool fail, Gate *gate)
{
    // The name is logged before the gate is awaited, so a step held at its gate already shows in
    // the log; signOutIgnoresTapsWhileRunning relies on this to see googleSignOut while it is
    // still pending.
    log->append(name);
    if (gate)
        co_await gate->wait();
    // The throw comes after the wait, so a held step can fail only once its gate opens; the
    // message is the step name plus " broke", which the snack-bar expectations repeat.
    if (fail)
        throw Exception(name + u" broke"_s);
}
}  // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT

    struct Fixture {
        QStringList log;
        QString failing;  // the names of the steps that fail, space-separated
        Gate *googleGate = nullptr;
        std::optional<IdentityUser> user;

        // An empty failing splits to one empty entry, which matches no step name, so no step
        // fails.
        bool fails(const QString &name) const { return failing.split(' ').contains(name); }

        SettingsScreenState::Sources sources()
        {
            SettingsScreenState::Sources s;
            // Captures this, so the lambda reads user at call time; the account test clears user
            // after construction to check the screen reads it only when built.
            s.currentUser = [this] { return user; };
            // The tray setters never fail and log "on" or "off", so windowSwitches can tell which
            // switch reached the tray and with which value.
            s.setMinimiseToTray = [this](bool v) {
                return step(&log, u"tray.setMinimiseToTray "_s + (v ? u"on"_s : u"off"_s), false, nullptr);
            };
            s.setStartOnBoot = [this](bool v) {
                return step(&log, u"tray.setStartOnBoot "_s + (v ? u"on"_s : u"off"_s), false, nullptr);
            };
            s.signOut.stopAlertSync = [this] {
                return step(&log, u"stopAlertSync"_s, fails(u"stopAlertSync"_s), nullptr);
            };
            // This step is synchronous and throws StateError rather than Exception; its expected
            // snack bar carries a "Bad state: " prefix that the other steps' messages lack.
            s.signOut.clearChannels = [this] {
                log.append(u"clearChannels"_s);
                if (fails(u"clearChannels"_s))
                    throw StateError(u"clearChannels broke"_s);
            };
            // Only googleSignOut takes googleGate, so a test can hold the sequence between the
            // Google and identity steps.
            s.signOut.signOutGoogle = [this] {
                return step(&log, u"googleSignOut"_s, fails(u"googleSignOut"_s), googleGate);
            };
            s.signOut.signOutIdentity = [this] {
                return step(&log, u"identitySignOut"_s, fails(u"identitySignOut"_s), nullptr);
            };
            return s;
        }
    };

private slots:
    // Resets the shared state the screen touches before each test, so values set by one row cannot
    // leak into the next.
    void init()
    {
        NotificationPrefs::resetInstance();
        VideoRangePrefs::resetInstance();
        WindowsPrefs::resetInstance();
        TarvikThemeService::resetForTesting();
        SnackBarQueue::instance().clear();
    }

    // The start-at-log-on switch is on only when both settings are on, and usable only with minimise-to-tray.
    void windowSwitches_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::addColumn<bool>("boot");
        QTest::addColumn<bool>("bootChecked");
        QTest::addColumn<bool>("bootEnabled");
        QTest::addColumn<QString>("minimiseSubtitle");
        QTest::addColumn<QString>("bootSubtitle");
        const QString trayOn =
            u"Closing the window keeps Vantorel running in the system tray so alerts still reach you."_s;
        const QString trayOff = u"Closing the window quits the app \u2014 you'll only get alerts while it's open."_s;
#ifdef Q_OS_WIN
        const QString bootOn = u"Launch Vantorel automatically at sign-in so it's always watching in the background."_s;
        const QString bootOff =
            u"Turn on \"Minimise to tray\" first \u2014 starting on boot only makes sense with the tray helper."_s;
#else
        const QString bootOn = u"Launch Vantorel automatically at log-in so it's always watching in the background."_s;
        const QString bootOff =
            u"Turn on \"Minimise to tray\" first \u2014 starting at log-in only makes sense with the tray helper."_s;
#endif
        // The "tray off, stored boot on" row checks that a stored start-on-boot of true still
        // shows unchecked and disabled while minimise-to-tray is off.
        QTest::newRow("both on") << true << true << true << true << trayOn << bootOn;
        QTest::newRow("tray on, boot off") << true << false << false << true << trayOn << bootOn;
        QTest::newRow("tray off, stored boot on") << false << true << false << false << trayOff << bootOff;
        QTest::newRow("both off") << false << false << false << false << trayOff << bootOff;
    }
    void windowSwitches()
    {
        QFETCH(bool, minimise);
        QFETCH(bool, boot);
        QFETCH(bool, bootChecked);
        QFETCH(bool, bootEnabled);
        QFETCH(QString, minimiseSubtitle);
        QFETCH(QString, bootSubtitle);
        Fixture f;
        // Set from elsewhere (the tray menu) while the screen is shown: it follows at once.
        SettingsScreenState s(f.sources());
        // The spy is attached before the prefs are set, so it counts changes made from outside the
        // screen.
        QSignalSpy changes(&s, &SettingsScreenState::windowsChanged);
        WindowsPrefs::instance().minimiseToTray.set(minimise);
        WindowsPrefs::instance().startOnBoot.set(boot);
        QCOMPARE(s.minimiseToTray(), minimise);
        QCOMPARE(s.startOnBootChecked(), bootChecked);
        QCOMPARE(s.startOnBootEnabled(), bootEnabled);
        QCOMPARE(s.minimiseSubtitle(), minimiseSubtitle);
        QCOMPARE(s.startOnBootSubtitle(), bootSubtitle);
        // The count treats minimise-to-tray as starting on and start-on-boot as starting off, one
        // windowsChanged per setting that moves. For example, "tray off, stored boot on" moves
        // both and expects 2, while "tray on, boot off" expects 0.
        QCOMPARE(changes.size(), int(minimise != true) + int(boot != false));

        // The switches go to the tray; the start switch only while it is usable.
        s.setMinimiseToTray(!minimise);
        // Both switches are flipped, but the expected log gets the start-on-boot entry only when
        // bootEnabled, so a disabled start switch must not reach the tray.
        s.setStartOnBoot(!boot);
        QStringList expected{u"tray.setMinimiseToTray "_s + (!minimise ? u"on"_s : u"off"_s)};
        if (bootEnabled)
            expected.append(u"tray.setStartOnBoot "_s + (!boot ? u"on"_s : u"off"_s));
        QCOMPARE(f.log, expected);
    }

    void sound_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("on") << true << "volume_up"
                            << "Alerts play a sound";
        QTest::newRow("off") << false << "volume_off"
                             << "Alerts arrive silently";
    }
    void sound()
    {
        QFETCH(bool, on);
        QFETCH(QString, icon);
        QFETCH(QString, subtitle);
        Fixture f;
        SettingsScreenState s(f.sources());
        QSignalSpy changes(&s, &SettingsScreenState::soundChanged);
        // The value must land in NotificationPrefs, and the icon and subtitle are checked as
        // derived from it.
        s.setSoundEnabled(on);
        QCOMPARE(NotificationPrefs::instance().soundEnabled.value(), on);
        QCOMPARE(changes.size(), on ? 0 : 1);  // on is the initial value
        QCOMPARE(s.soundEnabled(), on);
        QCOMPARE(s.soundIcon(), icon);
        QCOMPARE(s.soundSubtitle(), subtitle);
    }

    void themeAndRange()
    {
        Fixture f;
        SettingsScreenState s(f.sources());
        // Light is the mode left by resetForTesting in init.
        QCOMPARE(s.themeMode(), int(TarvikThemeMode::light));
        QSignalSpy themeChanges(&s, &SettingsScreenState::themeModeChanged);
        s.setThemeMode(int(TarvikThemeMode::highContrast));
        QCOMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::highContrast);
        QCOMPARE(s.themeMode(), int(TarvikThemeMode::highContrast));
        QCOMPARE(themeChanges.size(), 1);
        // 4 and -1 lie outside the four modes 0 to 3; the check below expects highContrast to
        // stay, so out-of-range ints change nothing.
        s.setThemeMode(4);
        s.setThemeMode(-1);
        QCOMPARE(TarvikThemeService::mode().value(), TarvikThemeMode::highContrast);

        QStringList titles;
        for (const SettingsChoice &m : SettingsScreenState::themeModes())
            titles.append(m.title + '=' + QString::number(m.value));
        // The listed values are the same ints as the TarvikThemeMode values passed to setThemeMode
        // above.
        QCOMPARE(titles, (QStringList{"Light=0", "Dark=1", "Classic=2", "High Contrast=3"}));

        QSignalSpy rangeChanges(&s, &SettingsScreenState::historyDaysChanged);
        // One historyDaysChanged is expected, so 7 must differ from the value held after
        // VideoRangePrefs is reset.
        s.setHistoryDays(7);
        QCOMPARE(s.historyDays(), 7);
        QCOMPARE(rangeChanges.size(), 1);
        QStringList ranges;
        for (const SettingsChoice &r : SettingsScreenState::videoRanges())
            ranges.append(QString::number(r.value) + '=' + r.title);
        QCOMPARE(ranges, (QStringList{"1=Last 24 hours", "3=Last 3 days", "7=Last week"}));
    }

    void account_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownPhoto");
        // The rows cover the fallbacks: no user shows everything empty, and a user with no name
        // shows "Signed in". A display name with markup is kept as is, and a photo over plain http
        // shows no photo while https is kept.
        QTest::newRow("signed out") << false << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("full profile") << true << "Ada <i>L</i>"
                                      << "ada@example.org"
                                      << "https://lh3.example/p.jpg"
                                      << "Ada <i>L</i>"
                                      << "https://lh3.example/p.jpg";
        QTest::newRow("bare user") << true << ""
                                   << ""
                                   << ""
                                   << "Signed in"
                                   << "";
        QTest::newRow("http photo: person icon") << true << "Ada"
                                                 << ""
                                                 << "http://lh3.example/p.jpg"
                                                 << "Ada"
                                                 << "";
    }
    void account()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, displayName);
        QFETCH(QString, email);
        QFETCH(QString, photo);
        QFETCH(QString, shownName);
        QFETCH(QString, shownPhoto);
        Fixture f;
        if (signedIn)
            f.user = IdentityUser{u"uid"_s, displayName, email, photo};
        SettingsScreenState s(f.sources());
        f.user.reset();  // read when the screen is built only
        QCOMPARE(s.hasAccount(), signedIn);
        QCOMPARE(s.accountName(), shownName);
        QCOMPARE(s.accountEmail(), email);
        QCOMPARE(s.accountPhotoUrl(), shownPhoto);
    }

    // Every step runs in order whatever failed before it; the first failure is shown.
    void signOutOrder_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("snackBar");
        // failing lists space-separated step names for Fixture::fails. The expected text is
        // "Couldn't sign out: " plus the first failing step's message, so "googleSignOut
        // identitySignOut" shows only googleSignOut's.
        QTest::newRow("none fails") << ""
                                    << "";
        QTest::newRow("alert sync fails") << "stopAlertSync"
                                          << "Couldn't sign out: stopAlertSync broke";
        // The "Bad state: " prefix comes from the StateError thrown by the clearChannels source.
        QTest::newRow("clearing fails") << "clearChannels"
                                        << "Couldn't sign out: Bad state: clearChannels broke";
        QTest::newRow("Google fails") << "googleSignOut"
                                      << "Couldn't sign out: googleSignOut broke";
        QTest::newRow("identity provider fails") << "identitySignOut"
                                                 << "Couldn't sign out: identitySignOut broke";
        QTest::newRow("two fail: the first is shown") << "googleSignOut identitySignOut"
                                                      << "Couldn't sign out: googleSignOut broke";
        QTest::newRow("all fail") << "stopAlertSync clearChannels googleSignOut identitySignOut"
                                  << "Couldn't sign out: stopAlertSync broke";
    }
    void signOutOrder()
    {
        QFETCH(QString, failing);
        QFETCH(QString, snackBar);
        Fixture f;
        f.failing = failing;
        SettingsScreenState s(f.sources());
        QSignalSpy bars(&SnackBarQueue::instance(), &SnackBarQueue::requested);
        // No step waits on a gate here, so the log and the busy flag are checked straight after
        // the call without spinning the event loop.
        s.signOut();
        // The same four steps, in the same order, are expected in every row, so a failing step
        // never stops the ones after it.
        QCOMPARE(f.log, (QStringList{"stopAlertSync", "clearChannels", "googleSignOut", "identitySignOut"}));
        QVERIFY(!s.signingOut());
        // An empty snackBar column means no snack bar may be requested.
        QCOMPARE(bars.size(), snackBar.isEmpty() ? 0 : 1);
        if (!snackBar.isEmpty())
            QCOMPARE(bars.first().first().toString(), snackBar);
    }

    // The identity provider's sign-out, through the real identity client, fails when no auth
    // plug-in answers on its channel: the user is still signed in, so the list is loaded and
    // alert sync started again, and the failure is shown. When the provider signs the user out
    // (an earlier step failed), nothing is resumed.
    void aFailedSignOutLeavesNothingHalfSignedOut_data()
    {
        QTest::addColumn<bool>("pluginAnswers");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("no plug-in: still signed in")
            << false << "" << QStringList{"loadChannels", "startAlertSync"} << true;
        QTest::newRow("no plug-in, Google fails too")
            << false << "googleSignOut" << QStringList{"loadChannels", "startAlertSync"} << true;
        QTest::newRow("signed out, Google failed") << true << "googleSignOut" << QStringList{} << false;
    }
    void aFailedSignOutLeavesNothingHalfSignedOut()
    {
        QFETCH(bool, pluginAnswers);
        QFETCH(QString, failing);
        engine::Messenger messenger;
        // The plug-in end of the channel the identity client talks to; without a handler, its
        // calls get no answer.
        engine::MethodChannel plugin(&messenger, u"vantorel/firebase_auth"_s, engine::ChannelSide::plugin);
        if (pluginAnswers)
            plugin.setMethodCallHandler([](const QString &method, const QVariant &, engine::MethodResult result) {
                if (method == "signOut"_L1)
                    return result.success({});
                result.notImplemented();
            });
        Identity identity(&messenger);
        identity.setState(IdentityUser{u"u1"_s, u"Ada"_s, u"ada@example.com"_s, {}});
        Fixture f;
        f.failing = failing;
        // The fixture's user is taken from the identity, so the screen starts with an account.
        f.user = identity.currentUser();
        SettingsScreenState::Sources sources = f.sources();
        // The fixture's logging identity step is replaced by the real client, so identitySignOut
        // never appears in the log.
        sources.signOut.signOutIdentity = [&identity] { return identity.signOut(); };
        // stillSignedIn and resumeSignedIn let the screen ask, after a failure, whether the user
        // is still signed in and, if so, reload the list and restart alert sync.
        sources.signOut.stillSignedIn = [&identity] { return identity.currentUser().has_value(); };
        sources.signOut.resumeSignedIn = [&f]() -> QCoro::Task<> {
            co_await step(&f.log, u"loadChannels"_s, false, nullptr);
            co_await step(&f.log, u"startAlertSync"_s, false, nullptr);
        };
        SettingsScreenState s(sources);
        QSignalSpy bars(&SnackBarQueue::instance(), &SnackBarQueue::requested);
        s.signOut();
        // QTRY_VERIFY spins the event loop because the real sign-out answers over the channel
        // rather than at once.
        QTRY_VERIFY(!s.signingOut());
        QStringList expected{"stopAlertSync", "clearChannels", "googleSignOut"};
        QFETCH(QStringList, after);
        // after holds resumeSignedIn's two entries only in rows where the user stays signed in;
        // otherwise the log ends at googleSignOut.
        QCOMPARE(f.log, expected + after);
        QTEST(identity.currentUser().has_value(), "signedIn");
        // Every row has a failure, from the identity step or from Google, so exactly one snack bar
        // is expected.
        QCOMPARE(bars.size(), 1);
        const QString text = bars.first().first().toString();
        QVERIFY2(text.startsWith(u"Couldn't sign out: "_s), qPrintable(text));
    }

    // The row ignores taps while a sign-out runs; afterwards it runs again from the start.
    void signOutIgnoresTapsWhileRunning()
    {
        Fixture f;
        Gate gate;
        f.googleGate = &gate;
        SettingsScreenState s(f.sources());
        QSignalSpy busy(&s, &SettingsScreenState::signingOutChanged);
        // googleSignOut waits on the gate, so the call returns with signingOut true and three
        // steps logged.
        s.signOut();
        QVERIFY(s.signingOut());
        // These repeated taps add nothing to the log.
        s.signOut();
        s.signOut();
        QCOMPARE(f.log, (QStringList{"stopAlertSync", "clearChannels", "googleSignOut"}));
        // Opening the gate lets the paused sequence finish before the next checks, which run
        // without waiting.
        gate.open();
        QCOMPARE(f.log.last(), u"identitySignOut"_s);
        QVERIFY(!s.signingOut());
        // Two busy changes: on at the first tap and off at the end; the ignored taps emit none.
        QCOMPARE(busy.size(), 2);
        s.signOut();
        // With the gate open, the second tap runs all four steps again: 4 + 4 = 8 entries.
        QCOMPARE(f.log.size(), 8);
    }

    // Without the shared objects the steps that need them fail, and the identity provider's
    // sign-out is still attempted.
    void signOutWithoutDependencies()
    {
        // Only the Google and identity steps are replaced, so the alert-sync step keeps its
        // nullptr-built form and supplies the failure.
        SettingsScreenState::Sources sources = SettingsScreenState::sourcesFrom(nullptr);
        QStringList log;
        sources.signOut.signOutGoogle = [&log] { return step(&log, u"googleSignOut"_s, false, nullptr); };
        sources.signOut.signOutIdentity = [&log] { return step(&log, u"identitySignOut"_s, false, nullptr); };
        // awaitTask drives the coroutine to completion and returns its optional failure message.
        const std::optional<QString> failure = awaitTask(SettingsScreenStateTestAccess::signOutWith(sources.signOut));
        QCOMPARE(log, (QStringList{"googleSignOut", "identitySignOut"}));
        QVERIFY(failure.has_value());
        // The failure names the missing alert sync as the first failing step, even though the
        // later steps ran.
        QVERIFY2(failure->contains(u"no alert sync"_s), qPrintable(*failure));
        // The tray switches fail (logged) rather than crash.
        SettingsScreenState s(sources);
        WindowsPrefs::instance().minimiseToTray.set(true);
        s.setMinimiseToTray(false);
        s.setStartOnBoot(true);
        // The value stays true after setMinimiseToTray(false), so these sources' tray setter did
        // not write WindowsPrefs.
        QCOMPARE(WindowsPrefs::instance().minimiseToTray.value(), true);
    }

    void helpItems()
    {
        QStringList titles;
        // Each entry is the icon name, a space and the title; only the last entry differs by
        // platform.
        for (const HelpTopic &i : SettingsScreenState::helpItems())
            titles.append(i.icon + ' ' + i.title);
#ifdef Q_OS_WIN
        const QString platform = u"desktop_windows On Windows"_s;
#else
        const QString platform = u"desktop_windows On Linux"_s;
#endif
        QCOMPARE(titles,
                 (QStringList{"toggle_on Choose from the channel list", "playlist_add Request a channel",
                              "bolt We watch on the server", "notifications_active You get alerted", platform}));
    }

    // The tray and log-in section in this build's words: Windows names its platform, Linux says
    // what happens on its desktop.
    void desktopSectionWords()
    {
        const SettingsTexts texts = SettingsScreenState::texts();
        // The last help item is the desktop one, the same entry helpItems expects to vary by
        // platform.
        const QString help = SettingsScreenState::helpItems().last().body;
#ifdef Q_OS_WIN
        QCOMPARE(texts.windows, u"Windows"_s);
        QCOMPARE(texts.startOnBoot, u"Start with Windows"_s);
        QCOMPARE(help, u"Keep Vantorel running in the system tray so alerts pop up while your PC is on. In Settings "
                       u"\u2192 Windows you can turn \"Minimise to tray on close\" on or off, and \"Start with "
                       u"Windows\" so it's always watching from login. Your phone gets alerts even when the app is "
                       u"closed."_s);
#else
        QCOMPARE(texts.windows, u"Desktop"_s);
        QCOMPARE(texts.startOnBoot, u"Start at log-in"_s);
        QCOMPARE(help, u"Keep Vantorel running in the system tray so alerts pop up while your PC is on; on a desktop "
                       u"without a tray, closing the window quits the app. In Settings \u2192 Desktop you can turn "
                       u"\"Minimise to tray on close\" on or off, and \"Start at log-in\" so it's always watching "
                       u"from login. Your phone gets alerts even when the app is closed."_s);
        // The settings path and the row the help names are the section's own words.
        QVERIFY(help.contains(u"Settings \u2192 "_s + texts.windows));
        // Both row names must appear in quotes, exactly as the section titles them.
        QVERIFY(help.contains(u'"' + texts.startOnBoot + u'"'));
        QVERIFY(help.contains(u'"' + texts.minimiseToTray + u'"'));
        QStringList words = {texts.windows, texts.startOnBoot, help};
        Fixture f;
        SettingsScreenState state(f.sources());
        // The start-on-boot subtitle is collected with minimise-to-tray off and on, so both
        // variants are checked for the word "Windows".
        for (bool minimise : {false, true}) {
            WindowsPrefs::instance().minimiseToTray.set(minimise);
            words << state.startOnBootSubtitle();
        }
        for (const QString &w : words)
            QVERIFY2(!w.contains(u"Windows"_s), qPrintable(w));
#endif
    }
};

// A GUI-less test main is enough here; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(SettingsScreenTest)
#include "settings_screen_test.moc"
