// LiveAlertRepository against the stand-in back end on 127.0.0.1: each operation's method, path,
// query and body, its reply reader, and badly shaped replies failing the whole call.
#include "support/backend_fixture.h"

#include "core/api/api_client.h"
#include "features/live/data/live_alert_repository.h"

#include "build_settings/build_settings.h"
#include "errors/exception.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// First channel in the back end's default list: the tests read it at index 0, where it is reported
// live with a watch link to a live video.
const QString kLiveChannel = u"UCdevHarborLights00000001"_s;
// Second channel in that list: the tests read it at index 1, where it is reported upcoming, so
// every switch check reads its flags through channels().at(1).
const QString kQuietCircuit = u"UCdevQuietCircuit00000002"_s;
}  // namespace

// Each test function gets a freshly started BackendStack from init(). Switches, alerts, watched
// ids and devices set in one test therefore never carry into the next.
class RepositoryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void channelsAndSwitches();
    void newVideoSwitchPaths_data();
    void newVideoSwitchPaths();
    void markWatched();
    void alertsAndCursor();
    void recentAlertsNewestFirst();
    void channelPattern();
    void idsEncodedAsOneSegment();
    void requestChannel_data();
    void requestChannel();
    void devices();
    void badReplies_data();
    void badReplies();
    void errorReplyOfIgnoredCall();

private:
    // Owns the back end, the repository under test, the control handle that records calls and
    // injects faults, and the identity. It is created in init() and destroyed in cleanup().
    std::unique_ptr<BackendStack> m_stack;
};

void RepositoryTest::initTestCase()
{
    BuildSettings::setInstance(QJsonObject{{u"youtubeWatchUrl"_s, u"https://www.youtube.com"_s},
                                           {u"productWatchUrl"_s, u"https://vantorel.example"_s}});
}

void RepositoryTest::init()
{
    // The slow-link test fills the same constructor argument with ApiClient's default receive
    // timeout. Two seconds keeps a stalled reply from hanging a test here.
    m_stack = std::make_unique<BackendStack>(2s);
    // QVERIFY in init() aborts the coming test function if the back end did not start, so no test
    // runs against a missing server.
    QVERIFY(m_stack->start());
}

// Resetting the pointer tears the back end down after every test function, pass or fail.
void RepositoryTest::cleanup() { m_stack.reset(); }

void RepositoryTest::channelsAndSwitches()
{
    // A fresh back end lists 8 channels, with every live and new-video switch off and no watched
    // ids. The loop below checks the switches for each channel.
    ChannelsPage page = awaitTask(m_stack->repository->channels());
    QCOMPARE(page.channels.size(), 8);
    QCOMPARE(page.channels.first().channelId, kLiveChannel);
    QCOMPARE(page.channels.first().liveStatus, LiveStatus::live);
    QCOMPARE(page.channels.first().watchUrl(), u"https://www.youtube.com/watch?v=devLive0001"_s);
    QCOMPARE(page.channels.at(1).liveStatus, LiveStatus::upcoming);
    QVERIFY(page.channels.at(1).scheduledStart());
    QCOMPARE(page.channels.first().recentVideos.size(), 3);
    QVERIFY(page.watched.isEmpty());
    for (const DefaultChannel &c : page.channels)
        QVERIFY(!c.enabled && !c.newVideoEnabled);

    // enableChannel sends a POST with an empty JSON object as body and a JSON content type. The
    // repository's result is not used to update anything, so the list is read again to see the
    // change.
    awaitTask(m_stack->repository->enableChannel(kQuietCircuit));
    QJsonObject call = m_stack->control->lastCall();
    QCOMPARE(call.value(u"method"_s).toString(), u"POST"_s);
    QCOMPARE(call.value(u"path"_s).toString(), u"/channels/"_s + kQuietCircuit + u"/enable"_s);
    QCOMPARE(call.value(u"body"_s).toObject(), QJsonObject());
    QCOMPARE(call.value(u"contentType"_s).toString(), u"application/json"_s);
    page = awaitTask(m_stack->repository->channels());
    QVERIFY(page.channels.at(1).enabled);

    awaitTask(m_stack->repository->disableChannel(kQuietCircuit));
    QCOMPARE(m_stack->control->lastCall().value(u"path"_s).toString(), u"/channels/"_s + kQuietCircuit + u"/disable"_s);
    QVERIFY(!awaitTask(m_stack->repository->channels()).channels.at(1).enabled);

    // Another user's switches are their own.
    awaitTask(m_stack->repository->enableChannel(kLiveChannel));
    // After signing in as bob, later calls run as that user. Alice's switch on kLiveChannel, set
    // just above, must not show in bob's list.
    m_stack->identity->signIn(u"bob"_s);
    QVERIFY(!awaitTask(m_stack->repository->channels()).channels.first().enabled);
}

