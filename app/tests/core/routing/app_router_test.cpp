/*
 * Checks the application's route table, the redirect function on its own, and the assembled router
 * as the identity's state changes after start. Each router test builds a fresh Identity, an
 * AuthChangeNotifier over it and a router from makeAppRouter through make(). The identity's state
 * is set before the notifier and router exist, so start() finds it already in place. cleanup
 * releases the three in the reverse of the order make() built them, router first, since each later
 * object was built from the earlier ones. Stacks are compared as location strings, and an entry
 * pushed by page URL rather than by path shows as a placeholder.
 */
#include "core/routing/app_router.h"
#include "identity/identity.h"

#include <QSignalSpy>
#include <QTest>

// The application's routes and the sign-in redirect, with the identity's state set directly.
class AppRouterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Identity> identity;
    std::unique_ptr<AuthChangeNotifier> notifier;
    std::unique_ptr<Router> router;

    void make(bool signedIn)
    {
        identity = std::make_unique<Identity>();
        identity->setState(signedIn ? std::optional<IdentityUser>(user()) : std::nullopt);
        notifier = std::make_unique<AuthChangeNotifier>(*identity);
        // reset hands makeAppRouter's raw pointer to the unique_ptr, so the test owns the router
        // from here on and cleanup deletes it.
        router.reset(makeAppRouter(*identity, *notifier));
    }
    static IdentityUser user() { return {"u1", "Ada", "ada@example.com", {}}; }
    // An entry with an empty location, such as one added by pushPage, becomes "<page>". For
    // example, pushing /follows and then a page gives {"/live", "/follows", "<page>"}.
    QStringList locations() const
    {
        QStringList out;
        for (const RouterEntry &e : router->stack())
            out << (e.location.isEmpty() ? QStringLiteral("<page>") : e.location);
        return out;
    }

