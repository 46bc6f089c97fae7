// The tray plug-in with a notification area: a stand-in StatusNotifierWatcher on a private
// session bus, so QSystemTrayIcon registers a StatusNotifierItem that this test reads back.
#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>

#include "tests/tray_test_support.h"

namespace {
// Set by main before the tests run; init uses it to open a new probe connection for each test.
PrivateBus *g_bus = nullptr;
const QString kIcon = QStringLiteral(TRAY_TEST_ICON);
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// Builds one menu item map, leaving out label, key or checked when not given so the plug-in's
// defaults apply.
QVariantMap item(const char *kind, const QString &label = {}, const QVariant &key = {},
                 std::optional<bool> checked = {})
{
    QVariantMap m{{QStringLiteral("kind"), QString::fromLatin1(kind)}};
    if (!label.isNull())
        m.insert(QStringLiteral("label"), label);
    if (key.isValid())
        m.insert(QStringLiteral("key"), key);
    if (checked)
        m.insert(QStringLiteral("checked"), *checked);
    return m;
}

// Five items keyed 0, 1, 2 and 4, with no key on the separator; the two parameters set the
// checkbox states.
QVariantList fiveItems(bool startOnBoot, bool minimise)
{
    return {item("label", QStringLiteral("Open Vantorel"), 0),
            item("checkbox", QStringLiteral("Start with Windows"), 1, startOnBoot),
            item("checkbox", QStringLiteral("Minimise to tray on close"), 2, minimise), item("separator"),
            item("label", QStringLiteral("Quit"), 4)};
}

QVariantMap trayArgs(const QString &iconPath = kIcon)
{
    return {{QStringLiteral("title"), QStringLiteral("Vantorel")},
            {QStringLiteral("toolTip"), QStringLiteral("Vantorel — live alerts")},
            {QStringLiteral("iconPath"), iconPath}};
}
}  // namespace