void RepositoryTest::newVideoSwitchPaths_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("suffix");
    // The suffix each row expects after "/channels/<id>".
    QTest::newRow("on") << true << "/new-video/enable";
    QTest::newRow("off") << false << "/new-video/disable";
}

void RepositoryTest::newVideoSwitchPaths()
{
    QFETCH(bool, enabled);
    QFETCH(QString, suffix);
    // Setting the opposite value first makes the second call a real change. Without it, the "off"
    // row could pass on the default value alone.
    awaitTask(m_stack->repository->setNewVideoEnabled(kQuietCircuit, !enabled));
    awaitTask(m_stack->repository->setNewVideoEnabled(kQuietCircuit, enabled));
    const QJsonObject call = m_stack->control->lastCall();
    QCOMPARE(call.value(u"path"_s).toString(), u"/channels/"_s + kQuietCircuit + suffix);
    QCOMPARE(call.value(u"body"_s).toObject(), QJsonObject());
    QCOMPARE(awaitTask(m_stack->repository->channels()).channels.at(1).newVideoEnabled, enabled);
}

void RepositoryTest::markWatched()
{
    // The same id is marked twice. The watched set checked below still holds two ids, so a
    // duplicate mark adds nothing.
    awaitTask(m_stack->repository->markWatched(u"devVid000"_s));
    awaitTask(m_stack->repository->markWatched(u"devVid000"_s));
    awaitTask(m_stack->repository->markWatched(u"devVid011"_s));
    const QJsonObject call = m_stack->control->lastCall();
    QCOMPARE(call.value(u"path"_s).toString(), u"/watched"_s);
    // Only the last call is inspected: its body carries just the video id, under "videoId".
    QCOMPARE(call.value(u"body"_s).toObject(), (QJsonObject{{u"videoId"_s, u"devVid011"_s}}));
    QCOMPARE(awaitTask(m_stack->repository->channels()).watched, (QSet<QString>{u"devVid000"_s, u"devVid011"_s}));
}

void RepositoryTest::alertsAndCursor()
{
    // With cursor 0 and no alerts, the page is empty and the cursor stays 0. The cursor travels in
    // the query as the text "0".
    AlertsPage page = awaitTask(m_stack->repository->alerts(0));
    QVERIFY(page.events.isEmpty());
    QCOMPARE(page.cursor, 0);
    QCOMPARE(m_stack->control->lastCall().value(u"query"_s).toObject().value(u"since"_s).toString(), u"0"_s);

    // An alert with a uid reaches only that user. Bob's alert below is therefore invisible to the
    // signed-in user, and the page holds 2 events.
    m_stack->control->alert(QJsonObject{{u"uid"_s, u"alice"_s}, {u"channelId"_s, kLiveChannel}});
    m_stack->control->alert(QJsonObject{
        {u"uid"_s, u"alice"_s}, {u"channelId"_s, kQuietCircuit}, {u"kind"_s, u"upcoming"_s}, {u"test"_s, true}});
    m_stack->control->alert(QJsonObject{{u"uid"_s, u"bob"_s}, {u"channelId"_s, kQuietCircuit}});
    page = awaitTask(m_stack->repository->alerts(0));
    QCOMPARE(page.events.size(), 2);
    QCOMPARE(page.events[0].channelId, kLiveChannel);
    QCOMPARE(page.events[0].kind, u"live"_s);
    // The injected alert gave only a channel id. The channel name and live video id come from the
    // back end's record of that channel.
    QCOMPARE(page.events[0].channelName, u"Harbor Lights Radio"_s);
    QCOMPARE(page.events[0].videoId, u"devLive0001"_s);
    QVERIFY(page.events[1].isUpcoming());
    QVERIFY(page.events[1].isTest);
    QVERIFY(page.events[1].scheduledStartTime);
    // The page cursor is the createdAt of its newest event. Passing it back returns an empty page
    // and the same cursor, so polling with it repeats nothing.
    QCOMPARE(page.cursor, page.events[1].createdAt);
    QVERIFY(page.events[1].createdAt > page.events[0].createdAt);

    const AlertsPage next = awaitTask(m_stack->repository->alerts(page.cursor));
    QVERIFY(next.events.isEmpty());
    QCOMPARE(next.cursor, page.cursor);

    // An alert without a user goes to everyone whose switch is on.
    awaitTask(m_stack->repository->enableChannel(kLiveChannel));
    // With no uid, the back end picks recipients by switch. Only alice has just enabled
    // kLiveChannel, so she alone receives it, and one new event appears after the old cursor.
    const QJsonObject emitted = m_stack->control->alert(QJsonObject{{u"channelId"_s, kLiveChannel}});
    QCOMPARE(emitted.value(u"recipients"_s).toArray(), QJsonArray{u"alice"_s});
    QCOMPARE(awaitTask(m_stack->repository->alerts(page.cursor)).events.size(), 1);
}

