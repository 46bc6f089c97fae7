// The channels screen's state and the request sheet over the real follow controller and the
// stand-in back end, and both views loaded offscreen.

#include "support/screen_fixture.h"

#include "features/follows/screen/channel_request_sheet.h"
#include "features/follows/screen/follows_screen.h"

#include "ui/snack_bar_queue.h"
#include "support/await.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Forwards to the sheet state's runSend. Unlike send, whose effects the tests poll for, its result
// is handed to awaitTask, so a test can wait for exactly one send to finish.
struct ChannelRequestSheetStateTestAccess {
    static auto runSend(ChannelRequestSheetState &object, auto &&...args)
    {
        return object.runSend(std::forward<decltype(args)>(args)...);
    }
};

// Links the statically built QML modules into the test so that "import Vantorel.Follows" and the
// screens' other imports resolve.
Q_IMPORT_QML_PLUGIN(Vantorel_FollowsPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_LivePlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)

namespace {
// Ids of three channels in the fixture's catalogue. After load they are the first three tiles, in
// the order live, upcoming, idle, and the idle one starts switched off.
const QString kLive = QStringLiteral("UCdevHarborLights00000001");
const QString kUpcoming = QStringLiteral("UCdevQuietCircuit00000002");
const QString kIdle = QStringLiteral("UCdevMossyPeakGames000003");
// Ends every success snack. It follows "Requested " and the back end's name for the channel or,
// failing that, the text that was sent.
const QString kSnackTail = QStringLiteral(" \u2014 we'll review it and add it to the list if approved.");

// Finds a tile by a linear scan over the model. An unknown id gives a default-constructed tile.
ChannelTileRow tileOf(const ChannelListModel *model, const QString &channelId)
{
    for (int i = 0; i < model->count(); ++i)
        if (model->tile(i).channelId == channelId)
            return model->tile(i);
    return {};
}

// Builds a channel with only its id and its two switches set.
DefaultChannel channel(const QString &id, bool enabled, bool newVideo)
{
    DefaultChannel c;
    c.channelId = id;
    c.enabled = enabled;
    c.newVideoEnabled = newVideo;
    return c;
}
}  // namespace

class FollowsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    // Numbers the fixtures, so each test's fixture gets its own name: "follows1", "follows2", and
    // so on.
    int round = 0;

    // Reads the "channel" field from the JSON body of the last POST to /requests that the fixture
    // recorded.
    QString requestedChannel()
    {
        return f->lastCall("POST", "/requests").value("body").toObject().value("channel").toString();
    }