class TrayPluginTest : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a new application side and its own probe connection, named probe-1, probe-2
    // and so on by the running counter.
    void init()
    {
        m_app = std::make_unique<TrayAppSide>();
        m_probe = g_bus->connect(QStringLiteral("probe-%1").arg(++m_probes));
    }
    // Destroys the icon and waits until the watcher drops the item, so no registration carries
    // over into the next test's counts.
    void cleanup()
    {
        m_app->call(QStringLiteral("destroy"));
        m_app.reset();
        QTRY_VERIFY(!itemExists());
    }

    void iconAppearsWithTitleToolTipAndMenu()
    {
        QCOMPARE(m_app->call(QStringLiteral("isAvailable")).value, QVariant(true));
        const engine::MethodReply reply = m_app->call(QStringLiteral("initSystemTray"), trayArgs());
        QVERIFY2(reply.ok, qPrintable(reply.errorMessage));
        QVERIFY(m_app->call(QStringLiteral("setContextMenu"), QVariantMap{{"items", fiveItems(true, true)}}).ok);

        // The icon registers with the watcher asynchronously, so the count is polled until it
        // reaches one.
        QTRY_COMPARE(registeredItems().size(), 1);
        const QString service = itemService();
        QCOMPARE(property(service, "Title").toString(), QStringLiteral("Vantorel"));
        QCOMPARE(toolTipTitle(property(service, "ToolTip")), QStringLiteral("Vantorel — live alerts"));
        // An item can publish its icon either as a name or as pixmap data; either form passes.
        const bool hasIcon = !property(service, "IconName").toString().isEmpty()
                             || !property(service, "IconPixmap").value<QDBusArgument>().atEnd();
        QVERIFY(hasIcon);

        // The checkbox marks match the states passed to fiveItems(true, true).
        QStringList expected{"Open Vantorel", "[x] Start with Windows", "[x] Minimise to tray on close", "---", "Quit"};
        QTRY_COMPARE(menuLabels(service), expected);

        // A rebuilt menu replaces the old one.
        QVERIFY(m_app->call(QStringLiteral("setContextMenu"), QVariantMap{{"items", fiveItems(false, false)}}).ok);
        expected =
            QStringList{"Open Vantorel", "[ ] Start with Windows", "[ ] Minimise to tray on close", "---", "Quit"};
        QTRY_COMPARE(menuLabels(service), expected);
    }

    void secondInitKeepsOneIcon()
    {
        QVERIFY(m_app->call(QStringLiteral("initSystemTray"), trayArgs()).ok);
        QTRY_COMPARE(registeredItems().size(), 1);
        QVariantMap args = trayArgs();
        args.insert(QStringLiteral("toolTip"), QStringLiteral("changed"));
        // The same call with a new tooltip must update the existing item instead of adding a
        // second one.
        QVERIFY(m_app->call(QStringLiteral("initSystemTray"), args).ok);
        QTRY_COMPARE(toolTipTitle(property(itemService(), "ToolTip")), QStringLiteral("changed"));
        // A plain compare after the wait confirms the count stayed at one.
        QCOMPARE(registeredItems().size(), 1);
    }

    void iconEventsReachTheApplication_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("event");
        // Each row pairs a StatusNotifierItem method with the event name the plug-in should send
        // to the application for it.
        QTest::newRow("activate") << "Activate"
                                  << "click";
        QTest::newRow("context menu") << "ContextMenu"
                                      << "right-click";
        QTest::newRow("secondary activate") << "SecondaryActivate"
                                            << "middle-click";
    }

    void iconEventsReachTheApplication()
    {
        QFETCH(QString, method);
        QFETCH(QString, event);
        QVERIFY(m_app->call(QStringLiteral("initSystemTray"), trayArgs()).ok);
        QTRY_COMPARE(registeredItems().size(), 1);
        QDBusMessage m = QDBusMessage::createMethodCall(itemService(), QStringLiteral("/StatusNotifierItem"),
                                                        kItemInterface, method);
        // The two integers are the x and y coordinates these item methods take.
        m << 10 << 10;
        callAndWait(m_probe, m);
        const QVariantMap expected{{"event", event}};
        // The plug-in's calls to the application are collected in received, in arrival order.
        QTRY_COMPARE(m_app->received.size(), 1);
        QCOMPARE(m_app->received[0].first, QStringLiteral("onTrayIconEvent"));
        QCOMPARE(m_app->received[0].second, QVariant(expected));
    }

    void doubleClickReachesTheApplication()
    {
        // A StatusNotifierItem host has no double click; an X tray reports it through the icon.
        QVERIFY(m_app->call(QStringLiteral("initSystemTray"), trayArgs()).ok);
        // The icon's parent is the plug-in object, whose parent is the messenger, so the recursive
        // findChild reaches it.
        auto *icon = m_app->messenger.findChild<QSystemTrayIcon *>();
        QVERIFY(icon);
        emit icon->activated(QSystemTrayIcon::DoubleClick);
        emit icon->activated(QSystemTrayIcon::Unknown);  // not passed on
        // Waiting for exactly one call also shows that the Unknown activation sent nothing.
        QTRY_COMPARE(m_app->received.size(), 1);
        QCOMPARE(m_app->received[0].second, QVariant(QVariantMap{{"event", "double-click"}}));
    }

    void choosingAMenuItemReachesTheApplication()
    {
        QVERIFY(m_app->call(QStringLiteral("initSystemTray"), trayArgs()).ok);
        QVERIFY(m_app->call(QStringLiteral("setContextMenu"), QVariantMap{{"items", fiveItems(true, true)}}).ok);
        QTRY_COMPARE(registeredItems().size(), 1);
        const QString service = itemService();
        std::optional<MenuNode> menu;
        // The menu is exported asynchronously, so reading is retried until it exists and has all
        // five children.
        QTRY_VERIFY((menu = readMenu(m_probe, service, menuPath(service))) && menu->children.size() == 5);

        QDBusMessage m = QDBusMessage::createMethodCall(
            service, menuPath(service), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        // Clicks the third child, the "Minimise to tray on close" checkbox whose key is 2; the
        // arguments are item id, event type, data and timestamp.
        m << menu->children[2].id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        callAndWait(m_probe, m);
        QTRY_COMPARE(m_app->received.size(), 1);
        QCOMPARE(m_app->received[0].first, QStringLiteral("onMenuItemClick"));
        QCOMPARE(m_app->received[0].second, QVariant(QVariantMap{{"key", 2}}));
    }

    void menuPopsUpAtThePointer()
    {
        QVERIFY(m_app->call(QStringLiteral("initSystemTray"), trayArgs()).ok);
        QVERIFY(m_app->call(QStringLiteral("setContextMenu"), QVariantMap{{"items", fiveItems(false, true)}}).ok);
        QVERIFY(m_app->call(QStringLiteral("popUpContextMenu")).ok);
        QMenu *menu = nullptr;
        // popup shows the QMenu as a top-level widget, which visibleMenu finds by scanning the
        // visible top-level menus.
        QTRY_VERIFY((menu = visibleMenu()));
        QStringList labels;
        for (QAction *action : menu->actions())
            labels << (action->isSeparator() ? QStringLiteral("---") : action->text());
        QCOMPARE(labels,
                 (QStringList{"Open Vantorel", "Start with Windows", "Minimise to tray on close", "---", "Quit"}));
        // The second call finds the menu visible and must not open another one.
        QVERIFY(m_app->call(QStringLiteral("popUpContextMenu")).ok);  // already showing: stays one menu
        QTest::qWait(100);
        // A screenshot is saved only when this environment variable names a file.
        const QByteArray shot = qgetenv("VANTOREL_TRAY_MENU_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shot)));
        // Hidden explicitly so the open menu does not carry over into the next test.
        menu->hide();
    }

    void destroyRemovesTheIcon()
    {
        QVERIFY(m_app->call(QStringLiteral("initSystemTray"), trayArgs()).ok);
        QTRY_VERIFY(itemExists());
        const QString service = itemService();
        QVERIFY(m_app->call(QStringLiteral("destroy")).ok);
        // Each icon owns its own bus connection, so deleting the icon makes that unique name
        // disappear.
        QTRY_VERIFY(!m_probe.interface()->isServiceRegistered(service).value());
        QTRY_VERIFY(!itemExists());
        QVERIFY(m_app->call(QStringLiteral("destroy")).ok);  // nothing left: fine
    }

    void badCallsAreErrors_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("code");
        // Every row must fail before any icon registers; badCallsAreErrors then checks that no
        // item appeared.
        QVariantMap noIcon = trayArgs(QStringLiteral("/nonexistent/tray.ico"));
        QVariantMap notAnImage = trayArgs(QStringLiteral(TRAY_TEST_NOT_AN_IMAGE));
        QVariantMap numberTitle = trayArgs();
        numberTitle.insert(QStringLiteral("title"), 3);
        QTest::newRow("missing icon file") << "initSystemTray" << QVariant(noIcon) << "bad-icon";
        QTest::newRow("not an image") << "initSystemTray" << QVariant(notAnImage) << "bad-icon";
        // An empty path is refused by the plug-in's explicit check before the image reader is
        // consulted.
        QTest::newRow("empty icon path") << "initSystemTray" << QVariant(trayArgs(QString(""))) << "bad-icon";
        QTest::newRow("title a number") << "initSystemTray" << QVariant(numberTitle) << "bad-arguments";
        // A list is not a map, so the argument type check rejects it.
        QTest::newRow("arguments a list") << "initSystemTray" << QVariant(QVariantList{}) << "bad-arguments";
        // No initSystemTray precedes this call within the test, so no icon exists yet.
        QTest::newRow("menu before icon")
            << "setContextMenu" << QVariant(QVariantMap{{"items", fiveItems(false, false)}}) << "no-icon";
        // Any unknown method name answers not-implemented before any argument is read.
        QTest::newRow("unknown method") << "setTitle" << QVariant() << "not-implemented";
    }

    void badCallsAreErrors()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, code);
        const engine::MethodReply reply = m_app->call(method, arguments);
        QVERIFY(!reply.ok);
        QCOMPARE(reply.errorCode, code);
        QVERIFY(!reply.errorMessage.isEmpty());
        QVERIFY(!itemExists());
    }

    void badMenuItemsAreErrors_data()
    {
        QTest::addColumn<QVariant>("items");
        QTest::addColumn<QString>("message");
        // Each expected message is a fragment of the plug-in's error text; a missing items entry
        // reports the required "items" list.
        QTest::newRow("items missing") << QVariant() << "\"items\"";
        QTest::newRow("item not a map") << QVariant(QVariantList{"Quit"}) << "Menu item 0: not a map";
        // The first item is valid, so the reported index is 1.
        QTest::newRow("unknown kind") << QVariant(QVariantList{item("label", "a"), item("radio", "b")})
                                      << "Menu item 1: unknown kind";
        QTest::newRow("label a number") << QVariant(QVariantList{QVariantMap{{"kind", "label"}, {"label", 5}}})
                                        << "\"label\"";
        QTest::newRow("checked a text") << QVariant(
            QVariantList{QVariantMap{{"kind", "checkbox"}, {"label", "a"}, {"checked", "yes"}}})
                                        << "\"checked\"";
        QTest::newRow("key a list") << QVariant(
            QVariantList{QVariantMap{{"kind", "label"}, {"label", "a"}, {"key", QVariantList{}}}})
                                    << "\"key\"";
    }

    void badMenuItemsAreErrors()
    {
        QFETCH(QVariant, items);
        QFETCH(QString, message);
        // A valid five-item menu is installed first so the test can check that the failed call
        // leaves it in place.
        QVERIFY(m_app->call(QStringLiteral("initSystemTray"), trayArgs()).ok);
        QVERIFY(m_app->call(QStringLiteral("setContextMenu"), QVariantMap{{"items", fiveItems(true, false)}}).ok);
        QVariantMap args;
        // A row with an invalid QVariant leaves items out of the arguments entirely.
        if (items.isValid())
            args.insert(QStringLiteral("items"), items);
        const engine::MethodReply reply = m_app->call(QStringLiteral("setContextMenu"), args);
        QCOMPARE(reply.errorCode, QStringLiteral("bad-arguments"));
        QVERIFY2(reply.errorMessage.contains(message), qPrintable(reply.errorMessage));
        // The menu that was there stays.
        QTRY_COMPARE(registeredItems().size(), 1);
        QTRY_COMPARE(menuLabels(itemService()).size(), 5);
    }

