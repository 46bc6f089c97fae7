// Screenshots of the dashboard, the channels screen and the request sheet in the four theme
// modes at 1280×720 on a real window (Xvfb), with the stand-in back end's sample catalogue.
// Saved as PNG files into $VANTOREL_SCREENSHOT_DIR.

#include "support/screen_fixture.h"
#include "support/theme_modes.h"

#include "features/follows/screen/channel_request_sheet.h"
#include "features/follows/screen/follows_screen.h"
#include "features/live/screen/live_dashboard_screen.h"

#include "core/prefs/video_range_prefs.h"
#include "ui/snack_bar_queue.h"
#include "tarvik_theme.h"
#include "support/await.h"
#include "ui/ui_theme.h"

#include <QBuffer>
#include <QCursor>
#include <QScreen>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vantorel_FollowsPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_LivePlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)

Q_DECLARE_METATYPE(TarvikThemeMode)

using namespace Qt::StringLiterals;

namespace {
// The harness QML holds an empty holder item, reached through the page alias, that each screen is
// parented into. A SnackBarHost is declared after it, so as the later sibling it stacks above
// whatever screen the holder carries.
const char *kHarness = R"(
import QtQuick
import Vantorel.Ui
Item {
    property alias page: holder
    Item { id: holder; anchors.fill: parent }
    SnackBarHost {}
}
)";
}  // namespace

// One engine, window and harness are built once in initTestCase and shared by every test row and
// by the remote-names test. Screens come and go inside the harness while the fixture's sample data
// stays loaded between them.
class ScreenshotsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    // The factory is handed to the engine in initTestCase, so every network request the QML makes
    // goes through it.
    LocalImagesFactory images;
    // The engine is parented to the test object. The window and harness are deleted by hand in
    // cleanupTestCase.
    QQmlEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
    QQuickItem *harness = nullptr;
    QDir outDir;

    // Returns the whole window in device pixels, which is why save divides the size by
    // devicePixelRatio.
    QImage grab()
    {
        // No hover highlight: the pointer rests outside the window.
        QCursor::setPos(window->screen(), QPoint(1590, 990));
        // Requesting a frame and then waiting lets the latest scroll, state or theme change be
        // rendered before the window is read back.
        window->requestUpdate();
        QTest::qWait(400);
        return window->grabWindow();
    }

    // Creates the screen at url and fills the holder with it, or returns null after logging the
    // component errors. The caller owns the screen through the returned pointer, so leaving its
    // block destroys it and the holder is empty for the next screen.
    std::unique_ptr<QQuickItem> show(const QString &url)
    {
        QQmlComponent component(engine, QUrl(url));
        std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(component.create()));
        if (!screen) {
            qWarning() << component.errorString();
            return {};
        }
        auto *holder = harness->property("page").value<QQuickItem *>();
        screen->setParentItem(holder);
        // The size is copied once. That is enough because the holder fills the harness, which is
        // fixed at 1280×720.
        screen->setSize(holder->size());
        return screen;
    }

    // The first text item under `root` showing exactly `text`.
    static QQuickItem *findText(QQuickItem *root, const QString &text)
    {
        // A null root yields null, so callers can pass a findItem result straight in without
        // checking it first.
        if (!root)
            return nullptr;
        for (QQuickItem *child : root->childItems()) {
            // The search is depth-first and pre-order. Hidden or zero-sized text items are
            // skipped, so only a label that is actually drawn can match.
            if (child->inherits("QQuickText") && child->property("text").toString() == text && child->isVisible()
                && child->width() > 0 && child->height() > 0)
                return child;
            if (QQuickItem *found = findText(child, text))
                return found;
        }
        return nullptr;
    }

    // A failed check here returns from save only. The calling test is marked failed but goes on to
    // its next step.
    void save(const QImage &shot, const QString &name)
    {
        QVERIFY(!shot.isNull());
        // Dividing by the device pixel ratio makes the check independent of scaling: a 2560×1440
        // image at ratio 2 compares as 1280×720.
        QCOMPARE(shot.size() / window->devicePixelRatio(), QSize(1280, 720));
        QVERIFY(shot.save(outDir.filePath(name + ".png")));
    }