void RepositoryTest::recentAlertsNewestFirst()
{
    // recentAlerts lists newest first. The second alert sets videoId to JSON null, which must read
    // as no video id and therefore no watch link.
    QVERIFY(awaitTask(m_stack->repository->recentAlerts()).isEmpty());
    m_stack->control->alert(
        QJsonObject{{u"uid"_s, u"alice"_s}, {u"channelId"_s, kLiveChannel}, {u"title"_s, u"first"_s}});
    m_stack->control->alert(QJsonObject{{u"uid"_s, u"alice"_s},
                                        {u"channelId"_s, kLiveChannel},
                                        {u"title"_s, u"second"_s},
                                        {u"videoId"_s, QJsonValue()}});
    const QList<AlertEvent> recent = awaitTask(m_stack->repository->recentAlerts());
    QCOMPARE(recent.size(), 2);
    QCOMPARE(recent[0].title, u"second"_s);
    QVERIFY(!recent[0].videoId);
    QVERIFY(!recent[0].watchUrl());
    QCOMPARE(recent[1].title, u"first"_s);
    QCOMPARE(m_stack->control->lastCall().value(u"path"_s).toString(), u"/alerts/recent"_s);
}

void RepositoryTest::channelPattern()
{
    const ChannelPattern pattern = awaitTask(m_stack->repository->channelPattern(kLiveChannel));
    QCOMPARE(pattern.liveHistogram.size(), 168);
    QCOMPARE(pattern.slotCadence.size(), 168);
    QCOMPARE(pattern.liveStatus, u"live"_s);
    QCOMPARE(pattern.events.size(), 30);
    QVERIFY(pattern.medianDrift);
    QCOMPARE(m_stack->control->lastCall().value(u"path"_s).toString(), u"/channels/"_s + kLiveChannel + u"/pattern"_s);

    // An unknown channel id makes the back end answer 404. The repository raises ApiException,
    // whose text joins the status and the server's message.
    try {
        awaitTask(m_stack->repository->channelPattern(u"UCnobody"_s));
        QFAIL("expected ApiException");
    } catch (const ApiException &e) {
        QCOMPARE(e.toString(), u"ApiException(404): Channel not found"_s);
    }
}

void RepositoryTest::idsEncodedAsOneSegment()
{
    // Ids are percent-encoded as a single path segment, so "/", "?", "#" and a space become %2F,
    // %3F, %23 and %20. The recorded path shows they could not add segments, a query or a
    // fragment; the back end then rejects these unknown ids.
    QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(m_stack->repository->channelPattern(u"a/b?c#d"_s)));
    QCOMPARE(m_stack->control->lastCall().value(u"path"_s).toString(), u"/channels/a%2Fb%3Fc%23d/pattern"_s);
    QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(m_stack->repository->enableChannel(u"../devices"_s)));
    QCOMPARE(m_stack->control->lastCall().value(u"path"_s).toString(), u"/channels/..%2Fdevices/enable"_s);
    QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(m_stack->repository->deregisterDevice(u"x y"_s)));
    QCOMPARE(m_stack->control->lastCall().value(u"path"_s).toString(), u"/devices/x%20y"_s);

    // The ids "..", "." and the empty string are refused before any request with FormatException.
    // The unchanged log size proves nothing was sent.
    const qsizetype before = m_stack->control->log().size();
    QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(m_stack->repository->channelPattern(u".."_s)));
    QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(m_stack->repository->disableChannel(u"."_s)));
    QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(m_stack->repository->deregisterDevice(u""_s)));
    QCOMPARE(m_stack->control->log().size(), before);  // nothing sent
}

