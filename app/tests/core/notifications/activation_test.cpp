/*
 * Checks what startup::handleActivation does when the user activates an alert. It calls the show
 * callback, refreshes the followed-channel list, marks the video as watched in FollowController
 * and posts it, and opens a watch address in the desktop browser. The alert kind decides whether
 * that address is on the product's own page base or on YouTube. Each test gets a fresh AlertRoad
 * and a FollowController built over its notifications and repository. The recording desktop
 * handler captures every opened address, so the test can compare the exact list afterwards.
 */
#include "support/alert_road.h"

#include "build_settings/build_settings.h"
#include "features/follows/data/follow_controller.h"
#include "startup.h"
#include "support/test_desktop.h"

#include <QTest>
#include <QUrl>

#include <memory>

// Registering the metatype lets std::optional<QString> be used as a QTest data column, so a
// missing video id can be a row of its own.
Q_DECLARE_METATYPE(std::optional<QString>)

class ActivationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AlertRoad> road;
    // Holds references into road's notifications and repository, so it must be destroyed before
    // road.
    std::unique_ptr<FollowController> follows;
    // Counts calls of the show callback passed to handleActivation.
    int shows = 0;
    // Numbers the AlertRoad instances so that each test gets a distinct name: a1, a2, and so on.
    int round = 0;

private slots:
    void initTestCase()
    {
        // The two base addresses here are the prefixes that every expected url in activation_data
        // is built from.
        BuildSettings::setInstance(
            {{"youtubeWatchUrl", "https://www.youtube.example"}, {"productWatchUrl", "https://vantorel.example"}});
        // The desktop's browser records the addresses it is given.
        TestDesktop::instance().install(TestDesktop::Handlers::recording);
    }
    void init()
    {
        road = std::make_unique<AlertRoad>(QStringLiteral("a%1").arg(++round));
        QVERIFY(road->isReady());
        // Built only after road is ready, because it takes references to road's members.
        follows = std::make_unique<FollowController>(*road->notifications, *road->repository);
        // The recording handler keeps its list across tests, so it is emptied here before each
        // test compares with opened().
        TestDesktop::instance().clearRecords();
        shows = 0;
    }
    void cleanup()
    {
        // Reset in the reverse order of init: follows refers into road, so follows goes first.
        follows.reset();
        road.reset();
    }

    void activation_data()
    {
        QTest::addColumn<std::optional<QString>>("videoId");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("url");
        QTest::newRow("live opens our page")
            << std::optional<QString>("vid 1") << "live" << true << "https://vantorel.example/watch?video=vid%201";
        QTest::newRow("upcoming opens YouTube")
            << std::optional<QString>("vid1") << "upcoming" << true << "https://www.youtube.example/watch?v=vid1";
        QTest::newRow("newVideo opens YouTube")
            << std::optional<QString>("vid1") << "newVideo" << true << "https://www.youtube.example/watch?v=vid1";
        // The last three rows have no usable video: nothing is opened or posted, yet the window is
        // still shown and the list still refreshed.
        QTest::newRow("no video") << std::optional<QString>() << "live" << false << "";
        QTest::newRow("empty video") << std::optional<QString>("") << "live" << false << "";
        QTest::newRow("test alert") << std::optional<QString>("TEST_SPOOF_VIDEO") << "live" << false << "";
    }
    void activation()
    {
        QFETCH(std::optional<QString>, videoId);
        QFETCH(QString, kind);
        QFETCH(bool, marked);
        QFETCH(QString, url);
        AlertNotification n;
        n.videoId = videoId;
        n.kind = kind;
        // For every row, including those with no video, the show callback runs exactly once.
        startup::handleActivation(n, *follows, [this] { ++shows; });
        QCOMPARE(shows, 1);
        // The refresh happens asynchronously, so QTRY polls until exactly one GET of /channels is
        // seen.
        QTRY_COMPARE(road->calls("GET", "/channels").size(), 1);  // the list is refreshed
        if (marked) {
            // The watched set already holds the id when handleActivation returns, before the POST
            // is seen.
            QVERIFY(follows->watched.value().contains(*videoId));  // at once
            QTRY_COMPARE(road->calls("POST", "/watched").size(), 1);
        }
        if (!url.isEmpty())
            QTRY_COMPARE(TestDesktop::instance().opened(), QStringList{url});
        // A short wait gives any late extra opens or posts time to appear, so the exact
        // comparisons below would catch them.
        QTest::qWait(20);
        QCOMPARE(TestDesktop::instance().opened(), url.isEmpty() ? QStringList() : QStringList{url});
        QCOMPARE(road->calls("POST", "/watched").size(), marked ? 1 : 0);
    }

    void alreadyWatchedIsOpenedButNotSentAgain()
    {
        // Marks the video first, which by itself makes the one POST of /watched counted below.
        awaitTask(follows->markWatched(QStringLiteral("seen")));
        AlertNotification n;
        n.videoId = QStringLiteral("seen");
        n.kind = QStringLiteral("newVideo");
        // Passes an empty callback; the activation still opens the page and refreshes the list.
        startup::handleActivation(n, *follows, {});
        QTRY_COMPARE(TestDesktop::instance().opened(), QStringList{"https://www.youtube.example/watch?v=seen"});
        QTRY_COMPARE(road->calls("GET", "/channels").size(), 1);
        // The count stays at 1: a video that is already watched is not posted again.
        QCOMPARE(road->calls("POST", "/watched").size(), 1);
    }
};

QTEST_MAIN(ActivationTest)
#include "activation_test.moc"
