/*
 * Tests Router on its own, with no QML: path splitting, start, push and pop, redirects, and pages
 * without a path. Each test builds a Router over three routes. It checks the stack through the
 * locations helper and counts signals with QSignalSpy. Redirect hooks capture local flags by
 * reference, so a test can change the hook's answer partway through and then observe how the next
 * navigation or refresh reacts.
 */
#include "router/router.h"

#include <QSignalSpy>
#include <QTest>

// The generic router: matching, redirects, the stack.
class RouterTest : public QObject {
    Q_OBJECT

    static QList<Route> routes()
    {
        return {{"/a", QUrl("qrc:/A.qml")}, {"/b", QUrl("qrc:/B.qml")}, {"/gate", QUrl("qrc:/Gate.qml")}};
    }
    // Turns the stack into comparable strings: the location for a routed entry, and the page URL
    // for an entry without a path.
    static QStringList locations(const Router &r)
    {
        QStringList out;
        for (const RouterEntry &e : r.stack())
            out << (e.location.isEmpty() ? e.page.toString() : e.location);
        return out;
    }

private slots:
    void pathOf_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/a"
                               << "/a";
        QTest::newRow("query") << "/a?x=1"
                               << "/a";
        QTest::newRow("fragment") << "/a#top"
                                  << "/a";
        // '#' comes before '?' here, so the cut is at the earlier of the two.
        QTest::newRow("both") << "/a#t?x"
                              << "/a";
        QTest::newRow("empty") << ""
                               << "";
    }
    void pathOf()
    {
        QFETCH(QString, location);
        QFETCH(QString, path);
        QCOMPARE(Router::pathOf(location), path);
    }

    void startShowsInitialLocationOnce()
    {
        Router r(routes(), "/a");
        // The spy is attached before the first start, so a count of 1 shows the second start
        // emitted nothing.
        QSignalSpy replaced(&r, &Router::stackReplaced);
        r.start();
        r.start();
        QCOMPARE(locations(r), QStringList{"/a"});
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(r.stack().first().page, QUrl("qrc:/A.qml"));
    }

    void pushPopAndBottomStays()
    {
        Router r(routes(), "/a");
        r.start();
        QSignalSpy pushed(&r, &Router::entryPushed);
        r.push("/b");
        QCOMPARE(locations(r), (QStringList{"/a", "/b"}));
        QCOMPARE(pushed.count(), 1);
        // pushed.first() is the argument list of the first emission; its first argument is the
        // entry map.
        QCOMPARE(pushed.first().first().toMap().value("location").toString(), QString("/b"));
        QVERIFY(r.canPop());
        QVERIFY(r.pop());
        // Only the bottom entry remains, so the second pop must fail.
        QVERIFY(!r.pop());
        QCOMPARE(locations(r), QStringList{"/a"});
    }

    void redirectOnPushReplacesStack()
    {
        bool closed = false;
        Router r(routes(), "/a", [&](const RouterState &s) -> std::optional<QString> {
            if (closed && s.matchedLocation != "/gate")
                return QString("/gate");
            return std::nullopt;
        });
        r.start();
        r.push("/b");
        // From here the hook sends every path except /gate to /gate.
        closed = true;
        QSignalSpy replaced(&r, &Router::stackReplaced);
        // The redirect replaces the two-entry stack instead of pushing, leaving only /gate and
        // nothing to pop.
        r.push("/a");
        QCOMPARE(locations(r), QStringList{"/gate"});
        QCOMPARE(replaced.count(), 1);
        QVERIFY(!r.canPop());
    }

    void refreshReappliesRedirectToShownLocation()
    {
        bool closed = false;
        QStringList seen;
        Router r(routes(), "/a", [&](const RouterState &s) -> std::optional<QString> {
            seen << s.location;
            if (closed && s.matchedLocation != "/gate")
                return QString("/gate");
            return std::nullopt;
        });
        r.start();
        r.push("/b?q=1");
        // This entry has no path, so location() must still report the routed entry beneath it.
        r.pushPage(QUrl("qrc:/Plain.qml"), {{"id", 7}});
        QCOMPARE(r.depth(), 3);
        QCOMPARE(r.location(), QString("/b?q=1"));
        // Cleared so that only the hook calls made by refresh are recorded.
        seen.clear();
        QSignalSpy replaced(&r, &Router::stackReplaced);
        r.refresh();  // nothing changed
        // The hook sees the full location, query included, exactly once, because it returned
        // nothing and ended the chain.
        QCOMPARE(seen, QStringList{"/b?q=1"});
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(r.depth(), 3);
        closed = true;
        // Now the hook redirects, so all three entries, the pathless one included, are replaced by
        // /gate.
        r.refresh();
        QCOMPARE(locations(r), QStringList{"/gate"});
        QCOMPARE(replaced.count(), 1);
    }

    void pageWithoutPathSkipsRedirectAndCarriesProperties()
    {
        int calls = 0;
        Router r(routes(), "/a", [&](const RouterState &) -> std::optional<QString> {
            ++calls;
            return std::nullopt;
        });
        r.start();
        // Reset after start's own hook call, so the count covers pushPage alone.
        calls = 0;
        r.pushPage(QUrl("qrc:/Plain.qml"), {{"channel", "c1"}});
        QCOMPARE(calls, 0);
        const QVariantMap top = r.stackEntries().last().toMap();
        QCOMPARE(top.value("location").toString(), QString());
        QCOMPARE(top.value("properties").toMap().value("channel").toString(), QString("c1"));
        QCOMPARE(r.location(), QString("/a"));
    }

    void redirectLoopStopsAtLimit()
    {
        int calls = 0;
        Router r(routes(), "/a", [&](const RouterState &s) -> std::optional<QString> {
            ++calls;
            // The hook never settles, so resolve gives up after redirectLimit + 1 calls and start
            // still leaves one entry.
            return s.matchedLocation == "/a" ? QString("/b") : QString("/a");
        });
        r.start();
        QCOMPARE(calls, Router::redirectLimit + 1);
        QCOMPARE(r.depth(), 1);
    }

    void unknownPathHasNoPage()
    {
        Router r(routes(), "/nowhere");
        r.start();
        QCOMPARE(r.location(), QString("/nowhere"));
        // A location with no route is still shown, with an empty page.
        QVERIFY(r.stack().first().page.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RouterTest)
#include "router_test.moc"