void RepositoryTest::requestChannel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");  // "<none>" for none
    QTest::addColumn<QString>("status");
    QTest::newRow("handle") << "@quietcircuit"
                            << "Quiet Circuit"
                            << "exists";
    QTest::newRow("handle without @") << "quietcircuit"
                                      << "Quiet Circuit"
                                      << "exists";
    QTest::newRow("address with handle") << "https://www.youtube.com/@lanternscience"
                                         << "Lantern Science"
                                         << "exists";
    // Text that matches no known channel gives no name and the status "pending".
    QTest::newRow("unknown") << "Somebody New"
                             << "<none>"
                             << "pending";
}

void RepositoryTest::requestChannel()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, status);
    const ChannelRequestResult result = awaitTask(m_stack->repository->requestChannel(text));
    QCOMPARE(result.name.value_or(u"<none>"_s), name);
    QCOMPARE(result.status, status);
    // The text goes to the back end exactly as typed, with or without "@" or a full address. The
    // server does the matching.
    QCOMPARE(m_stack->control->lastCall().value(u"body"_s).toObject(), (QJsonObject{{u"channel"_s, text}}));
}

void RepositoryTest::devices()
{
    // registerDevice returns the id of the registration. The body also carries a platform field of
    // "windows", which the call did not pass in.
    const QString id = awaitTask(m_stack->repository->registerDevice(u"windows-tray"_s, true));
    QVERIFY(!id.isEmpty());
    QCOMPARE(m_stack->control->lastCall().value(u"body"_s).toObject(),
             (QJsonObject{{u"token"_s, u"windows-tray"_s}, {u"platform"_s, u"windows"_s}, {u"isTest"_s, true}}));
    // The back end's per-user state holds devices keyed by the returned id, so the test flag can
    // be read straight from the stored record.
    QJsonObject device = m_stack->control->state(u"alice"_s).value(u"devices"_s).toObject().value(id).toObject();
    QCOMPARE(device.value(u"isTest"_s).toBool(), true);

    // Registering the same token again updates that registration.
    QCOMPARE(awaitTask(m_stack->repository->registerDevice(u"windows-tray"_s, false)), id);
    device = m_stack->control->state(u"alice"_s).value(u"devices"_s).toObject().value(id).toObject();
    QCOMPARE(device.value(u"isTest"_s).toBool(), false);

    // Deregistration is a DELETE that empties the user's device map. Deregistering the same id
    // again fails with ApiException.
    awaitTask(m_stack->repository->deregisterDevice(id));
    QCOMPARE(m_stack->control->lastCall().value(u"method"_s).toString(), u"DELETE"_s);
    QVERIFY(m_stack->control->state(u"alice"_s).value(u"devices"_s).toObject().isEmpty());
    QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(m_stack->repository->deregisterDevice(id)));
}

