/*
 * Drives the desktop tray controller, WindowsTray, against FakeDesktop and FakeLogOnStore.
 * FakeDesktop answers the tray and window-control method channels on an in-process messenger and
 * records every call. FakeLogOnStore is an in-memory launch-at-login backend. init() gives each
 * test a fresh settings file and fresh fakes. startTray() follows the start-up order: load prefs,
 * build the tray, configureWindow, then start. checkInvariant, called throughout, requires the
 * window's prevent-close flag to equal the minimise-to-tray preference through setters, failures
 * and close requests. Other tests cover icon lookup, bringing the log-on entry in line, menu and
 * icon events, and what a close request does in each state.
 */
#include "support/stderr_capture.h"
#include "core/tray/windows_prefs.h"
#include "core/tray/windows_tray.h"

#include "errors/exception.h"
#include "launch_at_login/launch_at_login.h"
#include "settings/settings_store.h"
#include "support/await.h"

#include <engine/method_channel.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

#include <cstdio>

namespace {

// The tray and window-control plug-ins as recording stand-ins on one in-process messenger.
struct FakeDesktop {
    engine::Messenger messenger;
    engine::MethodChannel tray{&messenger, QStringLiteral("vantorel/tray"), engine::ChannelSide::plugin};
    engine::MethodChannel window{&messenger, QStringLiteral("vantorel/window_control"), engine::ChannelSide::plugin};
    // Every call in arrival order, prefixed "tray." or "window.". Window calls with an argument
    // append it in parentheses, e.g. "window.setPreventClose(true)".
    QStringList calls;
    // A listed call is still recorded in calls before it fails.
    QStringList failing;  // calls answered with an error, e.g. "tray.initSystemTray"
    // Set only by the handlers below, and only when a call succeeds, so they reflect what the
    // plug-ins were last told.
    bool preventClose = false;
    bool hidden = false;
    bool closed = false;
    bool trayAvailable = true;
    bool iconShown = false;
    // Arguments of the last initSystemTray. menu holds the items of the last setContextMenu, and
    // destroy clears it.
    QVariantMap icon;
    QVariantList menu;

    FakeDesktop()
    {
        // The call is recorded first, then refused if listed in failing, so a refused call changes
        // none of the fake's state.
        tray.setMethodCallHandler([this](const QString &method, const QVariant &args, engine::MethodResult result) {
            calls << QStringLiteral("tray.") + method;
            if (failing.contains(QStringLiteral("tray.") + method))
                return result.error(QStringLiteral("bad-icon"), QStringLiteral("refused ") + method);
            // isAvailable is the only method answered with a value, taken from trayAvailable.
            if (method == QLatin1String("isAvailable"))
                return result.success(trayAvailable);
            if (method == QLatin1String("initSystemTray")) {
                icon = args.toMap();
                iconShown = true;
            } else if (method == QLatin1String("setContextMenu")) {
                menu = args.toMap().value(QStringLiteral("items")).toList();
            } else if (method == QLatin1String("destroy")) {
                iconShown = false;
                menu.clear();
            }
            // Any other method, known or not, succeeds with no value.
            result.success();
        });
        window.setMethodCallHandler([this](const QString &method, const QVariant &args, engine::MethodResult result) {
            calls << QStringLiteral("window.") + method
                         + (args.isValid() ? QStringLiteral("(") + args.toString() + QLatin1Char(')') : QString());
            if (failing.contains(QStringLiteral("window.") + method))
                return result.error(QStringLiteral("no-window"), QStringLiteral("refused ") + method);
            if (method == QLatin1String("setPreventClose"))
                preventClose = args.toBool();
            else if (method == QLatin1String("hide"))
                hidden = true;
            else if (method == QLatin1String("show"))
                hidden = false;
            else if (method == QLatin1String("close"))
                closed = true;
            result.success();
        });
    }

    // "label", "[x] label", "[ ] label" or "---".
    QStringList menuLabels() const
    {
        QStringList out;
        for (const QVariant &v : menu) {
            const QVariantMap item = v.toMap();
            const QString kind = item.value(QStringLiteral("kind")).toString();
            if (kind == QLatin1String("separator"))
                out << QStringLiteral("---");
            else if (kind == QLatin1String("checkbox"))
                out << (item.value(QStringLiteral("checked")).toBool() ? QStringLiteral("[x] ")
                                                                       : QStringLiteral("[ ] "))
                           + item.value(QStringLiteral("label")).toString();
            else
                out << item.value(QStringLiteral("label")).toString();
            // Any non-separator item without a true "enabled" value is marked disabled, so a
            // missing key counts as disabled too.
            if (kind != QLatin1String("separator") && !item.value(QStringLiteral("enabled")).toBool())
                out.last() += QStringLiteral(" (disabled)");
        }
        return out;
    }

