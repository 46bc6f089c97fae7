/*
 * Checks the toast-click handler against an AlertRoad, whose notifications and repository feed a
 * FollowController and whose calls() lists the requests it received. Each case builds an
 * AlertNotification, passes it to startup::handleActivation with a counter as the show-window
 * callback, then checks the show count, the channel refresh, the watched mark and the addresses
 * handed to the desktop. Opening https and http addresses is routed to OpenedUrls, so no browser
 * starts. Fixed watch bases in the build settings let the expected links be written out in full.
 */
#include "support/alert_road.h"

#include "build_settings/build_settings.h"
#include "features/follows/data/follow_controller.h"
#include "startup.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include <memory>

// Lets the data table hold an optional video id; QTest::addColumn needs a registered metatype for
// the column type.
Q_DECLARE_METATYPE(std::optional<QString>)

// Records the addresses the application asks the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // In call order; init clears it so each row starts empty.
    QList<QUrl> urls;
public slots:
    // Named by string in setUrlHandler, so it must stay a slot that takes a QUrl.
    void open(const QUrl &url) { urls << url; }
};

class ActivationTest : public QObject {
    Q_OBJECT

    OpenedUrls opened;
    // Built anew in init under a name unique to each test, so no state from an earlier test
    // carries over.
    std::unique_ptr<AlertRoad> road;
    std::unique_ptr<FollowController> follows;
    // Counts the calls of the showWindow callback.
    int shows = 0;
    int round = 0;

private slots:
    void initTestCase()
    {
        // Fixed watch bases, so the expected URLs in activation_data are exact strings.
        BuildSettings::setInstance({{"youtubeWatchUrl", "https://www.youtube.example"}, {"productWatchUrl", "https://vantorel.example"}});
        // Sends desktop opening of these schemes to opened.open; cleanupTestCase removes the
        // handlers again.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    void init()
    {
        // round is incremented before use, so the first road is named "a1".
        road = std::make_unique<AlertRoad>(QStringLiteral("a%1").arg(++round));
        QVERIFY(road->isReady());
        follows = std::make_unique<FollowController>(*road->notifications, *road->repository);
        opened.urls.clear();
        shows = 0;
    }
    void cleanup()
    {
        // follows is destroyed first because it was built on the road's notifications and
        // repository.
        follows.reset();
        road.reset();
    }

    void activation_data()
    {
        QTest::addColumn<std::optional<QString>>("videoId");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("url");
        // The live row also checks percent-encoding in the query ("vid 1" becomes vid%201) on the
        // product's page; the other kinds use the video site's v parameter.
        QTest::newRow("live opens our page") << std::optional<QString>("vid 1") << "live" << true << "https://vantorel.example/watch?video=vid%201";
        QTest::newRow("upcoming opens YouTube") << std::optional<QString>("vid1") << "upcoming" << true << "https://www.youtube.example/watch?v=vid1";
        QTest::newRow("newVideo opens YouTube") << std::optional<QString>("vid1") << "newVideo" << true << "https://www.youtube.example/watch?v=vid1";
        // No id, an empty id or the test id: nothing is opened or marked, but the window is still
        // shown and the list refreshed.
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
        // shows is checked right after with no wait, so the callback must run before
        // handleActivation returns.
        startup::handleActivation(n, *follows, [this] { ++shows; });
        QCOMPARE(shows, 1);
        // QTRY because the refresh completes later on the event loop.
        QTRY_COMPARE(road->calls("GET", "/channels").size(), 1);  // the list is refreshed
        if (marked) {
            // The local watched set holds the id before the POST is answered.
            QVERIFY(follows->watched.value().contains(*videoId));  // at once
            QTRY_COMPARE(road->calls("POST", "/watched").size(), 1);
        }
        QCOMPARE(opened.urls, url.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(url)});
        // Gives a late or duplicate POST time to arrive before the final count.
        QTest::qWait(20);
        QCOMPARE(road->calls("POST", "/watched").size(), marked ? 1 : 0);
    }

    void alreadyWatchedIsOpenedButNotSentAgain()
    {
        // Marks "seen" beforehand, so one POST /watched is already logged.
        awaitTask(follows->markWatched(QStringLiteral("seen")));
        AlertNotification n;
        n.videoId = QStringLiteral("seen");
        n.kind = QStringLiteral("newVideo");
        // No showWindow callback is given here.
        startup::handleActivation(n, *follows, {});
        QCOMPARE(opened.urls, (QList<QUrl>{QUrl("https://www.youtube.example/watch?v=seen")}));
        QTRY_COMPARE(road->calls("GET", "/channels").size(), 1);
        // Still exactly one: the earlier mark is not sent again for an already watched video.
        QCOMPARE(road->calls("POST", "/watched").size(), 1);
    }
};

QTEST_MAIN(ActivationTest)
#include "activation_test.moc"