void RepositoryTest::badReplies_data()
{
    // Each row serves its reply JSON in place of the real one at this path, then makes the named
    // repository call.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<QString>("call");
    QTest::newRow("cursor as text") << "/alerts"
                                    << QJsonValue(
                                           QJsonObject{{u"events"_s, QJsonArray{QJsonObject{{u"channelId"_s, u"c"_s}}}},
                                                       {u"cursor"_s, u"2500"_s}})
                                    << "alerts";
    QTest::newRow("events not a list") << "/alerts" << QJsonValue(QJsonObject{{u"events"_s, 3}}) << "alerts";
    QTest::newRow("alerts reply array") << "/alerts" << QJsonValue(QJsonArray()) << "alerts";
    QTest::newRow("recent event without channel")
        << "/alerts/recent" << QJsonValue(QJsonObject{{u"events"_s, QJsonArray{QJsonObject()}}}) << "recent";
    QTest::newRow("channel id as number")
        << "/channels" << QJsonValue(QJsonObject{{u"channels"_s, QJsonArray{QJsonObject{{u"channelId"_s, 5}}}}})
        << "channels";
    QTest::newRow("null watched id") << "/channels"
                                     << QJsonValue(
                                            QJsonObject{{u"watchedVideoIds"_s, QJsonArray{u"a"_s, QJsonValue()}}})
                                     << "channels";
    QTest::newRow("pattern count as text") << "/channels/UCdevHarborLights00000001/pattern"
                                           << QJsonValue(QJsonObject{{u"liveObservations"_s, u"4"_s}}) << "pattern";
    QTest::newRow("resolved as text") << "/requests" << QJsonValue(QJsonObject{{u"resolved"_s, u"x"_s}}) << "request";
    QTest::newRow("device without tokenId") << "/devices" << QJsonValue(QJsonObject{{u"ok"_s, true}}) << "device";
}

void RepositoryTest::badReplies()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, reply);
    QFETCH(QString, call);
    // fail() installs a one-path fault whose "json" value becomes the reply body. A wrongly typed
    // field anywhere in the reply must fail the whole call.
    m_stack->control->fail(QJsonObject{{u"path"_s, path}, {u"json"_s, reply}});
    const auto run = [&] {
        // The cursor 1000 is arbitrary; only the shape of the reply matters here.
        if (call == "alerts"_L1)
            awaitTask(m_stack->repository->alerts(1000));
        else if (call == "recent"_L1)
            awaitTask(m_stack->repository->recentAlerts());
        else if (call == "channels"_L1)
            awaitTask(m_stack->repository->channels());
        else if (call == "pattern"_L1)
            awaitTask(m_stack->repository->channelPattern(kLiveChannel));
        else if (call == "request"_L1)
            awaitTask(m_stack->repository->requestChannel(u"x"_s));
        else
            awaitTask(m_stack->repository->registerDevice(u"windows-tray"_s, false));
    };
    // Every row expects TypeError, whether a field is missing, holds the wrong JSON type or the
    // whole reply is an array instead of an object.
    QVERIFY_THROWS_EXCEPTION(TypeError, run());
}

void RepositoryTest::errorReplyOfIgnoredCall()
{
    const QString path = u"/channels/"_s + kQuietCircuit + u"/enable"_s;
    // enableChannel ignores its reply body. An error status with a message still raises
    // ApiException carrying that status and message.
    m_stack->control->fail(QJsonObject{{u"path"_s, path}, {u"status"_s, 500}, {u"message"_s, u"Try later"_s}});
    try {
        awaitTask(m_stack->repository->enableChannel(kQuietCircuit));
        QFAIL("expected ApiException");
    } catch (const ApiException &e) {
        QCOMPARE(e.toString(), u"ApiException(500): Try later"_s);
    }
    QVERIFY(!awaitTask(m_stack->repository->channels()).channels.at(1).enabled);  // the refused call changed nothing

    m_stack->control->fail(QJsonObject{{u"path"_s, path}, {u"status"_s, 200}, {u"raw"_s, u""_s}});
    // A 200 with an empty body succeeds, because nothing in the reply is read.
    awaitTask(m_stack->repository->enableChannel(kQuietCircuit));
    m_stack->control->fail(
        QJsonObject{{u"path"_s, u"/watched"_s}, {u"raw"_s, u"not json"_s}, {u"contentType"_s, u"text/plain"_s}});
    // A reply declared as text/plain is not parsed, so "not json" does not fail this call.
    awaitTask(m_stack->repository->markWatched(u"v"_s));
    // A body declared as JSON that is not well-formed fails even a call whose reply is ignored.
    m_stack->control->fail(QJsonObject{{u"path"_s, u"/watched"_s}, {u"raw"_s, u"{"_s}});
    QVERIFY_THROWS_EXCEPTION(HttpError, awaitTask(m_stack->repository->markWatched(u"v"_s)));
}

QTEST_GUILESS_MAIN(RepositoryTest)
#include "repository_test.moc"