    // The plug-in's calls to the application.
    void choose(const QString &label)
    {
        // Sends back the key of the first item whose label matches, as a click in the plug-in
        // would. An unknown label fails the running test instead of silently doing nothing.
        for (const QVariant &v : menu) {
            const QVariantMap item = v.toMap();
            if (item.value(QStringLiteral("label")).toString() == label) {
                tray.invokeMethod(QStringLiteral("onMenuItemClick"),
                                  QVariantMap{{QStringLiteral("key"), item.value(QStringLiteral("key"))}});
                return;
            }
        }
        QTest::qFail(qPrintable(QStringLiteral("no menu item ") + label), __FILE__, __LINE__);
    }
    void trayEvent(const QString &event)
    {
        // Sends the raw event name; what each name means is up to the tray.
        tray.invokeMethod(QStringLiteral("onTrayIconEvent"), QVariantMap{{QStringLiteral("event"), event}});
    }
    void requestClose() { window.invokeMethod(QStringLiteral("onWindowClose")); }
};

// In-memory log-on entries.
struct FakeLogOnStore : LaunchAtLoginBackend {
    // enabled stands for whether the log-on entry exists. fail makes enable and disable throw
    // after the call is recorded, leaving enabled unchanged.
    bool enabled = false;
    bool fail = false;
    QStringList calls;
    // The last entry passed to isEnabled or enable, so tests can check the name, path and package
    // the tray supplied.
    LaunchAtLoginEntry entry;

    bool isEnabled(const LaunchAtLoginEntry &e) override
    {
        calls << QStringLiteral("isEnabled");
        entry = e;
        return enabled;
    }
    void enable(const LaunchAtLoginEntry &e) override
    {
        calls << QStringLiteral("enable");
        if (fail)
            throw Exception(QStringLiteral("log-on store refused"));
        entry = e;
        enabled = true;
    }
    void disable(const LaunchAtLoginEntry &) override
    {
        calls << QStringLiteral("disable");
        if (fail)
            throw Exception(QStringLiteral("log-on store refused"));
        enabled = false;
    }
};

// Creates the parent folders and a three-byte file. Returns true only if both the open and the
// full write succeed.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("ico") == 3;
}

// The start-at-log-on item in the words of the settings screen of the build.
#ifdef Q_OS_WIN
const QString kStart = QStringLiteral("Start with Windows");
#else
const QString kStart = QStringLiteral("Start at log-in");
#endif
// Index 1 is the start-at-log-on checkbox and index 2 the minimise one; later tests index the
// labels directly.
const QStringList kBothOn{"Open Vantorel", "[x] " + kStart, "[x] Minimise to tray on close", "---", "Quit"};
const QStringList kBothOff{"Open Vantorel", "[ ] " + kStart, "[ ] Minimise to tray on close", "---", "Quit"};

}  // namespace