private slots:
    void cleanup()
    {
        // Runs after every test function, so each test starts with no router, notifier or identity
        // left over.
        router.reset();
        notifier.reset();
        identity.reset();
    }

    // The expected paths and the page checks pair by index, so reordering the table fails both
    // comparisons.
    void routeTable()
    {
        const QList<Route> table = app_routes::table();
        QStringList paths;
        for (const Route &r : table)
            paths << r.path;
        QCOMPARE(paths, (QStringList{"/login", "/live", "/follows", "/alerts", "/settings"}));
        QCOMPARE(table.at(0).page, QUrl("qrc:/qt/qml/Vantorel/Auth/LoginScreen.qml"));
        QCOMPARE(table.at(1).page, QUrl("qrc:/qt/qml/Vantorel/Live/LiveDashboardScreen.qml"));
        QCOMPARE(table.at(2).page, QUrl("qrc:/qt/qml/Vantorel/Follows/FollowsScreen.qml"));
        QCOMPARE(table.at(3).page, QUrl("qrc:/qt/qml/Vantorel/Live/Alerts/AlertsHistoryScreen.qml"));
        QCOMPARE(table.at(4).page, QUrl("qrc:/qt/qml/Vantorel/Settings/SettingsScreen.qml"));
    }

    // The rows set out the rule. Signed out, any path except /login goes to /login. Signed in,
    // /login with a query or a fragment goes to /live, while a path that only begins with those
    // letters, such as /loginx, is left alone.
    void redirectTable_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("target");  // empty: no redirect
        QTest::newRow("out at /live") << false << "/live"
                                      << "/login";
        QTest::newRow("out at /settings") << false << "/settings"
                                          << "/login";
        QTest::newRow("out at /login") << false << "/login"
                                       << "";
        QTest::newRow("out at /login?x=1") << false << "/login?x=1"
                                           << "";
        QTest::newRow("out at unknown") << false << "/nowhere"
                                        << "/login";
        QTest::newRow("in at /login") << true << "/login"
                                      << "/live";
        QTest::newRow("in at /login?x=1") << true << "/login?x=1"
                                          << "/live";
        QTest::newRow("in at /login#top") << true << "/login#top"
                                          << "/live";
        QTest::newRow("in at /loginx") << true << "/loginx"
                                       << "";
        QTest::newRow("in at /live") << true << "/live"
                                     << "";
        QTest::newRow("in at /alerts") << true << "/alerts"
                                       << "";
    }
    void redirectTable()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, location);
        QFETCH(QString, target);
        Identity id;
        id.setState(signedIn ? std::optional<IdentityUser>(user()) : std::nullopt);
        // The state is built by hand from the full location and the path Router::pathOf gives for
        // it. The ?x=1 and #top rows expect the same outcome as plain /login.
        const auto result = app_routes::redirect(id, RouterState{location, Router::pathOf(location)});
        // value_or turns "no redirect" into an empty string, which matches the empty target
        // column.
        QCOMPARE(result.value_or(QString()), target);
    }

    // Signed out, start() leaves /login as the only entry, so there is nothing to pop back to.
    void signedOutAtStart()
    {
        make(false);
        router->start();
        QCOMPARE(locations(), QStringList{"/login"});
        QVERIFY(!router->canPop());
    }

    void signedInAtStart()
    {
        make(true);
        router->start();
        QCOMPARE(locations(), QStringList{"/live"});
        // The stream's first value re-runs the redirect and changes nothing.
        QSignalSpy replaced(router.get(), &Router::stackReplaced);
        // qWait lets queued events run, including the notifier's first emission. The spy is
        // attached after start, so only a replacement caused by that emission would be counted.
        QTest::qWait(10);
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(locations(), QStringList{"/live"});
    }

    void signingInOnLoginShowsDashboard()
    {
        make(false);
        router->start();
        QSignalSpy replaced(router.get(), &Router::stackReplaced);
        // The stack is checked right after setState without waiting, so the redirect must happen
        // within that call and replace the stack exactly once.
        identity->setState(user());
        QCOMPARE(locations(), QStringList{"/live"});
        QCOMPARE(replaced.count(), 1);
    }

    void signingOutFromPushedSettingsLeavesNothingBelow()
    {
        make(true);
        router->start();
        router->push("/settings");
        QCOMPARE(locations(), (QStringList{"/live", "/settings"}));
        // Signing out replaces the whole stack rather than pushing /login on top. pop then returns
        // false and /settings cannot be reached by going back.
        identity->setState(std::nullopt);
        QCOMPARE(locations(), QStringList{"/login"});
        QVERIFY(!router->pop());
        QCOMPARE(locations(), QStringList{"/login"});
    }

    void signingOutFromPageWithoutPath()
    {
        make(true);
        router->start();
        router->push("/follows");
        // An entry pushed by URL has no location. The redirect must still fire with such an entry
        // on top, here after one page was popped and another pushed.
        router->pushPage(QUrl("qrc:/qt/qml/Vantorel/Follows/ChannelPatternScreen.qml"), {{"channelId", "c1"}});
        QCOMPARE(locations(), (QStringList{"/live", "/follows", "<page>"}));
        QVERIFY(router->pop());
        router->pushPage(QUrl("qrc:/x.qml"));
        identity->setState(std::nullopt);
        QCOMPARE(locations(), QStringList{"/login"});
    }

    void pushesWhileSignedIn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("alerts") << "/alerts";
        QTest::newRow("follows") << "/follows";
        QTest::newRow("settings") << "/settings";
    }
    // Each signed-in push stacks above /live, and one pop returns to it, so /live stays at the
    // base.
    void pushesWhileSignedIn()
    {
        QFETCH(QString, path);
        make(true);
        router->start();
        router->push(path);
        QCOMPARE(locations(), (QStringList{"/live", path}));
        QVERIFY(router->pop());
        QCOMPARE(locations(), QStringList{"/live"});
    }

    void signedInSentToLoginLandsOnDashboard()
    {
        make(true);
        router->start();
        router->push("/alerts");
        // Pushing /login while signed in does not leave /alerts below: the stack ends as /live
        // alone.
        router->push("/login?x=1");
        QCOMPARE(locations(), QStringList{"/live"});
    }

    void signedOutKeepsLoginQuery()
    {
        make(false);
        // go() without start(): the query survives on /login and the entry still resolves to the
        // login page. A later push of a protected path lands on plain /login, without the query.
        router->go("/login?x=1");
        QCOMPARE(locations(), QStringList{"/login?x=1"});
        QCOMPARE(router->stack().first().page, QUrl("qrc:/qt/qml/Vantorel/Auth/LoginScreen.qml"));
        router->push("/settings");
        QCOMPARE(locations(), QStringList{"/login"});
    }

    void notifierFiresOnEveryValueIncludingFirst()
    {
        Identity id;
        id.setState(std::nullopt);
        AuthChangeNotifier n(id);
        QSignalSpy spy(&n, &AuthChangeNotifier::changed);
        // spy.wait returns on the emission for the state at construction. Each setState after that
        // adds one, so three states give a count of three.
        QVERIFY(spy.wait(1000));  // the current state, delivered like a stream's first value
        id.setState(user());
        id.setState(std::nullopt);
        QCOMPARE(spy.count(), 3);
    }

    void appRouterIsOneObject()
    {
        // appRouter() returns one instance on every call, and AppRouting hands out that same
        // instance.
        QCOMPARE(&appRouter(), &appRouter());
        AppRouting routing;
        QCOMPARE(routing.router(), &appRouter());
        QCOMPARE(appRouter().initialLocation(), QString("/live"));
    }
};

// Runs the tests under a core application object without a GUI, since no window is created.
QTEST_GUILESS_MAIN(AppRouterTest)
#include "app_router_test.moc"