private slots:
    // The order matters: sample data is written first, then the dependencies are installed on the
    // engine, and only then is any component created. Shots are taken only after the window is
    // exposed.
    void initTestCase()
    {
        useTestWatchPages();
        outDir = QDir(qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR", QDir::current().filePath("screenshots")));
        // mkpath creates the folder and any missing parents, and fails the whole run if it cannot.
        QVERIFY(outDir.mkpath("."));
        f = std::make_unique<ScreenFixture>(QStringLiteral("shots"));
        QVERIFY(f->isReady());
        VideoRangePrefs::instance().historyDays.set(3);

        // Sample data: the live, the scheduled and three idle channels switched on, one with
        // new-video alerts too, and two uploads watched.
        for (const char *id : {"UCdevHarborLights00000001", "UCdevQuietCircuit00000002", "UCdevMossyPeakGames000003",
                               "UCdevTidewaterKitchen0004", "UCdevNorthwindChess000005"})
            awaitTask(f->road.repository->enableChannel(QString::fromLatin1(id)));
        awaitTask(f->road.repository->setNewVideoEnabled(QStringLiteral("UCdevMossyPeakGames000003"), true));
        awaitTask(f->road.repository->markWatched(QStringLiteral("devVid001")));
        awaitTask(f->road.repository->markWatched(QStringLiteral("devVid030")));

        engine = new QQmlEngine(this);
        engine->addImportPath("qrc:/qt/qml");
        engine->setNetworkAccessManagerFactory(&images);
        f->dependencies->installOn(engine);
        QQmlComponent c(engine);
        c.setData(kHarness, QUrl("qrc:/test/harness.qml"));
        // The window has no parent and is deleted in cleanupTestCase.
        window = new QQuickWindow;
        window->resize(1280, 720);
        harness = qobject_cast<QQuickItem *>(c.create());
        QVERIFY2(harness, qPrintable(c.errorString()));
        harness->setParentItem(window->contentItem());
        harness->setSize(QSizeF(1280, 720));
        window->show();
        // Grabbing before the window is exposed could capture a blank image.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanupTestCase()
    {
        // The harness is deleted before the window that holds it, and the fixture is reset last.
        delete harness;
        delete window;
        f.reset();
    }

    // Gives one row per theme mode, each under the mode column that shots fetches.
    void shots_data() { addThemeModeRows(); }
    void shots()
    {
        QFETCH(TarvikThemeMode, mode);
        // Applies the mode and returns its theme, which the dashboard pixel check compares
        // against.
        UiTheme *theme = showThemeMode(*engine, mode);
        QVERIFY(theme);
        const QString name = TarvikThemeModeX::name(mode);
        // Clears any snack bar left by the previous row so it cannot appear in this row's shots.
        SnackBarQueue::instance().clear();

        {
            // This block's scope ends before the channels screen is shown, destroying the
            // dashboard first.
            std::unique_ptr<QQuickItem> dashboard = show("qrc:/qt/qml/Vantorel/Live/LiveDashboardScreen.qml");
            QVERIFY(dashboard);
            auto *state = dashboard->property("screenState").value<LiveDashboardScreenState *>();
            QTRY_COMPARE(state->body(), LiveDashboardScreenState::Content);
            QTRY_VERIFY(findItem(dashboard, "idleTile_UCdevMossyPeakGames000003"));
            const QImage shot = grab();
            // The pixel at x=4 halfway down must be the theme's page background, which shows the
            // mode really reached the page edge.
            QCOMPARE(QColor(shot.pixel(4, shot.height() / 2)).rgb(), theme->data().pageBackground.rgb());
            save(shot, "dashboard_" + name);

            // The end of the list: the idle channels' uploads on the page background.
            QQuickItem *list = findItem(dashboard, "dashboardList");
            QVERIFY(list);
            // After jumping to the end, adding bottomMargin to contentY scrolls further into the
            // trailing margin.
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            list->setProperty("contentY",
                              list->property("contentY").toReal() + list->property("bottomMargin").toReal());
            save(grab(), "dashboard_end_" + name);

            // With nothing to show: the error state, then no channel switched on.
            const QList<DefaultChannel> channels = f->follows->channels.value();
            f->follows->channels.set({});
            f->follows->error.set(
                QStringLiteral("ApiException(503): The service is busy, please try again in a few minutes"));
            QTRY_COMPARE(state->body(), LiveDashboardScreenState::Error);
            save(grab(), "dashboard_error_" + name);
            f->follows->error.set(std::nullopt);
            QTRY_COMPARE(state->body(), LiveDashboardScreenState::NoneEnabled);
            save(grab(), "dashboard_none_" + name);
            // Restores the catalogue for the channels screen and for the following rows.
            f->follows->channels.set(channels);
        }
        {
            std::unique_ptr<QQuickItem> follows = show("qrc:/qt/qml/Vantorel/Follows/FollowsScreen.qml");
            QVERIFY(follows);
            QTRY_VERIFY(findItem(follows, "channelTile_UCdevMossyPeakGames000003"));
            save(grab(), "follows_" + name);
            {
                // Scrolled as far as it goes, the last tile's switch lies clear of the floating button.
                QQuickItem *list = findItem(follows, "channelList");
                // The furthest scroll position is originY + contentHeight + bottomMargin − height.
                // For example, 0 + 2000 + 96 − 720 gives 1376. std::max keeps the view where it is
                // if it is already further down.
                const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal()
                                  + list->property("bottomMargin").toReal() - list->height();
                list->setProperty("contentY", std::max(end, list->property("contentY").toReal()));
                // A short wait lets the delegates lay out at the new position.
                QTest::qWait(100);
                QQuickItem *fab = findItem(follows, "requestChannelFab");
                QQuickItem *last = nullptr;
                // The lowest visible channel tile is the one with the greatest y, chosen
                // regardless of the order the delegates sit in the contentItem.
                for (QQuickItem *tile : list->property("contentItem").value<QQuickItem *>()->childItems())
                    if (tile->objectName().startsWith("channelTile_") && tile->isVisible()
                        && (!last || tile->y() > last->y()))
                        last = tile;
                QVERIFY(last);
                QQuickItem *lastSwitch = findItem(last, "liveSwitch");
                // The button and the switch have different parents, so both rectangles are mapped
                // to scene coordinates before they are compared.
                const QRectF fabRect = fab->mapRectToScene(QRectF(0, 0, fab->width(), fab->height()));
                const QRectF tileRect =
                    lastSwitch->mapRectToScene(QRectF(0, 0, lastSwitch->width(), lastSwitch->height()));
                QVERIFY2(tileRect.bottom() <= fabRect.top(),
                         qPrintable(QString("last switch ends at %1, the button starts at %2")
                                        .arg(tileRect.bottom())
                                        .arg(fabRect.top())));
                save(grab(), "follows_end_" + name);
                // Scrolls back to the top so the later shots of this screen start there.
                list->setProperty("contentY", list->property("originY"));
            }
            {
                const QList<DefaultChannel> channels = f->follows->channels.value();
                f->follows->channels.set({});
                // Waiting for the empty-catalogue item, and afterwards for the list to return,
                // keeps each shot from catching the screen mid-change.
                QTRY_VERIFY(findItem(follows, "emptyCatalogue"));
                save(grab(), "follows_empty_" + name);
                f->follows->channels.set(channels);
                QTRY_VERIFY(findItem(follows, "channelList"));
            }

            // The sheet after a refused request, the entered text kept.
            f->fault("POST", "/requests", {{"status", 404}, {"message", "Exception: No channel matches that handle"}});
            // invokeMethod returns false if the screen has no such method, which fails the test.
            QVERIFY(QMetaObject::invokeMethod(follows.get(), "openRequestSheet"));
            QObject *sheet = follows->property("requestSheet").value<QObject *>();
            QVERIFY(sheet);
            QTRY_VERIFY(sheet->property("opened").toBool());
            typeText(window, "@someone-not-listed");
            QTest::keyClick(window, Qt::Key_Return);
            auto *sheetState = sheet->property("sheetState").value<ChannelRequestSheetState *>();
            // Waits until the refused request has come back as error text.
            QTRY_VERIFY(!sheetState->errorText().isEmpty());
            save(grab(), "request_sheet_" + name);

            // A request under way.
            f->fault("POST", "/requests", {{"delayMs", 3000}});
            sheetState->send(QStringLiteral("@quietcircuit"));
            save(grab(), "request_sheet_sending_" + name);
            // Success closes the sheet and clears requestSheet. The 5000 ms timeout covers the
            // 3000 ms delay.
            QTRY_VERIFY_WITH_TIMEOUT(!follows->property("requestSheet").value<QObject *>(), 5000);
            // A snack bar must be active for the follows_requested shot.
            QTRY_VERIFY(SnackBarQueue::instance().active());
            save(grab(), "follows_requested_" + name);
            SnackBarQueue::instance().clear();
        }
    }

    // Names and titles from the back end show in the order they were written, whatever
    // directional controls they carry: a name that starts with U+202E (right-to-left override)
    // looks exactly like the same name without it, on the dashboard and on the channels screen.
    void remoteNamesShowInTheOrderWritten()
    {
        // Fixes the light theme through the theme singleton, independent of whichever mode the
        // last shots row left in place.
        auto *holder = engine->singletonInstance<ThemeHolder *>(qmlTypeId("Vantorel.Ui", 1, 0, "Theme"));
        holder->setCurrent(TarvikThemes::forMode(TarvikThemeMode::light));
        const QString overridden = QStringLiteral("UCdevMossyPeakGames000003");
        const QString plain = QStringLiteral("UCdevTidewaterKitchen0004");
        const QString hebrew = QStringLiteral("UCdevNorthwindChess000005");
        const QString shown = QStringLiteral("Evening Chess Club 24/7");
        // The unchanged catalogue is kept to restore after each screen. Every recent video's title
        // also gets directional controls.
        const QList<DefaultChannel> channels = f->follows->channels.value();
        QList<DefaultChannel> named = channels;
        for (DefaultChannel &channel : named) {
            if (channel.channelId == overridden)
                channel.name = u"\u202E"_s + shown;
            else if (channel.channelId == plain)
                channel.name = shown;
            else if (channel.channelId == hebrew)
                channel.name =
                    u"\u05E2\u05E8\u05D1 \u05E9\u05D7\u05DE\u05D8 \u2067(24/7)"_s;  // Hebrew, an unclosed isolate
            for (RecentVideo &video : channel.recentVideos)
                video.title = u"\u202Dnew \u202Evideo "_s + video.videoId;
        }

        // The title text of a tile, rendered on its own (the tile may be out of view).
        const auto titleImage = [](QQuickItem *tile, const QString &text) {
            QQuickItem *label = findText(tile, text);
            if (!label)
                return QImage();
            const QSharedPointer<QQuickItemGrabResult> result = label->grabToImage();
            if (!result || !QTest::qWaitFor([&] { return !result->image().isNull(); }))
                return QImage();
            return result->image();
        };
        const auto check = [&](const QString &page, const QString &tilePrefix, const QString &shotName) {
            std::unique_ptr<QQuickItem> screen = show(page);
            QVERIFY(screen);
            // The screen loads the list when it opens; the names change after that.
            QTRY_VERIFY(findItem(screen, tilePrefix + overridden) && !f->follows->loading.value());
            QTest::qWait(300);
            // A short pause and a second check cover a load that starts just after the first one
            // ends.
            QTRY_VERIFY(!f->follows->loading.value());
            f->follows->channels.set(named);
            // findText matches the text property exactly, so this passes only once the overridden
            // tile's label carries the name without U+202E.
            QTRY_VERIFY(findText(findItem(screen, tilePrefix + overridden), shown));
            QTRY_VERIFY(findText(findItem(screen, tilePrefix + plain), shown));
            save(grab(), shotName);
            // Each label is rendered on its own and compared pixel for pixel, first by size and
            // then by content.
            const QImage a = titleImage(findItem(screen, tilePrefix + overridden), shown);
            const QImage b = titleImage(findItem(screen, tilePrefix + plain), shown);
            QVERIFY2(!a.isNull() && !b.isNull(), "a tile shows no title text of the name");
            QCOMPARE(a.size(), b.size());
            QVERIFY2(a == b, "the name with U+202E does not look like the name without it");
            // Restores the catalogue so the next screen loads from unchanged data.
            f->follows->channels.set(channels);
        };
        check("qrc:/qt/qml/Vantorel/Live/LiveDashboardScreen.qml", "idleTile_", "remote_names_dashboard");
        check("qrc:/qt/qml/Vantorel/Follows/FollowsScreen.qml", "channelTile_", "remote_names_follows");
    }
};

// Creates the application object, runs every private slot in declaration order, and, for the
// data-driven slot, runs it once per row.
QTEST_MAIN(ScreenshotsTest)
#include "screenshots_test.moc"
