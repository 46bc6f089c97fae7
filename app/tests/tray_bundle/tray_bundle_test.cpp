// The bundle's notification-area icon, window close and quit, seen from outside the process: the
// icon and its menu over D-Bus (StatusNotifierItem, com.canonical.dbusmenu), the window over X.
// Each case runs build/bundle/vantorel signed out, on a private session bus with (or without) the
// stand-in StatusNotifierWatcher, in a fresh profile, with every address on closed loopback ports.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include "support/private_bus.h"
#include "support/status_notifier_item.h"
#include "tests/tray_bundle/x_windows.h"

namespace {

// The well-known bus name the watcher process must own before the app starts. It is also the
// interface used to read its registered items.
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kMinimise = QStringLiteral("Minimise to tray on close");
constexpr int kStartTimeout = 45000;  // start-up of the whole program on a loaded machine
// Limit for waits once start-up is over: exits, unregistering, autostart changes.
constexpr int kTimeout = 20000;

// Port 0 makes the system pick a free port. The server closes when it goes out of scope, so
// connections to that port are refused. If listening fails, the result is 9.
int closedLoopbackPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 9;
}

// Top-level labels as menuLabels() reports them: a check box prefix "[x] " or "[ ] " on the two
// toggles and "---" for the separator. For example, (false, true) gives Open Vantorel, "[ ] Start
// at log-in", "[x] Minimise to tray on close", "---", Quit.
QStringList expectedMenu(bool startOnBoot, bool minimise)
{
    return {QStringLiteral("Open Vantorel"),
            (startOnBoot ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + QStringLiteral("Start at log-in"),
            (minimise ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + kMinimise, QStringLiteral("---"),
            QStringLiteral("Quit")};
}

}  // namespace

class TrayBundleTest : public QObject {
    Q_OBJECT

private slots:
    // Every case needs the bundle's binary, an X display and a working X connection, so a missing
    // one fails here once.
    void initTestCase()
    {
        const QString bundle = qEnvironmentVariable("VANTOREL_BUNDLE_DIR");
        m_binary = QDir(bundle).filePath(QStringLiteral("vantorel"));
        QVERIFY2(!bundle.isEmpty() && QFile::exists(m_binary), qPrintable(QStringLiteral("no bundle at ") + m_binary));
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X display (Xvfb)");
        QVERIFY2(m_x.isConnected(), "cannot connect to the X display");
    }

    // Each case gets a fresh profile with its own home and XDG folders. The runtime folder is made
    // owner-only, as the XDG base directory rules require. Each case also gets a private bus and a
    // probe connection whose name is new per case, counted by m_cases.
    void init()
    {
        m_profile = std::make_unique<QTemporaryDir>();
        QVERIFY(m_profile->isValid());
        for (const char *folder : {"home", "config", "data", "cache", "state", "runtime"})
            QVERIFY(QDir().mkpath(m_profile->filePath(QString::fromLatin1(folder))));
        QFile::setPermissions(m_profile->filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY2(m_bus->isRunning(), qPrintable(m_bus->error()));
        m_probe = m_bus->connect(QStringLiteral("tray-bundle-probe-%1").arg(++m_cases));
        QVERIFY(m_probe.isConnected());
        m_output.clear();
    }

    // Ends the app first (terminate, then kill after 5 s) so its output is complete before it is
    // dumped on failure. Then the watcher goes, the probe is dropped before its bus, and the
    // profile is removed last because both processes used it.
    void cleanup()
    {
        if (m_app && m_app->state() != QProcess::NotRunning) {
            m_app->terminate();
            if (!m_app->waitForFinished(5000))
                m_app->kill();
            m_app->waitForFinished(2000);
        }
        if (QTest::currentTestFailed())
            qWarning().noquote() << "the application's output:\n" << QString::fromUtf8(m_output);
        m_app.reset();
        if (m_watcher) {
            m_watcher->terminate();
            if (!m_watcher->waitForFinished(3000))
                m_watcher->kill();
            m_watcher.reset();
        }
        // Replacing the probe with an unnamed connection releases it before the bus is torn down.
        m_probe = QDBusConnection(QString());
        m_bus.reset();
        m_profile.reset();
    }

    void iconHasItsToolTipAndMenu()
    {
        startTrayHost();
        startApp();
        QVERIFY(waitForMenu(expectedMenu(false, true)));
        QCOMPARE(itemProperty("Title").toString(), QStringLiteral("Vantorel"));
        QCOMPARE(toolTipTitle(itemProperty("ToolTip")), QStringLiteral("Vantorel — live alerts"));
        QCOMPARE(itemProperty("Status").toString(), QStringLiteral("Active"));
        QVERIFY(waitForWindow(true));
        // The watcher holds exactly one entry, so the process registered its icon only once.
        QCOMPARE(registeredItems().size(), 1);  // one icon for the process
    }

    void closingHidesAndTheIconBringsTheWindowBack_data()
    {
        QTest::addColumn<bool>("minimiseFirst");
        QTest::addColumn<int>("activations");
        QTest::newRow("closed, click") << false << 1;
        QTest::newRow("closed, double click") << false << 2;
        QTest::newRow("minimised, click") << true << 1;
    }

    void closingHidesAndTheIconBringsTheWindowBack()
    {
        QFETCH(bool, minimiseFirst);
        QFETCH(int, activations);
        startTrayHost();
        startApp();
        QVERIFY(waitForMenu(expectedMenu(false, true)));
        QVERIFY(waitForWindow(true));
        // Kept to check at the end that the icon shows this same window rather than a new one.
        const xcb_window_t window = m_x.mainWindow(m_pid);

        if (minimiseFirst) {
            m_x.iconify(window);
        } else {
            m_x.requestClose(window);
        }
        QVERIFY2(waitForWindow(false), "the window is still shown");
        QVERIFY2(m_app->state() == QProcess::Running, "closing with minimise-to-tray on ended the process");
        QCOMPARE(registeredItems().size(), 1);

        // The minimised state reaches the program over X and the click over D-Bus: a click that
        // overtakes the first finds a shown window, so the click is repeated a few times.
        bool shown = false;
        // Retries up to three times only in the minimised case, where a click can overtake the
        // minimise. Closed cases break after their first attempt.
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            // Two Activate calls stand for a double click. The window must still end up shown.
            for (int i = 0; i < activations; ++i)
                QVERIFY(activate());
            // Each attempt waits up to half of kTimeout, 10 s.
            shown = QTest::qWaitFor([&] { return m_x.isViewable(m_x.mainWindow(m_pid)); }, kTimeout / 2);
            if (!minimiseFirst)
                break;
        }
        QVERIFY2(shown, "the icon did not bring the window back");
        QCOMPARE(m_x.mainWindow(m_pid), window);  // the same window, not a new one
        QVERIFY(m_app->state() == QProcess::Running);
    }

    void closingQuitsWhenMinimiseIsOff()
    {
        // Written before startApp, so the app reads it at start.
        writeSettings(QJsonObject{{QStringLiteral("vtrl_win_minimise_to_tray"), false}});
        startTrayHost();
        startApp();
        QVERIFY(waitForMenu(expectedMenu(false, false)));
        QVERIFY(waitForWindow(true));
        m_x.requestClose(m_x.mainWindow(m_pid));
        QVERIFY(waitForExitCode(0));
        // After a normal exit with 0, no window of that pid remains and the icon is unregistered.
        QCOMPARE(m_x.mainWindow(m_pid), xcb_window_t(XCB_NONE));
        QTRY_VERIFY_WITH_TIMEOUT(registeredItems().isEmpty(), kTimeout);
    }

    void turningMinimiseOffTurnsBothOff()
    {
        writeSettings(QJsonObject{{QStringLiteral("vtrl_win_minimise_to_tray"), true},
                                  {QStringLiteral("vtrl_win_start_on_boot"), true}});
        startTrayHost();
        startApp();
        QVERIFY(waitForMenu(expectedMenu(true, true)));
        // Start-at-log-in on means one .desktop entry in the profile's autostart folder once the
        // app has applied the setting.
        QTRY_COMPARE_WITH_TIMEOUT(autostartEntries().size(), 1, kTimeout);

        // One click on the minimise toggle turns off both settings, which shows in the menu, the
        // autostart folder and the stored file.
        QVERIFY(chooseMenuItem(kMinimise));
        QVERIFY2(waitForMenu(expectedMenu(false, false)), "the rebuilt menu does not show both unchecked");
        QTRY_VERIFY_WITH_TIMEOUT(autostartEntries().isEmpty(), kTimeout);
        const QJsonObject stored = storedSettings();
        QCOMPARE(stored.value(QStringLiteral("vtrl_win_minimise_to_tray")), QJsonValue(false));
        QCOMPARE(stored.value(QStringLiteral("vtrl_win_start_on_boot")), QJsonValue(false));

        // Prevent-close followed the setting: closing now quits.
        QVERIFY(waitForWindow(true));
        m_x.requestClose(m_x.mainWindow(m_pid));
        QVERIFY(waitForExitCode(0));
    }

    void closingQuitsWithoutATrayHost()
    {
        startApp();
        QVERIFY(waitForWindow(true));
        // Closed once the tray has been started (and found no host), not before.
        QVERIFY2(QTest::qWaitFor([&] { return m_output.contains("WindowsTray: using icon "); }, kStartTimeout),
                 "the tray was never started");
        m_x.requestClose(m_x.mainWindow(m_pid));
        QVERIFY(waitForExitCode(0));
        // With no watcher on the bus, no item can ever have been registered.
        QVERIFY(registeredItems().isEmpty());
    }

    void quitFromTheMenuEndsWithZero()
    {
        startTrayHost();
        startApp();
        QVERIFY(waitForMenu(expectedMenu(false, true)));
        QVERIFY(waitForWindow(true));
        QVERIFY(chooseMenuItem(QStringLiteral("Quit")));
        QVERIFY(waitForExitCode(0));
        QTRY_VERIFY_WITH_TIMEOUT(registeredItems().isEmpty(), kTimeout);
    }

private:
    // Folder inside this case's profile. Valid only between init and cleanup.
    QString profilePath(const char *folder) const { return m_profile->filePath(QString::fromLatin1(folder)); }

    // Where the app keeps its settings under the profile's XDG config home. Tests write it before
    // start and read it back afterwards.
    QString settingsFile() const
    {
        return profilePath("config") + QStringLiteral("/Tarvik App Development/Vantorel/settings.json");
    }

    // Creates the folders and overwrites any earlier file. A failed QVERIFY here returns only from
    // this helper.
    void writeSettings(const QJsonObject &values)
    {
        QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(values).toJson());
    }

    // An empty object when the file is missing, unreadable or not a JSON object.
    QJsonObject storedSettings() const
    {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    // Only .desktop files in the profile's autostart folder count.
    QStringList autostartEntries() const
    {
        return QDir(profilePath("config") + QStringLiteral("/autostart"))
            .entryList({QStringLiteral("*.desktop")}, QDir::Files);
    }

    // The bundle's own build settings with every address moved to a closed loopback port.
    QString writeBuildSettings()
    {
        // Read from data/build_settings.json beside the binary. If that file is missing, only the
        // keys set below are present.
        QFile shipped(QFileInfo(m_binary).path() + QStringLiteral("/data/build_settings.json"));
        QJsonObject settings =
            shipped.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(shipped.readAll()).object() : QJsonObject();
        const QString host = QStringLiteral("127.0.0.1:%1").arg(closedLoopbackPort());
        const QString base = QStringLiteral("http://") + host;
        // Top-level strings starting with http are redirected, and then the listed keys are set
        // whether the shipped file had them or not.
        for (const QString &key : settings.keys()) {
            if (settings.value(key).toString().startsWith(QLatin1String("http")))
                settings[key] = base;
        }
        for (const char *key : {"apiBaseUrl", "identityToolkitUrl", "secureTokenUrl", "googleAuthUrl", "googleTokenUrl",
                                "youtubeWatchUrl", "youtubeImageUrl", "productWatchUrl", "storageUrl"})
            settings[QString::fromLatin1(key)] = base;
        QJsonObject firebase = settings.value(QStringLiteral("firebase")).toObject();
        // authDomain takes the host and port without a scheme.
        firebase[QStringLiteral("authDomain")] = host;
        settings[QStringLiteral("firebase")] = firebase;
        const QString path = m_profile->filePath(QStringLiteral("build_settings.json"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(settings).toJson());
        // Returned even if writing failed, in which case the app finds no file at this path.
        return path;
    }

    // Starts from the test's own environment and removes variables that would carry the host's
    // platform, theme, desktop, accessibility bus or system XDG folders into the app. It then
    // forces xcb, the private session bus, the profile's home and XDG folders, and a fixed C.UTF-8
    // locale. The watcher and the app both use it, so they meet on the same bus.
    QProcessEnvironment environment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *key : {"QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "QT_QUICK_BACKEND", "XDG_CURRENT_DESKTOP",
                                "DESKTOP_SESSION", "AT_SPI_BUS_ADDRESS", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
            env.remove(QString::fromLatin1(key));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
        env.insert(QStringLiteral("HOME"), profilePath("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), profilePath("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), profilePath("data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), profilePath("cache"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), profilePath("state"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), profilePath("runtime"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return env;
    }

    void startTrayHost()
    {
        m_watcher = std::make_unique<QProcess>();
        m_watcher->setProcessEnvironment(environment());
        m_watcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Its stderr is forwarded to the test's stderr. It counts as ready only once it owns the
        // watcher's name on the private bus.
        m_watcher->start(QStringLiteral(SNI_WATCHER_STANDIN), {});
        QVERIFY(m_watcher->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_probe.interface()->isServiceRegistered(kWatcher).value(), kTimeout);
    }

    void startApp()
    {
        QProcessEnvironment env = environment();
        // Points the app at the rewritten build settings in the profile.
        env.insert(QStringLiteral("VANTOREL_BUILD_SETTINGS"), writeBuildSettings());
        m_app = std::make_unique<QProcess>();
        m_app->setProcessEnvironment(env);
        m_app->setWorkingDirectory(profilePath("home"));
        // stdout and stderr are merged into m_output. That text is dumped on failure and searched
        // for the tray log line.
        m_app->setProcessChannelMode(QProcess::MergedChannels);
        connect(m_app.get(), &QProcess::readyRead, this, [this] { m_output += m_app->readAll(); });
        m_app->start(m_binary, {});
        QVERIFY2(m_app->waitForStarted(10000), qPrintable(m_app->errorString()));
        // Kept to find the app's main window over X.
        m_pid = m_app->processId();
    }

    bool waitForWindow(bool viewable)
    {
        const bool ok = QTest::qWaitFor(
            [&] {
                const xcb_window_t w = m_x.mainWindow(m_pid);
                // A missing window matches neither case, so waiting for hidden requires a window
                // that exists but is not viewable.
                return w != XCB_NONE && m_x.isViewable(w) == viewable;
            },
            kStartTimeout);
        if (!ok)
            qWarning() << "the window did not become" << (viewable ? "shown" : "hidden");
        return ok;
    }

    bool waitForExitCode(int code)
    {
        // Fails if the process is still running after kTimeout, ended by a crash, or exited with
        // another code. Each case logs why.
        if (!QTest::qWaitFor([&] { return m_app->state() == QProcess::NotRunning; }, kTimeout)) {
            qWarning() << "the process did not end";
            return false;
        }
        if (m_app->exitStatus() != QProcess::NormalExit || m_app->exitCode() != code) {
            qWarning() << "the process ended with" << m_app->exitStatus() << m_app->exitCode();
            return false;
        }
        return true;
    }

    QStringList registeredItems()
    {
        // Reads the watcher's RegisteredStatusNotifierItems property through
        // org.freedesktop.DBus.Properties.Get.
        QDBusMessage m =
            QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        m << kWatcher << QStringLiteral("RegisteredStatusNotifierItems");
        const QDBusMessage reply = m_probe.call(m, QDBus::Block, 5000);
        // An error or no reply within 5 s, for example with no watcher running, reads as no items.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant().toStringList();
    }

    // "service/path" as the watcher keeps it.
    std::pair<QString, QString> item()
    {
        // Splits the first registered entry at its first slash, keeping the slash in the path. For
        // example, ":1.5/StatusNotifierItem" gives ":1.5" and "/StatusNotifierItem". With no
        // entry, or an entry without a slash, both parts are empty.
        const QString entry = registeredItems().value(0);
        const qsizetype slash = entry.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return {};
        return {entry.left(slash), entry.mid(slash)};
    }

    QVariant itemProperty(const char *name)
    {
        const auto [service, path] = item();
        // With no item there is no service to ask, so an invalid QVariant is returned.
        if (service.isEmpty())
            return {};
        QDBusMessage m = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        m << kItemInterface << QString::fromLatin1(name);
        const QDBusMessage reply = m_probe.call(m, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    std::optional<MenuNode> menu()
    {
        const QString service = item().first;
        // The item's Menu property holds the dbusmenu object path. An empty path or "/" means the
        // item exports no menu.
        const QString menuPath = itemProperty("Menu").value<QDBusObjectPath>().path();
        if (service.isEmpty() || menuPath.isEmpty() || menuPath == QLatin1String("/"))
            return std::nullopt;
        QDBusMessage m = QDBusMessage::createMethodCall(service, menuPath, kMenuInterface, QStringLiteral("GetLayout"));
        // GetLayout from the root id 0, with depth -1 for all levels and no property filter. The
        // reply is the revision followed by the layout, so the layout is the second argument.
        m << 0 << -1 << QStringList();
        const QDBusMessage reply = m_probe.call(m, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return std::nullopt;
        return readMenuNode(reply.arguments().at(1).value<QDBusArgument>());
    }

    QStringList menuLabels()
    {
        const std::optional<MenuNode> root = menu();
        if (!root)
            return {QStringLiteral("(no menu)")};
        QStringList out;
        // Only direct children of the root are listed, and hidden ones are skipped.
        for (const MenuNode &child : root->children) {
            if (child.isVisible())
                out << child.describe();
        }
        return out;
    }

    bool waitForMenu(const QStringList &expected)
    {
        // Polls for up to kStartTimeout, because the menu is exported only once start-up has
        // reached the tray.
        if (QTest::qWaitFor([&] { return menuLabels() == expected; }, kStartTimeout))
            return true;
        qWarning() << "the menu is" << menuLabels() << "not" << expected << "; items:" << registeredItems();
        return false;
    }

    bool chooseMenuItem(const QString &label)
    {
        const std::optional<MenuNode> root = menu();
        if (!root)
            return false;
        for (const MenuNode &child : root->children) {
            if (child.isVisible() && child.label() == label) {
                // Looks up the item and its menu path again rather than reusing the ones read
                // above.
                QDBusMessage m =
                    QDBusMessage::createMethodCall(item().first, itemProperty("Menu").value<QDBusObjectPath>().path(),
                                                   kMenuInterface, QStringLiteral("Event"));
                // The dbusmenu Event call: item id, event name "clicked", an int variant as data,
                // and timestamp 0. Success means only that a reply came back, not that the app
                // acted.
                m << child.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
                return m_probe.call(m, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
            }
        }
        qWarning() << "no menu item" << label;
        return false;
    }

    bool activate()
    {
        const auto [service, path] = item();
        // StatusNotifierItem Activate at position 0, 0, as a click on the icon sends it. True when
        // a reply comes back.
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, kItemInterface, QStringLiteral("Activate"));
        m << 0 << 0;
        return m_probe.call(m, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    XWindows m_x;
    QString m_binary;
    std::unique_ptr<QTemporaryDir> m_profile;
    std::unique_ptr<PrivateBus> m_bus;
    // Unconnected until init connects it to the case's bus.
    QDBusConnection m_probe{QString()};
    std::unique_ptr<QProcess> m_watcher;
    std::unique_ptr<QProcess> m_app;
    QByteArray m_output;
    qint64 m_pid = 0;
    // Counts cases so each probe connection gets a new name.
    int m_cases = 0;
};

// The test process only drives other processes over D-Bus and X, so it needs no GUI application of
// its own.
QTEST_GUILESS_MAIN(TrayBundleTest)
#include "tray_bundle_test.moc"