private:
    // Reads the watcher's list of registered items through the probe connection; each entry is a
    // service name joined to an object path.
    QStringList registeredItems()
    {
        return getProperty(m_probe, QStringLiteral("org.kde.StatusNotifierWatcher"),
                           QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.kde.StatusNotifierWatcher"),
                           QStringLiteral("RegisteredStatusNotifierItems"))
            .toStringList();
    }
    // Qt registers each icon under the unique name of a bus connection of its own.
    QString itemService() { return registeredItems().value(0).section(QLatin1Char('/'), 0, 0); }
    bool itemExists() { return !registeredItems().isEmpty(); }
    QVariant property(const QString &service, const char *name)
    {
        return getProperty(m_probe, service, QStringLiteral("/StatusNotifierItem"), kItemInterface,
                           QString::fromLatin1(name));
    }
    // The item's Menu property holds the object path where its dbusmenu is exported.
    QString menuPath(const QString &service) { return property(service, "Menu").value<QDBusObjectPath>().path(); }
    QStringList menuLabels(const QString &service)
    {
        const auto menu = readMenu(m_probe, service, menuPath(service));
        // The placeholder entry makes a failed comparison show that no menu could be read at all.
        return menu ? describeChildren(*menu) : QStringList{QStringLiteral("(no menu)")};
    }
    // Returns the first visible top-level QMenu, or null when none is showing.
    static QMenu *visibleMenu()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
                return menu;
        }
        return nullptr;
    }

    std::unique_ptr<TrayAppSide> m_app;
    // Starts unconnected; init replaces it with a named connection before each test.
    QDBusConnection m_probe{QString()};
    int m_probes = 0;
};

int main(int argc, char *argv[])
{
    // The private bus is set up as the session bus before QApplication is created, so the plug-in,
    // the probe and the watcher process share one bus.
    PrivateBus bus;
    if (!becomeSessionBus(bus))
        return 1;
    g_bus = &bus;
    QApplication app(argc, argv);
    QProcess watcher;
    watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // SNI_WATCHER_STANDIN names the watcher program, started with no arguments.
    watcher.start(QStringLiteral(SNI_WATCHER_STANDIN), {});
    // Waits up to 5000 ms for the watcher to claim its name; the tests run only after it has.
    const bool up = QTest::qWaitFor(
        [] {
            return QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"))
                .value();
        },
        5000);
    // Remains 1 when the watcher never appears, so that run fails.
    int status = 1;
    if (!up) {
        fprintf(stderr, "the stand-in StatusNotifierWatcher did not start\n");
    } else {
        TrayPluginTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    // The watcher is stopped in either case, with up to 3000 ms allowed for it to exit.
    watcher.terminate();
    watcher.waitForFinished(3000);
    return status;
}

#include "tray_plugin_test.moc"