private slots:
    void initTestCase() { useTestWatchPages(); }
    void init()
    {
        // The snack bar queue is a single instance shared by all tests, so it is emptied before
        // each one. Otherwise snack counts could carry over.
        SnackBarQueue::instance().clear();
        f = std::make_unique<ScreenFixture>(QStringLiteral("follows%1").arg(++round));
        QVERIFY(f->isReady());
    }
    void cleanup() { f.reset(); }

    // The body depends on the list first. Any channels give List, even while loading. With no
    // channels, loading gives Loading and otherwise Empty, and an error does not change that.
    void bodyFollowsLoadingAndTheList_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("hasChannels");
        QTest::addColumn<bool>("withError");
        QTest::addColumn<int>("body");
        QTest::newRow("loading, empty") << true << false << false << int(FollowsScreenState::Loading);
        QTest::newRow("loading, channels") << true << true << false << int(FollowsScreenState::List);
        QTest::newRow("empty") << false << false << false << int(FollowsScreenState::Empty);
        QTest::newRow("empty with an error: no error shown")
            << false << false << true << int(FollowsScreenState::Empty);
        QTest::newRow("channels, switched off too") << false << true << false << int(FollowsScreenState::List);
    }
    void bodyFollowsLoadingAndTheList()
    {
        QFETCH(bool, loading);
        QFETCH(bool, hasChannels);
        QFETCH(bool, withError);
        // The state is built before the controller's values are set, so the body and the count
        // must follow later changes to loading, error and channels.
        FollowsScreenState state(*f->dependencies);
        f->follows->loading.set(loading);
        f->follows->error.set(withError ? std::optional<QString>("Boom") : std::nullopt);
        f->follows->channels.set(hasChannels
                                     ? QList<DefaultChannel>{channel("UCa", false, false), channel("UCb", true, false)}
                                     : QList<DefaultChannel>{});
        QTEST(int(state.body()), "body");
        QCOMPARE(state.channels()->count(), hasChannels ? 2 : 0);
    }

    // After one load, tile 0 is the live channel with "LIVE now". The upcoming one reads "Upcoming
    // stream", and a channel that is neither shows its handle.
    void tilesInCatalogueOrderWithTheirSubtitles()
    {
        FollowsScreenState state(*f->dependencies);
        awaitTask(f->follows->load());
        QCOMPARE(state.body(), FollowsScreenState::List);
        QCOMPARE(state.channels()->count(), f->follows->channels.value().size());
        const ChannelTileRow first = state.channels()->tile(0);
        QCOMPARE(first.channelId, kLive);
        QCOMPARE(first.title, QString("Harbor Lights Radio"));
        QCOMPARE(first.subtitle, QString("LIVE now"));
        QCOMPARE(first.live, true);
        QCOMPARE(state.channels()->tile(1).subtitle, QString("Upcoming stream"));
        QCOMPARE(state.channels()->tile(2).subtitle, QString("@mossypeakgames"));
        QCOMPARE(state.channels()->tile(2).live, false);
    }

    void switchesGoToTheControllerAndTheNewVideoRowFollowsLiveAlerts()
    {
        FollowsScreenState state(*f->dependencies);
        awaitTask(f->follows->load());
        QCOMPARE(tileOf(state.channels(), kIdle).showNewVideo, false);

        // New-video alerts on while live alerts are off: no row, and it comes back ticked.
        awaitTask(f->follows->setNewVideoEnabled(kIdle, true));
        // Turning new-video alerts on while live alerts are off still hides the new-video row. The
        // value is kept, so the row comes back ticked once live alerts are on.
        QCOMPARE(tileOf(state.channels(), kIdle).showNewVideo, false);
        // The tile changes at once, before the request is answered. QTRY then waits for the POST
        // to reach the back end.
        state.setEnabled(kIdle, true);
        QCOMPARE(tileOf(state.channels(), kIdle).enabled, true);  // at once
        QCOMPARE(tileOf(state.channels(), kIdle).showNewVideo, true);
        QCOMPARE(tileOf(state.channels(), kIdle).newVideoEnabled, true);
        QTRY_COMPARE(f->calls("POST", "/channels/" + kIdle + "/enable"), 1);

        state.setNewVideoEnabled(kIdle, false);
        QCOMPARE(tileOf(state.channels(), kIdle).newVideoEnabled, false);
        QTRY_COMPARE(f->calls("POST", "/channels/" + kIdle + "/new-video"), 1);

        // A refused switch goes back, without a message on this screen.
        f->fault("POST", "/channels/" + kLive + "/enable", {{"status", 500}});
        // The tile flips on at once and flips back to off only after the 500 reply arrives. Its
        // new-video row is hidden again.
        state.setEnabled(kLive, true);
        QCOMPARE(tileOf(state.channels(), kLive).enabled, true);
        QTRY_COMPARE(tileOf(state.channels(), kLive).enabled, false);
        QCOMPARE(tileOf(state.channels(), kLive).showNewVideo, false);

        // Switching live alerts off hides the new-video row again, even though new-video alerts
        // are still stored as off here.
        state.setEnabled(kIdle, false);
        QCOMPARE(tileOf(state.channels(), kIdle).showNewVideo, false);
    }

    void patternButtonPushesTheChannelsPatternScreen()
    {
        FollowsScreenState state(*f->dependencies);
        awaitTask(f->follows->load());
        // After this push, showPattern adds one entry on top, so the depth reaches three. An id
        // that is not in the list adds nothing.
        f->router.push("/follows");
        state.showPattern(kUpcoming);
        QCOMPARE(f->router.depth(), 3);
        const RouterEntry top = f->router.stack().last();
        QCOMPARE(top.page, QUrl("qrc:/qt/qml/Vantorel/Follows/Pattern/ChannelPatternScreen.qml"));
        QCOMPARE(top.properties.value("channelId").toString(), kUpcoming);
        // The pattern screen gets the channel's title as its name, alongside the id.
        QCOMPARE(top.properties.value("channelName").toString(), QString("Quiet Circuit"));
        state.showPattern("UCnotInTheList");
        QCOMPARE(f->router.depth(), 3);
        f->router.pop();
        // The pattern entry is popped first; back then leaves the follows screen and lands on
        // /live.
        state.back();
        QCOMPARE(f->router.location(), QString("/live"));
    }

    void refreshesAreSilentAndPullWaits()
    {
        FollowsScreenState state(*f->dependencies);
        QSignalSpy loading(f->follows.get(), &FollowController::loadingChanged);
        // Neither refresh path touches the controller's loading flag, so the spy must stay empty.
        // refresh sends the GET with no indicator.
        state.refresh();
        QTRY_COMPARE(f->calls("GET", "/channels"), 1);
        QTRY_COMPARE(state.body(), FollowsScreenState::List);
        f->fault("GET", "/channels", {{"delayMs", 100}});
        // With the reply delayed by 100 ms, pullToRefresh sets refreshing at once and clears it
        // when the reply lands, after exactly one more GET.
        state.pullToRefresh();
        QVERIFY(state.refreshing());
        QTRY_VERIFY(!state.refreshing());
        QCOMPARE(f->calls("GET", "/channels"), 2);
        QCOMPARE(loading.size(), 0);
    }

    void sendTakesTheTrimmedTextAndShowsTheSnackBar_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("snack");
        // Spaces, tabs and newlines around the text are trimmed before sending. The snack names
        // the channel as the back end resolved it, or the sent text when the back end does not
        // resolve it.
        QTest::newRow("resolved by the back end") << "  @quietcircuit \t"
                                                  << "@quietcircuit"
                                                  << "Requested Quiet Circuit" + kSnackTail;
        QTest::newRow("not resolved: the text as sent") << "\n @somebody-new  "
                                                        << "@somebody-new"
                                                        << "Requested @somebody-new" + kSnackTail;
    }
    void sendTakesTheTrimmedTextAndShowsTheSnackBar()
    {
        QFETCH(QString, typed);
        ChannelRequestSheetState sheet(*f->follows);
        QSignalSpy snacks(&SnackBarQueue::instance(), &SnackBarQueue::requested);
        QSignalSpy closing(&sheet, &ChannelRequestSheetState::closeRequested);
        // The button text switches to "Sending…" while a send is in flight. A success closes the
        // sheet once and leaves no error.
        QCOMPARE(sheet.buttonText(), QString("Send request"));
        sheet.send(typed);
        QVERIFY(sheet.sending());
        QCOMPARE(sheet.buttonText(), QString("Sending\u2026"));
        QTRY_COMPARE(closing.size(), 1);
        QTEST(requestedChannel(), "sent");
        QCOMPARE(snacks.size(), 1);
        QTEST(snacks.first().first().toString(), "snack");
        QCOMPARE(sheet.errorText(), QString());
    }

    void blankTextSendsNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("tabs and newlines") << "\t\n ";
    }
    void blankTextSendsNothing()
    {
        QFETCH(QString, typed);
        // A first send against a 400 reply leaves an error. A blank second send then makes no
        // request (the count stays at 1), never sets sending, and leaves that error in place.
        f->fault("POST", "/requests", {{"status", 400}, {"message", "No such channel"}});
        ChannelRequestSheetState sheet(*f->follows);
        awaitTask(ChannelRequestSheetStateTestAccess::runSend(sheet, "@x"));
        QCOMPARE(sheet.errorText(), QString("ApiException(400): No such channel"));
        awaitTask(ChannelRequestSheetStateTestAccess::runSend(sheet, typed));
        QCOMPARE(f->calls("POST", "/requests"), 1);
        QCOMPARE(sheet.sending(), false);
        QCOMPARE(sheet.errorText(), QString("ApiException(400): No such channel"));  // unchanged
    }

    void failureShowsItsTextUnderTheField_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("shown");
        // The error text is "ApiException(status): message", with only the first "Exception: "
        // removed. A reply whose JSON has the wrong shape gives text starting with "TypeError";
        // startsWith allows anything that follows.
        QTest::newRow("api error") << QJsonObject{{"status", 400}, {"message", "Unknown handle"}}
                                   << "ApiException(400): Unknown handle";
        QTest::newRow("first Exception: removed inside the text")
            << QJsonObject{{"status", 422}, {"message", "Exception: bad input. Exception: again"}}
            << "ApiException(422): bad input. Exception: again";
        QTest::newRow("reply of the wrong shape") << QJsonObject{{"json", QJsonObject{{"status", 5}}}} << "TypeError";
    }
    void failureShowsItsTextUnderTheField()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, shown);
        f->fault("POST", "/requests", fault);
        ChannelRequestSheetState sheet(*f->follows);
        QSignalSpy snacks(&SnackBarQueue::instance(), &SnackBarQueue::requested);
        QSignalSpy closing(&sheet, &ChannelRequestSheetState::closeRequested);
        sheet.send(" @who ");
        QVERIFY(sheet.sending());
        QTRY_VERIFY(!sheet.sending());
        QVERIFY2(sheet.errorText().startsWith(shown), qPrintable(sheet.errorText()));
        QCOMPARE(sheet.buttonText(), QString("Send request"));
        QCOMPARE(closing.size(), 0);
        QCOMPARE(snacks.size(), 0);

        // The next send clears the error when it starts.
        f->fault("POST", "/requests", {{"delayMs", 100}});
        sheet.send("@who");
        QCOMPARE(sheet.errorText(), QString());
        QTRY_COMPARE(closing.size(), 1);
    }

    void withoutAControllerTheSheetSaysSo()
    {
        QQmlEngine engine;
        QQmlComponent c(&engine);
        // Created from QML with no follow controller, the sheet state reports "Bad state: no
        // follow controller" and does not stay in the sending state.
        c.setData("import Vantorel.Follows\nChannelRequestSheetState {}", QUrl("qrc:/test/sheet.qml"));
        std::unique_ptr<QObject> object(c.create());
        QVERIFY2(object, qPrintable(c.errorString()));
        auto *sheet = qobject_cast<ChannelRequestSheetState *>(object.get());
        awaitTask(ChannelRequestSheetStateTestAccess::runSend(*sheet, "@x"));
        QCOMPARE(sheet->errorText(), QString("Bad state: no follow controller"));
        QCOMPARE(sheet->sending(), false);
    }

    void enterTwiceSendsOnce()
    {
        ChannelRequestSheetState sheet(*f->follows);
        QSignalSpy closing(&sheet, &ChannelRequestSheetState::closeRequested);
        sheet.send("@quietcircuit");
        // The second send arrives while the first is still in flight and makes no request. The 20
        // ms wait gives a stray second request time to be counted.
        sheet.send("@quietcircuit");
        QTRY_COMPARE(closing.size(), 1);
        QTest::qWait(20);
        QCOMPARE(f->calls("POST", "/requests"), 1);
    }

    void replyAfterTheSheetClosed_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("success: the snack bar still shows") << true;
        QTest::newRow("failure: nothing shows") << false;
    }
    void replyAfterTheSheetClosed()
    {
        QFETCH(bool, succeeds);
        QJsonObject spec{{"delayMs", 100}};
        if (!succeeds)
            spec.insert("status", 500);
        f->fault("POST", "/requests", spec);
        auto sheet = std::make_unique<ChannelRequestSheetState>(*f->follows);
        QSignalSpy snacks(&SnackBarQueue::instance(), &SnackBarQueue::requested);
        QSignalSpy closing(sheet.get(), &ChannelRequestSheetState::closeRequested);
        sheet->send("@quietcircuit");
        // Once the sheet is marked closed, the reply neither asks to close it nor sets an error
        // text. A success still queues its snack.
        sheet->markClosed();
        QTRY_COMPARE(f->calls("POST", "/requests"), 1);
        QTest::qWait(300);
        QCOMPARE(closing.size(), 0);
        QCOMPARE(snacks.size(), succeeds ? 1 : 0);
        QCOMPARE(sheet->errorText(), QString());

        // And with the sheet's state already destroyed.
        f->fault("POST", "/requests", spec);
        // The state is destroyed while its request is in flight. A success still adds a snack,
        // making two in all; a failure adds nothing.
        auto gone = std::make_unique<ChannelRequestSheetState>(*f->follows);
        gone->send("@quietcircuit");
        gone.reset();
        QTRY_COMPARE(f->calls("POST", "/requests"), 2);
        QTest::qWait(300);
        QCOMPARE(snacks.size(), succeeds ? 2 : 0);
    }

    void keyboardReachesEveryTileAndScrollsItIntoView()
    {
        awaitTask(f->follows->load());
        // At 360 px high, not every tile fits, so reaching them by keyboard needs the list to
        // scroll.
        ShownScreen shown(*f, QUrl("qrc:/qt/qml/Vantorel/Follows/FollowsScreen.qml"), QSize(800, 360));
        std::unique_ptr<QQuickItem> &screen = shown.item;
        QQuickWindow &window = shown.window;
        QVERIFY2(screen, qPrintable(shown.error));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(findItem(screen, "channelList"));
        QQuickItem *list = findItem(screen, "channelList");
        auto *content = list->property("contentItem").value<QQuickItem *>();

        QSet<QString> reached;
        // Presses Tab up to 60 times, until switches on eight distinct tiles have had focus. Each
        // focused switch must lie wholly inside the list's viewport and belong to its content
        // item.
        for (int i = 0; i < 60 && reached.size() < 8; ++i) {
            QTest::keyClick(&window, Qt::Key_Tab);
            QQuickItem *focus = window.activeFocusItem();
            QVERIFY(focus);
            if (focus->objectName() != "liveSwitch")
                continue;
            // A tile is counted by the object name of its switch's parent.
            reached << focus->parentItem()->objectName();
            // In view, below the app bar.
            const qreal top = focus->mapToItem(list, QPointF(0, 0)).y();
            QVERIFY2(top >= 0 && top + focus->height() <= list->height(),
                     qPrintable(focus->parentItem()->objectName()));
            QVERIFY(content->isAncestorOf(focus));
        }
        QCOMPARE(reached.size(), 8);
        // The list must have scrolled down to bring the later tiles into view.
        QVERIFY(list->property("contentY").toReal() > 0);

        // Space on a focused tile asks for the other value.
        QTest::keyClick(&window, Qt::Key_Space);
        // Space toggles the switch that has focus, and exactly one request is counted under
        // "/channels/".
        QTRY_COMPARE(f->calls("POST", "/channels/"), 1);
    }

    // A back end's very long error under the field leaves "Send request" on the sheet, in reach.
    void longErrorKeepsTheButtonInReach()
    {
        awaitTask(f->follows->load());
        ShownScreen shown(*f, QUrl("qrc:/qt/qml/Vantorel/Follows/FollowsScreen.qml"), QSize(800, 520));
        QVERIFY2(shown.item, qPrintable(shown.error));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        // A 19-character sentence repeated 158 times makes 3002 characters, which are cut to 3000.
        const QString message = QString("Channel not found. ").repeated(158).left(3000);
        f->fault("POST", "/requests", {{"status", 400}, {"message", message}});
        QMetaObject::invokeMethod(findItem(shown.item, "requestChannelFab"), "clicked");
        QObject *sheet = shown.item->property("requestSheet").value<QObject *>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        typeText(&shown.window, "@nobody");
        QTest::keyClick(&shown.window, Qt::Key_Return);
        auto *field = sheet->property("field").value<QQuickItem *>();
        // The field keeps the whole text, but the visible label shows at most three lines and
        // reports that it is truncated.
        QTRY_VERIFY(field->property("errorText").toString().size() >= 3000);
        QQuickItem *error = findItem(field, "errorText");
        QVERIFY(error->isVisible());
        QVERIFY(error->property("lineCount").toInt() <= 3);
        QVERIFY(error->property("truncated").toBool());
        // The whole text is still there for assistive technology.
        QVERIFY(QAccessible::queryAccessibleInterface(findItem(field, "textInput"))
                    ->text(QAccessible::Description)
                    .contains(message.trimmed()));

        auto *body = sheet->property("contentItem").value<QQuickItem *>();
        QQuickItem *send = findItem(body, "sendButton");
        QTRY_COMPARE(sheet->property("dragOffset").toReal(), 0.0);  // risen in full
        // The send button, mapped to scene coordinates, must lie inside both the sheet's body and
        // the 800×520 window. The click must then send a second request.
        const QRectF button = send->mapRectToScene(QRectF(0, 0, send->width(), send->height()));
        const QRectF sheetRect = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
        QVERIFY2(sheetRect.contains(button) && QRectF(0, 0, 800, 520).contains(button),
                 qPrintable(QString("button %1,%2 %3x%4")
                                .arg(button.x())
                                .arg(button.y())
                                .arg(button.width())
                                .arg(button.height())));
        QTest::mouseClick(&shown.window, Qt::LeftButton, Qt::NoModifier, button.center().toPoint());
        QTRY_COMPARE(f->calls("POST", "/requests"), 2);
    }

    void viewOffscreen()
    {
        QQmlEngine engine;
        // The engine is set up by hand: it gets the qrc import path, the local image factory and
        // the fixture's dependencies.
        engine.addImportPath("qrc:/qt/qml");
        LocalImagesFactory images;
        engine.setNetworkAccessManagerFactory(&images);
        f->dependencies->installOn(&engine);
        // Enabling kUpcoming before the load makes its new-video check box visible, while kIdle
        // stays off and shows none.
        awaitTask(f->road.repository->enableChannel(kUpcoming));
        awaitTask(f->follows->load());
        QQmlComponent component(&engine, QUrl("qrc:/qt/qml/Vantorel/Follows/FollowsScreen.qml"));
        QQuickWindow window;
        window.resize(1000, 700);
        std::unique_ptr<QQuickItem> screen(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(screen, qPrintable(component.errorString()));
        screen->setParentItem(window.contentItem());
        screen->setSize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(f->calls("GET", "/channels"), 1);  // the screen does not load by itself

        // Tiles are found by the object name "channelTile_" followed by the channel id.
        auto tile = [&](const QString &id) { return findItem(screen, "channelTile_" + id); };
        QTRY_VERIFY(tile(kLive) && tile(kUpcoming) && tile(kIdle));
        auto textOf = [](QQuickItem *item, const char *name) {
            return findItem(item, name)->property("text").toString();
        };
        QCOMPARE(textOf(tile(kLive), "tileSubtitle"), QString("LIVE now"));
        QCOMPARE(textOf(tile(kUpcoming), "tileSubtitle"), QString("Upcoming stream"));
        QCOMPARE(textOf(tile(kIdle), "tileSubtitle"), QString("@mossypeakgames"));
        QCOMPARE(findItem(tile(kLive), "liveDot")->isVisible(), true);
        QCOMPARE(findItem(tile(kIdle), "liveDot")->isVisible(), false);
        QCOMPARE(findItem(tile(kUpcoming), "newVideoCheckbox")->isVisible(), true);
        QCOMPARE(findItem(tile(kIdle), "newVideoCheckbox")->isVisible(), false);

        // The switch tile: a check box for assistive technology, named after the channel.
        QQuickItem *liveSwitch = findItem(tile(kIdle), "liveSwitch");
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(liveSwitch);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), QString("Mossy Peak Games"));
        QCOMPARE(a->role(), QAccessible::CheckBox);
        QVERIFY(!a->state().checked);
        // Its toggle action asks, like a click; what it shows is the channel's value.
        QVERIFY(a->actionInterface());
        // The accessible toggle acts like a click. The check box appears, one enable request is
        // sent, and the switch then reports checked from the channel's value.
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(findItem(tile(kIdle), "newVideoCheckbox")->isVisible(), true);
        QTRY_COMPARE(f->calls("POST", "/channels/" + kIdle + "/enable"), 1);
        QVERIFY(QAccessible::queryAccessibleInterface(findItem(tile(kIdle), "liveSwitch"))->state().checked);
        QMetaObject::invokeMethod(findItem(tile(kIdle), "newVideoCheckbox"), "clicked");
        QTRY_COMPARE(f->calls("POST", "/channels/" + kIdle + "/new-video"), 1);

        auto *pattern = findItem(tile(kIdle), "patternButton");
        QCOMPARE(QAccessible::queryAccessibleInterface(pattern)->text(QAccessible::Name),
                 QString("When they\u2019re usually live"));
        QMetaObject::invokeMethod(pattern, "clicked");
        QCOMPARE(f->router.stack().last().properties.value("channelId").toString(), kIdle);
        f->router.pop();

        // The request sheet: focus in the field at once, Enter sends, the error stays under it.
        f->fault("POST", "/requests", {{"status", 404}, {"message", "Exception: Channel not found"}});
        QMetaObject::invokeMethod(findItem(screen, "requestChannelFab"), "clicked");
        QObject *sheet = screen->property("requestSheet").value<QObject *>();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        auto *field = sheet->property("field").value<QQuickItem *>();
        auto *input = findItem(field, "textInput");
        QTRY_VERIFY(input->hasActiveFocus());
        typeText(&window, "  @nobody ");
        QTest::keyClick(&window, Qt::Key_Return);
        // The sheet exposes its state object through sheetState. A QPointer watches it so the test
        // can see it destroyed after close.
        auto *sheetState = sheet->property("sheetState").value<ChannelRequestSheetState *>();
        QTRY_COMPARE(sheetState->errorText(), QString("ApiException(404): Channel not found"));
        QCOMPARE(requestedChannel(), QString("@nobody"));
        QCOMPARE(field->property("errorText").toString(), QString("ApiException(404): Channel not found"));
        QCOMPARE(input->property("text").toString(), QString("  @nobody "));  // kept for another try
        QPointer<ChannelRequestSheetState> firstState(sheetState);
        QMetaObject::invokeMethod(sheet, "close");
        // Closing the sheet clears the screen's requestSheet property; only then is the sheet's
        // state destroyed.
        QTRY_VERIFY(!screen->property("requestSheet").value<QObject *>());
        QTRY_VERIFY(firstState.isNull());  // the sheet, its field and its state are gone

        // The next opening starts afresh; a success closes it and shows the snack bar.
        QSignalSpy snacks(&SnackBarQueue::instance(), &SnackBarQueue::requested);
        QMetaObject::invokeMethod(findItem(screen, "requestChannelFab"), "clicked");
        // A new sheet with a new state: no error and an empty field. A success then queues one
        // snack and closes the sheet.
        QObject *again = screen->property("requestSheet").value<QObject *>();
        QVERIFY(again);
        auto *againState = again->property("sheetState").value<ChannelRequestSheetState *>();
        QCOMPARE(againState->errorText(), QString());
        QCOMPARE(again->property("field").value<QQuickItem *>()->property("text").toString(), QString());
        QTRY_VERIFY(
            again->property("field").value<QQuickItem *>()->findChild<QQuickItem *>("textInput")->hasActiveFocus());
        typeText(&window, "@mossypeakgames");
        QMetaObject::invokeMethod(findItem(again->property("contentItem").value<QQuickItem *>(), "sendButton"),
                                  "clicked");
        QTRY_COMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().first().toString(), "Requested Mossy Peak Games" + kSnackTail);
        QTRY_VERIFY(!screen->property("requestSheet").value<QObject *>());

        // The empty catalogue offers the same sheet.
        f->follows->channels.set({});
        QTRY_VERIFY(findItem(screen, "emptyCatalogue"));
        QMetaObject::invokeMethod(findItem(screen, "emptyRequestButton"), "clicked");
        QVERIFY(screen->property("requestSheet").value<QObject *>());

        // Torn down with the sheet open, the screen closes it without a script error.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError")));
        screen.reset();
    }
};

// This test shows windows, so it needs a GUI application, unlike the GUI-less list model test.
QTEST_MAIN(FollowsTest)
#include "follows_test.moc"