class WindowsTrayTest : public QObject {
    Q_OBJECT
private slots:
    // Points the settings singleton at a fresh file and resets WindowsPrefs, so a value set by one
    // test cannot leak into the next. The program path sits inside a folder name with a space.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_bundle = m_dir.filePath(QStringLiteral("My Bundle"));
        QVERIFY(QDir().mkpath(m_bundle));
        m_executable = m_bundle + QStringLiteral("/vantorel");
        SettingsStore::setInstancePath(m_dir.filePath(QStringLiteral("settings.json")));
        QFile::remove(m_dir.filePath(QStringLiteral("settings.json")));
        WindowsPrefs::resetInstance();
        m_desktop = std::make_unique<FakeDesktop>();
        m_window = std::make_unique<WindowController>(&m_desktop->messenger);
        auto store = std::make_unique<FakeLogOnStore>();
        // The raw pointer is taken before the store moves into LaunchAtLogin, which owns it from
        // then on. m_logOn stays valid until m_launch is reset.
        m_logOn = store.get();
        m_launch = std::make_unique<LaunchAtLogin>(std::move(store));
        m_opened = m_quit = 0;
    }
    // Releases the tray before the objects it was built from, then deletes the bundle folder so
    // icon files from one data row do not affect the next.
    void cleanup()
    {
        m_tray.reset();
        m_launch.reset();
        m_window.reset();
        m_desktop.reset();
        QDir(m_bundle).removeRecursively();
    }

    void configureWindowSetsPreventCloseToTheSetting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("preventClose");
        // An invalid QVariant means nothing is stored, and the expected default is on.
        QTest::newRow("default") << QVariant() << true;
        QTest::newRow("on") << QVariant(true) << true;
        QTest::newRow("off") << QVariant(false) << false;
    }

    void configureWindowSetsPreventCloseToTheSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, preventClose);
        if (stored.isValid())
            SettingsStore::instance().setBool(QLatin1String(WindowsPrefs::kMinimiseToTrayKey), stored.toBool());
        loadPrefs();
        makeTray();
        // The fake starts with the opposite value, so the comparison below proves configureWindow
        // really sent setPreventClose.
        m_desktop->preventClose = !preventClose;
        awaitTask(m_tray->configureWindow());
        QCOMPARE(m_desktop->preventClose, preventClose);
        checkInvariant();
        QVERIFY(m_window->hasListener(m_tray.get()));
        // configureWindow makes exactly one plug-in call and nothing on the tray channel.
        QCOMPARE(m_desktop->calls,
                 QStringList{QStringLiteral("window.setPreventClose(%1)").arg(preventClose ? "true" : "false")});
    }

    void startShowsTheIconWithItsMenuOnce()
    {
        touch(m_bundle + QStringLiteral("/data/assets/icon/tray.ico"));
        startTray();
        QCOMPARE(m_logOn->entry.appName, QStringLiteral("Vantorel"));
        QCOMPARE(m_logOn->entry.appPath, m_executable);
        QCOMPARE(m_logOn->entry.packageName, QStringLiteral("vantorel_pkg"));
        QCOMPARE(m_logOn->calls, QStringList{QStringLiteral("isEnabled")});  // off and absent: nothing to change
        const QString iconPath = m_bundle + QStringLiteral("/data/assets/icon/tray.ico");
        QVERIFY2(
            m_log.contains(QStringLiteral("WindowsTray: using icon ") + iconPath + QStringLiteral(" (exists: true)\n")),
            qPrintable(m_log));
        QCOMPARE(m_desktop->icon,
                 (QVariantMap{{"title", "Vantorel"}, {"toolTip", "Vantorel — live alerts"}, {"iconPath", iconPath}}));
        QCOMPARE(m_desktop->menuLabels(),
                 (QStringList{"Open Vantorel", "[ ] " + kStart, "[x] Minimise to tray on close", "---", "Quit"}));
        QVERIFY(m_tray->isStarted());
        checkInvariant();

        // A second start must do nothing: no new plug-in calls, no new log-on calls and no output
        // on standard error.
        const QStringList callsBefore = m_desktop->calls;
        const QStringList logOnBefore = m_logOn->calls;
        StderrCapture capture;
        awaitTask(m_tray->start([this] { ++m_opened; }, [this] { ++m_quit; }));
        QCOMPARE(m_desktop->calls, callsBefore);  // no second icon
        QCOMPARE(m_logOn->calls, logOnBefore);    // not set up again
        QCOMPARE(capture.text(), QString());
    }

    void iconPathTriesThreePlacesThenTheRelativeFallback_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("exists");
        // present lists files made under the bundle, and a trailing slash makes a folder instead.
        // Lookup order is tray.ico, then app_icon.ico under assets, then app_icon.ico beside the
        // program.
        QTest::newRow("tray icon") << QStringList{"data/assets/icon/tray.ico", "data/assets/icon/app_icon.ico",
                                                  "app_icon.ico"}
                                   << "data/assets/icon/tray.ico" << true;
        QTest::newRow("asset app icon") << QStringList{"data/assets/icon/app_icon.ico", "app_icon.ico"}
                                        << "data/assets/icon/app_icon.ico" << true;
        QTest::newRow("beside the program") << QStringList{"app_icon.ico"} << "app_icon.ico" << true;
        QTest::newRow("a folder is not a file") << QStringList{"data/assets/icon/tray.ico/"} << "" << false;
        QTest::newRow("none") << QStringList{} << "" << false;
    }

    void iconPathTriesThreePlacesThenTheRelativeFallback()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QFETCH(bool, exists);
        for (const QString &file : present) {
            if (file.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(m_bundle + QLatin1Char('/') + file));
            else
                QVERIFY(touch(m_bundle + QLatin1Char('/') + file));
        }
        startTray();
        // With no file found, the tray gets the relative fallback path unchanged rather than
        // joined to the bundle, and the log line reports it as not existing.
        const QString path = expected.isEmpty() ? QStringLiteral("windows/runner/resources/app_icon.ico")
                                                : m_bundle + QLatin1Char('/') + expected;
        QCOMPARE(m_desktop->icon.value(QStringLiteral("iconPath")).toString(), path);
        const QString line = QStringLiteral("WindowsTray: using icon ") + path + QStringLiteral(" (exists: ")
                             + (exists ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")\n");
        QVERIFY2(m_log.contains(line), qPrintable(m_log));
    }

    void iconPathCheckFailureEndsStart()
    {
        // A folder name no file system takes: the existence check itself fails.
        m_executable = m_dir.filePath(QString(300, QLatin1Char('x')) + QStringLiteral("/vantorel"));
        loadPrefs();
        makeTray();
        awaitTask(m_tray->configureWindow());
        try {
            awaitTask(m_tray->start([this] { ++m_opened; }, [this] { ++m_quit; }));
            QFAIL("start succeeded");
        } catch (const FileSystemException &e) {
            QVERIFY2(e.toString().startsWith(
                         QStringLiteral("FileSystemException: Cannot check existence of file, path = '")),
                     qPrintable(e.toString()));
            QVERIFY(e.path().endsWith(QStringLiteral("tray.ico")));
        }
        // The failure stops start before the icon is created, but after the log-on entry was
        // checked.
        QVERIFY(!m_desktop->calls.contains(QStringLiteral("tray.initSystemTray")));
        QCOMPARE(m_logOn->calls, QStringList{QStringLiteral("isEnabled")});  // in line before the failure
        // Started stays on: no retry.
        awaitTask(m_tray->start([this] { ++m_opened; }, [this] { ++m_quit; }));
        QVERIFY(!m_desktop->calls.contains(QStringLiteral("tray.initSystemTray")));
        // No icon: a close request quits even with minimise-to-tray on.
        m_desktop->requestClose();
        // With no icon, the close request ends in the quit action and the window is not hidden.
        QTRY_COMPARE(m_quit, 1);
        QVERIFY(!m_desktop->hidden);
    }

    void startBringsTheLogOnEntryInLine_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("entryBefore");
        QTest::addColumn<QStringList>("calls");
        // Only a mismatch between the setting and the existing entry calls enable or disable, and
        // always after the isEnabled check.
        QTest::newRow("on, absent: created") << true << false << QStringList{"isEnabled", "enable"};
        QTest::newRow("off, present: removed") << false << true << QStringList{"isEnabled", "disable"};
        QTest::newRow("on, present") << true << true << QStringList{"isEnabled"};
        QTest::newRow("off, absent") << false << false << QStringList{"isEnabled"};
    }

    void startBringsTheLogOnEntryInLine()
    {
        QFETCH(bool, setting);
        QFETCH(bool, entryBefore);
        QFETCH(QStringList, calls);
        SettingsStore::instance().setBool(QLatin1String(WindowsPrefs::kStartOnBootKey), setting);
        m_logOn->enabled = entryBefore;
        startTray();
        QCOMPARE(m_logOn->calls, calls);
        QCOMPARE(m_logOn->enabled, setting);
    }

    void startWritesTheAutostartEntry_data()
    {
        QTest::addColumn<bool>("setting");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    // The real XDG store in a private XDG_CONFIG_HOME, with a program path that has spaces.
    void startWritesTheAutostartEntry()
    {
        QFETCH(bool, setting);
        const QString config = m_dir.filePath(QStringLiteral("xdg"));
        // XDG_CONFIG_HOME points at the temporary folder, so the real backend writes there; it is
        // unset at the end of the test.
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        const QString entry = config + QStringLiteral("/autostart/vantorel_pkg.desktop");
        QDir(config).removeRecursively();
        // The backend is swapped before startTray builds the tray, so the tray uses the real
        // store.
        m_launch->setBackend(std::make_unique<XdgAutostartBackend>());
        if (!setting) {
            // Left by an earlier run with the setting on.
            LaunchAtLogin earlier(std::make_unique<XdgAutostartBackend>());
            earlier.setup(QStringLiteral("Vantorel"), m_executable, QStringLiteral("vantorel_pkg"));
            awaitTask(earlier.enable());
            QVERIFY(QFile::exists(entry));
        }
        SettingsStore::instance().setBool(QLatin1String(WindowsPrefs::kStartOnBootKey), setting);
        startTray();
        QCOMPARE(QFile::exists(entry), setting);
        if (setting) {
            QFile file(entry);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The Exec line must quote the whole path, because the bundle folder name has a space.
            QVERIFY(file.readAll().contains("\nExec=\"" + m_executable.toUtf8() + "\"\n"));
        }
        // Switched from the menu after start: the entry follows.
        awaitTask(m_tray->setStartOnBoot(!setting));
        QCOMPARE(QFile::exists(entry), !setting);
        qunsetenv("XDG_CONFIG_HOME");
    }

    void iconEvents_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("opened");
        QTest::addColumn<bool>("popUp");
        // Only click and double-click open the window, only right-click pops up the menu, and
        // other names are ignored.
        QTest::newRow("click") << "click" << 1 << false;
        QTest::newRow("double-click") << "double-click" << 1 << false;
        QTest::newRow("right-click") << "right-click" << 0 << true;
        QTest::newRow("middle-click") << "middle-click" << 0 << false;
        QTest::newRow("unknown") << "hover" << 0 << false;
    }

    void iconEvents()
    {
        QFETCH(QString, event);
        QFETCH(int, opened);
        QFETCH(bool, popUp);
        startTray();
        m_desktop->trayEvent(event);
        m_desktop->trayEvent(QStringLiteral("sync"));
        QTest::qWait(20);
        QTRY_COMPARE(m_opened, opened);
        if (popUp)
            QTRY_VERIFY(m_desktop->calls.contains(QStringLiteral("tray.popUpContextMenu")));
        // The second wait gives a late popUpContextMenu time to appear, so the equality check also
        // catches an unwanted pop-up.
        QTest::qWait(20);
        QCOMPARE(m_desktop->calls.contains(QStringLiteral("tray.popUpContextMenu")), popUp);
        QCOMPARE(m_quit, 0);
    }

    void menuOpenAndQuit()
    {
        startTray();
        m_desktop->choose(QStringLiteral("Open Vantorel"));
        QTRY_COMPARE(m_opened, 1);
        m_desktop->choose(QStringLiteral("Quit"));
        QTRY_COMPARE(m_quit, 1);
        // Quit calls only the quit action; the open count stays at 1.
        QCOMPARE(m_opened, 1);
    }

    // Turning minimise-to-tray off from the menu also turns start-at-log-on off and removes the
    // log-on entry.
    void minimiseOffFromTheMenuTurnsBothOff()
    {
        SettingsStore::instance().setBool(QLatin1String(WindowsPrefs::kStartOnBootKey), true);
        startTray();
        QVERIFY(m_logOn->enabled);
        QCOMPARE(m_desktop->menuLabels(), kBothOn);

        m_desktop->choose(QStringLiteral("Minimise to tray on close"));
        QTRY_COMPARE(m_desktop->menuLabels(), kBothOff);
        QVERIFY(!prefs().minimiseToTray.value());
        QVERIFY(!prefs().startOnBoot.value());
        QVERIFY(!m_logOn->enabled);  // the log-on entry is removed
        QVERIFY(!m_desktop->preventClose);
        checkInvariant();
        // Both values are written to the settings file, not only held in memory.
        QCOMPARE(SettingsStore::instance().getBool(QLatin1String(WindowsPrefs::kMinimiseToTrayKey)),
                 std::optional<bool>(false));
        QCOMPARE(SettingsStore::instance().getBool(QLatin1String(WindowsPrefs::kStartOnBootKey)),
                 std::optional<bool>(false));

        // On again: start with Windows stays off.
        m_desktop->choose(QStringLiteral("Minimise to tray on close"));
        QTRY_COMPARE(m_desktop->menuLabels(),
                     (QStringList{"Open Vantorel", "[ ] " + kStart, "[x] Minimise to tray on close", "---", "Quit"}));
        QVERIFY(m_desktop->preventClose);
        QVERIFY(!m_logOn->enabled);
        checkInvariant();
    }

    // The reverse does not hold: start-at-log-on can be turned on while minimise stays off, and
    // prevent-close stays off with it.
    void startWithWindowsFromTheMenuWhileMinimiseIsOff()
    {
        SettingsStore::instance().setBool(QLatin1String(WindowsPrefs::kMinimiseToTrayKey), false);
        startTray();
        QVERIFY(!m_desktop->preventClose);
        m_desktop->choose(kStart);
        QTRY_COMPARE(m_desktop->menuLabels(),
                     (QStringList{"Open Vantorel", "[x] " + kStart, "[ ] Minimise to tray on close", "---", "Quit"}));
        QVERIFY(prefs().startOnBoot.value());
        QVERIFY(m_logOn->enabled);
        QVERIFY(!prefs().minimiseToTray.value());
        checkInvariant();
        m_desktop->choose(kStart);
        QTRY_VERIFY(!m_logOn->enabled);
        QTRY_COMPARE(m_desktop->menuLabels(), kBothOff);
    }

    void setterSequenceKeepsTheInvariant()
    {
        startTray();
        // Includes repeated values, such as minimise false twice in a row, so a call that changes
        // nothing must keep the state too.
        const QList<QPair<const char *, bool>> steps{{"minimise", false}, {"boot", true},    {"minimise", true},
                                                     {"boot", false},     {"boot", true},    {"minimise", false},
                                                     {"minimise", false}, {"minimise", true}};
        // After every step, the log-on entry, the menu checkboxes at indexes 1 and 2, and the
        // preferences must all agree.
        for (const auto &[which, value] : steps) {
            if (qstrcmp(which, "minimise") == 0)
                awaitTask(m_tray->setMinimiseToTray(value));
            else
                awaitTask(m_tray->setStartOnBoot(value));
            checkInvariant();
            QCOMPARE(m_logOn->enabled, prefs().startOnBoot.value());
            QCOMPARE(m_desktop->menuLabels()[1].startsWith(QStringLiteral("[x]")), prefs().startOnBoot.value());
            QCOMPARE(m_desktop->menuLabels()[2].startsWith(QStringLiteral("[x]")), prefs().minimiseToTray.value());
        }
    }

    void closeRequest_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("iconFails");
        QTest::addColumn<bool>("start");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("minimise on: hidden") << true << true << false << true << "hidden";
        QTest::newRow("minimise off: quits") << false << true << false << true << "quit";
        QTest::newRow("no notification area: quits") << true << false << false << true << "quit";
        QTest::newRow("no icon: quits") << true << true << true << true << "quit";
        QTest::newRow("availability unknown: quits") << true << true << false << true << "quit-unknown";
        // Start-up ended before the tray started (the start-up error screen): no quit action,
        // so the window is closed for good.
        QTest::newRow("before start, on: closes") << true << true << false << false << "closed";
        QTest::newRow("before start, off: closes") << false << true << false << false << "closed";
    }

    void closeRequest()
    {
        QFETCH(bool, minimise);
        QFETCH(bool, trayAvailable);
        QFETCH(bool, iconFails);
        QFETCH(bool, start);
        QFETCH(QString, outcome);
        SettingsStore::instance().setBool(QLatin1String(WindowsPrefs::kMinimiseToTrayKey), minimise);
        m_desktop->trayAvailable = trayAvailable;
        if (iconFails)
            m_desktop->failing << QStringLiteral("tray.initSystemTray");
        // With start false, the tray is configured but never started, so it has no open or quit
        // action.
        if (start) {
            startTray();
        } else {
            loadPrefs();
            makeTray();
            awaitTask(m_tray->configureWindow());
        }
        // isAvailable is made to fail only after start, so it is the check made at close time that
        // fails.
        if (outcome == QLatin1String("quit-unknown"))
            m_desktop->failing << QStringLiteral("tray.isAvailable");
        m_desktop->requestClose();
        // The fake just records this window call and succeeds; the wait after it lets the close
        // handling finish.
        m_desktop->window.invokeMethod(QStringLiteral("sync"));
        QTest::qWait(50);
        QCOMPARE(m_desktop->hidden, outcome == QLatin1String("hidden"));
        QCOMPARE(m_quit, outcome.startsWith(QLatin1String("quit")) ? 1 : 0);
        QCOMPARE(m_desktop->iconShown, start && !iconFails);  // the icon stays
        if (outcome == QLatin1String("closed")) {
            // When the window is really closed, prevent-close has been switched off first.
            QTRY_VERIFY(m_desktop->closed);
            QVERIFY(!m_desktop->preventClose);
            return;
        }
        QVERIFY(!m_desktop->closed);
        checkInvariant();
        if (outcome == QLatin1String("hidden")) {
            // The icon brings the window back.
            m_desktop->trayEvent(QStringLiteral("click"));
            QTRY_COMPARE(m_opened, 1);
        }
    }

    // The window step of start-up failed, so the tray never listened to the window; switching
    // minimise-to-tray on later turns prevent-close on, and a close request still ends it all.
    void closeRequestNoOneListensToCloses()
    {
        SettingsStore::instance().setBool(QLatin1String(WindowsPrefs::kMinimiseToTrayKey), false);
        loadPrefs();
        makeTray();
        // start is called without configureWindow, so the tray is not listening to the window.
        awaitTask(m_tray->start([this] { ++m_opened; }, [this] { ++m_quit; }));
        QVERIFY(!m_window->hasListener(m_tray.get()));
        awaitTask(m_tray->setMinimiseToTray(true));
        QVERIFY(m_desktop->preventClose);
        m_desktop->requestClose();
        QTRY_VERIFY(m_desktop->closed);
        QVERIFY(!m_desktop->preventClose);
        QVERIFY(!m_desktop->hidden);
        // The last two calls give the order: prevent-close off first, then close.
        QCOMPARE(m_desktop->calls.mid(m_desktop->calls.size() - 2),
                 (QStringList{"window.setPreventClose(false)", "window.close"}));
    }

    void iconFailureIsOnlyLogged()
    {
        SettingsStore::instance().setBool(QLatin1String(WindowsPrefs::kStartOnBootKey), true);
        m_desktop->failing << QStringLiteral("tray.initSystemTray");
        // The icon failure is logged, not thrown. The log-on entry was set up earlier in start, so
        // it is already on.
        startTray();
        QVERIFY2(m_log.contains(QStringLiteral(
                     "WindowsTray: initSystemTray failed: PlatformException(bad-icon, refused initSystemTray)\n")),
                 qPrintable(m_log));
        QVERIFY(m_logOn->enabled);  // already in line
        QVERIFY(!m_tray->hasIcon());
        QVERIFY(!m_desktop->calls.contains(QStringLiteral("tray.setContextMenu")));
        // The setters still work; there is no menu to rebuild.
        awaitTask(m_tray->setStartOnBoot(false));
        QVERIFY(!m_logOn->enabled);
        QVERIFY(!m_desktop->calls.contains(QStringLiteral("tray.setContextMenu")));
    }

    void menuFailureIsOnlyLogged()
    {
        m_desktop->failing << QStringLiteral("tray.setContextMenu");
        startTray();
        QVERIFY2(m_log.contains(QStringLiteral(
                     "WindowsTray: initSystemTray failed: PlatformException(bad-icon, refused setContextMenu)\n")),
                 qPrintable(m_log));
        // A menu failure leaves the icon in place. hasIcon is true and closes still hide, but icon
        // events go unhandled.
        QVERIFY(m_tray->hasIcon());
        // With the icon there, a close request still hides.
        m_desktop->requestClose();
        QTRY_VERIFY(m_desktop->hidden);
        // No event handler was registered.
        m_desktop->trayEvent(QStringLiteral("click"));
        QTest::qWait(20);
        QCOMPARE(m_opened, 0);
    }

    void storeFailureKeepsPreventCloseWithTheSetting()
    {
        startTray();
        // From here on the store cannot be written: its folder is a file.
        QVERIFY(touch(m_dir.filePath(QStringLiteral("not-a-folder"))));
        // Points the store at a path under a plain file, then re-runs prefs init so writes fail
        // from here on.
        SettingsStore::setInstancePath(m_dir.filePath(QStringLiteral("not-a-folder/settings.json")));
        awaitTask(prefs().init());
        const QStringList menuCallsBefore = m_desktop->calls.filter(QStringLiteral("setContextMenu"));
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(m_tray->setMinimiseToTray(false)));
        QVERIFY(!prefs().minimiseToTray.value());  // the value changed before the write failed
        QVERIFY(!m_desktop->preventClose);         // and prevent-close followed it
        checkInvariant();
        QCOMPARE(m_desktop->calls.filter(QStringLiteral("setContextMenu")), menuCallsBefore);  // later steps skipped

        // setStartOnBoot fails the same way: the value changes, the write fails, and the log-on
        // step after it never runs.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(m_tray->setStartOnBoot(true)));
        QVERIFY(prefs().startOnBoot.value());
        QVERIFY(!m_logOn->enabled);  // skipped
    }

    void windowFailureEndsTheSetter()
    {
        startTray();
        m_desktop->failing << QStringLiteral("window.setPreventClose");
        // A refused setPreventClose throws PlatformException after the preference has already
        // changed.
        QVERIFY_THROWS_EXCEPTION(PlatformException, awaitTask(m_tray->setMinimiseToTray(false)));
        QVERIFY(!prefs().minimiseToTray.value());
        QCOMPARE(m_desktop->menuLabels()[2], QStringLiteral("[x] Minimise to tray on close"));  // not rebuilt
        // The decision on close follows the setting: quit.
        m_desktop->requestClose();
        QTRY_COMPARE(m_quit, 1);
    }

    void logOnFailureEndsTheSetter()
    {
        startTray();
        m_logOn->fail = true;
        // The backend's Exception comes out of setStartOnBoot as is, and the preference keeps its
        // new value.
        QVERIFY_THROWS_EXCEPTION(Exception, awaitTask(m_tray->setStartOnBoot(true)));
        QVERIFY(prefs().startOnBoot.value());
        QCOMPARE(m_desktop->menuLabels()[1], "[ ] " + kStart);  // not rebuilt
    }

    // Before start, setMinimiseToTray still drives prevent-close. setStartOnBoot stores its value,
    // then throws StateError without touching the backend.
    void settersBeforeStart()
    {
        loadPrefs();
        makeTray();
        awaitTask(m_tray->configureWindow());
        // The menu is not built before start.
        awaitTask(m_tray->setMinimiseToTray(false));
        QVERIFY(!m_desktop->preventClose);
        checkInvariant();
        QVERIFY(!m_desktop->calls.contains(QStringLiteral("tray.setContextMenu")));
        // Start at log-on is not set up yet.
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(m_tray->setStartOnBoot(true)));
        QVERIFY(prefs().startOnBoot.value());
        QVERIFY(m_logOn->calls.isEmpty());
    }

    void disposeStopsListeningAndRemovesTheIcon()
    {
        startTray();
        awaitTask(m_tray->dispose());
        QVERIFY(!m_desktop->iconShown);
        QVERIFY(!m_window->hasListener(m_tray.get()));
        m_desktop->requestClose();
        m_desktop->window.invokeMethod(QStringLiteral("sync"));
        QTest::qWait(20);
        // After dispose, a close request neither hides nor quits, since the tray no longer
        // listens.
        QVERIFY(!m_desktop->hidden);
        QCOMPARE(m_quit, 0);
    }

    void quitActionClosesTheWindow_data()
    {
        QTest::addColumn<QStringList>("failing");
        // Each row makes one quitting step fail. The later steps still run in the same order, and
        // "quitting anyway" is printed only when something failed.
        QTest::newRow("all well") << QStringList{};
        QTest::newRow("icon removal fails") << QStringList{"tray.destroy"};
        QTest::newRow("prevent-close fails") << QStringList{"window.setPreventClose"};
    }

    void quitActionClosesTheWindow()
    {
        QFETCH(QStringList, failing);
        startTray();
        m_desktop->failing = failing;
        StderrCapture capture;
        awaitTask(quitApplication(*m_tray, *m_window));
        QVERIFY(m_desktop->closed);
        // Only the calls from tray.destroy onward are compared, so the calls made during start do
        // not count.
        const QStringList tail = m_desktop->calls.mid(m_desktop->calls.indexOf(QStringLiteral("tray.destroy")));
        QCOMPARE(tail, (QStringList{"tray.destroy", "window.setPreventClose(false)", "window.close"}));
        QVERIFY(!m_window->hasListener(m_tray.get()));
        QCOMPARE(capture.text().contains(QStringLiteral("quitting anyway")), !failing.isEmpty());
    }

private:
    WindowsPrefs &prefs() { return WindowsPrefs::instance(); }
    void loadPrefs() { awaitTask(prefs().init()); }
    // versionInfo supplies the product and internal names, which startShowsTheIconWithItsMenuOnce
    // expects as the log-on entry's app and package names.
    void makeTray()
    {
        WindowsTrayPlatform platform;
        platform.window = m_window.get();
        platform.trayMessenger = &m_desktop->messenger;
        platform.launchAtLogin = m_launch.get();
        platform.executablePath = m_executable;
        platform.versionInfo = [] {
            VersionInfo info;
            info.productName = QStringLiteral("Vantorel");
            info.internalName = QStringLiteral("vantorel_pkg");
            return info;
        };
        m_tray = std::make_unique<WindowsTray>(std::move(platform));
    }
    // As start-up does it: settings, configureWindow, then start after the first frame.
    void startTray()
    {
        loadPrefs();
        makeTray();
        awaitTask(m_tray->configureWindow());
        checkInvariant();
        // Standard error during start is kept in m_log for tests that check the icon and failure
        // messages.
        StderrCapture capture;
        awaitTask(m_tray->start([this] { ++m_opened; }, [this] { ++m_quit; }));
        m_log = capture.text();
        checkInvariant();
    }
    // The fake's flag holds the last accepted setPreventClose, so this compares what the window
    // was told with the stored preference.
    void checkInvariant() { QCOMPARE(m_desktop->preventClose, prefs().minimiseToTray.value()); }

    // One temporary folder for the whole test object; init and cleanup reset what is inside it.
    QTemporaryDir m_dir;
    QString m_bundle;
    QString m_executable;
    QString m_log;
    std::unique_ptr<FakeDesktop> m_desktop;
    std::unique_ptr<WindowController> m_window;
    FakeLogOnStore *m_logOn = nullptr;
    std::unique_ptr<LaunchAtLogin> m_launch;
    std::unique_ptr<WindowsTray> m_tray;
    // Counts of calls to the open and quit actions passed to start.
    int m_opened = 0;
    int m_quit = 0;
};

// Runs the tests under a core application object without a GUI; the plug-ins are fakes, so no
// window is needed.
QTEST_GUILESS_MAIN(WindowsTrayTest)
#include "windows_tray_test.moc"
