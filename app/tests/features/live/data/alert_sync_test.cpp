/*
 * Tests AlertSyncService end to end against AlertRoad, which supplies a fake back end, a fake
 * notification server, a clock the tests control and a log of HTTP calls, and also tests the pure
 * text helpers directly. Before each slot, init() points SettingsStore at a fresh settings file
 * and builds a new road and service, so stored cursors never carry over between slots. Slots drive
 * the service through start, stop, registerDevice and pollOnce, inject one-shot faults into the
 * back end, then check the toasts shown, the cursor in memory and on disk, and the HTTP calls
 * recorded. cleanup() destroys the service before the road it was built from.
 */
#include "support/alert_road.h"

#include "async/background.h"
#include "build_settings/build_settings.h"
#include "core/notifications/notification_prefs.h"
#include "errors/exception.h"
#include "features/live/data/alert_sync_service.h"
#include "settings/settings_store.h"
#include "support/stderr_capture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

// Lets the tests call bodyFor, hhmm, humanise and pollOnce, which they never call on
// AlertSyncService directly; each wrapper forwards its arguments unchanged and returns whatever
// the service returns.
struct AlertSyncServiceTestAccess {
    static auto bodyFor(auto &&...args) { return AlertSyncService::bodyFor(std::forward<decltype(args)>(args)...); }
    static auto hhmm(auto &&...args) { return AlertSyncService::hhmm(std::forward<decltype(args)>(args)...); }
    static auto humanise(auto &&...args) { return AlertSyncService::humanise(std::forward<decltype(args)>(args)...); }
    // pollOnce needs an instance, so the service comes first; the returned task must be awaited or
    // run detached, as the slots below do.
    static auto pollOnce(AlertSyncService &object, auto &&...args)
    {
        return object.pollOnce(std::forward<decltype(args)>(args)...);
    }
};

using namespace std::chrono_literals;

// Lets QTest data columns and QFETCH carry std::optional<QString>, which texts_data uses for every
// field that may be absent.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A fixed offset of 7200 s is used both as the service clock's zone and when the tests format
// expected times, so 12:00Z is rendered as 14:00.
const QTimeZone kZone(2 * 3600);  // texts in UTC+2

// none() and text() build the optional values for data rows and comparisons; text() also wraps
// expected token ids and video ids.
std::optional<QString> none() { return std::nullopt; }
std::optional<QString> text(const QString &t) { return t; }
}  // namespace

class AlertSyncTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    // Serves thumbnail replies keyed by video id; a slot adds a reply before its alert arrives so
    // that the toast gets an image.
    ImageHost images;
    std::unique_ptr<AlertRoad> road;
    std::unique_ptr<AlertSyncService> sync;
    // Incremented by each setUp, so the roads are named "r1", "r2" and so on; init names the
    // settings file after round + 1 so that the file number and the road name match.
    int round = 0;
    QString settingsPath;

    // Builds a service wired to the current road's repository, notifications, test-build flag and
    // clock. The 30 s default interval keeps the timer from firing inside a slot; slots that need
    // ticking pass a short interval.
    std::unique_ptr<AlertSyncService> makeSync(std::chrono::milliseconds interval = 30s)
    {
        AlertSyncService::Options options;
        options.pollInterval = interval;
        options.clock = &road->clock;
        // The zone is set before the service is built, so every text it formats uses UTC+2.
        road->clock.setZone(kZone);
        return std::make_unique<AlertSyncService>(*road->repository, *road->notifications, road->testBuilds, options);
    }
    void setUp(std::chrono::milliseconds receiveTimeout = 15s)
    {
        // The old service is destroyed before the road is replaced, because it holds the road's
        // repository and notifications.
        sync.reset();
        road = std::make_unique<AlertRoad>(QStringLiteral("r%1").arg(++round), receiveTimeout);
        QVERIFY(road->isReady());
        sync = makeSync();
    }
    // Reads the settings file straight from disk, not through SettingsStore, so it shows only what
    // was actually persisted; a missing or unreadable file gives an empty object.
    QJsonObject storedSettings() const
    {
        QFile f(settingsPath);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    // Only a JSON number counts as a stored cursor; a missing key or any other type gives nullopt.
    std::optional<qint64> storedCursor() const
    {
        const QJsonValue v = storedSettings().value(QLatin1String(AlertSyncService::kCursorKey));
        return v.isDouble() ? std::optional<qint64>(v.toInteger()) : std::nullopt;
    }
    // The start time is 12 minutes before the clock, so the body reads "(12m ago)"; the channel
    // name is the id plus " Name", so the summary reads "UCroad Name is LIVE".
    QJsonObject liveSpec(const QString &channel, const QString &video,
                         const QString &title = QStringLiteral("Evening stream"))
    {
        return QJsonObject{
            {"channelId", channel}, {"kind", "live"}, {"channelName", channel + QStringLiteral(" Name")},
            {"videoId", video},     {"title", title}, {"actualStartTime", isoUtc(road->clock.msecs() - 12 * 60'000)}};
    }
    // Summaries of every toast the fake server received, in the order they were shown.
    QStringList shownTitles() const
    {
        QStringList out;
        for (const auto &n : road->server->notifications)
            out << n.summary;
        return out;
    }

private slots:
    // Runs once before all slots, and every slot depends on it succeeding.
    void initTestCase() { QVERIFY(useForToasts(home, images)); }
    void init()
    {
        // round is still the previous value here, because setUp increments it; the first slot gets
        // settings-1.json and road "r1".
        settingsPath = home.filePath(QStringLiteral("settings-%1.json").arg(round + 1));
        SettingsStore::setInstancePath(settingsPath);
        // Resets the notification preferences so that one slot turning sound off cannot silence
        // the slots after it.
        NotificationPrefs::resetInstance();
        setUp();
    }
    void cleanup()
    {
        // Service first, then road, for the same ownership reason as in setUp.
        sync.reset();
        road.reset();
    }

    void anAlertTakesTheWholeRoad()
    {
        // With a thumbnail reply for vidA1, the toast should carry an image-path hint that ends in
        // that video's file name.
        images.replies.insert(QStringLiteral("vidA1"), {200, imageBytes(480, 360, "JPEG")});
        awaitTask(sync->start());
        QCOMPARE(sync->cursor(), road->clock.msecs());  // nothing stored: now
        QVERIFY(sync->tokenId().has_value());
        // start() sets off its first poll without waiting for it, so the slot waits until that
        // single GET is done.
        QTRY_VERIFY(!sync->isPolling() && road->calls("GET", "/alerts").size() == 1);

        // Moving the clock 60 000 ms puts the alert's createdAt after the cursor that start set.
        road->clock.advance(60'000);
        const QJsonObject event = road->emitAlert(liveSpec(QStringLiteral("UCroad"), QStringLiteral("vidA1")));
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));

        QCOMPARE(road->server->notifications.size(), 1);
        const auto &n = road->server->notifications.first();
        QCOMPARE(n.summary, QStringLiteral("UCroad Name is LIVE"));
        // Worked value: the alert started 12 minutes before now, and that time formatted at UTC+2
        // is the "Live since" part of the body.
        const QString startedAt =
            QDateTime::fromMSecsSinceEpoch(road->clock.msecs() - 12 * 60'000, kZone).toString(QStringLiteral("HH:mm"));
        QCOMPARE(n.body, QStringLiteral("Live since %1 (12m ago) · Evening stream").arg(startedAt));
        // Actions come in id and label pairs: the default action with an empty label, then Watch,
        // then Dismiss.
        QCOMPARE(n.actions, (QStringList{"default", "", "watch", "Watch", "dismiss", "Dismiss"}));
        QVERIFY(n.hints.value("image-path").toString().endsWith("/vtrl_thumb_vidA1.jpg"));
        QVERIFY(!n.hints.contains("suppress-sound"));

        // After a batch is shown, the cursor moves to the newest event's createdAt, both in memory
        // and in the settings file.
        const qint64 createdAt = event.value("createdAt").toInteger();
        QCOMPARE(sync->cursor(), createdAt);
        QCOMPARE(storedCursor(), std::optional<qint64>(createdAt));
        const QJsonArray polls = road->calls("GET", "/alerts");
        // The second poll asks from the start cursor, which is now minus the 60 000 ms advanced
        // earlier, and it sends authorization.
        QCOMPARE(polls.size(), 2);
        QCOMPARE(polls[1].toObject().value("query").toObject().value("since").toString(),
                 QString::number(road->clock.msecs() - 60'000));
        QVERIFY(polls[1].toObject().value("hasAuthorization").toBool());

        // "Watch" hands the video and kind to the tap handler.
        road->server->emitActionInvoked(n.id, QStringLiteral("watch"));
        // The action is delivered through the fake server's signal, so the tap is awaited rather
        // than checked at once.
        QTRY_COMPARE(road->taps.size(), 1);
        QCOMPARE(road->taps[0].videoId, text("vidA1"));
        QCOMPARE(road->taps[0].kind, QStringLiteral("live"));
        QCOMPARE(road->taps[0].title, QString());
    }

    // An alert created 5 minutes before the first start is older than the start cursor, which is
    // now, so it is never shown.
    void nothingOlderThanTheFirstStartIsShown()
    {
        road->emitAlert(liveSpec(QStringLiteral("UCold"), QStringLiteral("old1")));
        road->clock.advance(5 * 60'000);
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling() && road->calls("GET", "/alerts").size() == 1);
        QCOMPARE(road->server->notifications.size(), 0);
        QCOMPARE(storedCursor(), std::optional<qint64>());  // the reply's cursor is not greater
    }

    void startTwiceKeepsOneTimerAndStopRemovesIt()
    {
        // A 20 ms interval makes the timer tick several times within one QTRY wait.
        sync = makeSync(20ms);
        awaitTask(sync->start());
        awaitTask(sync->start());
        QVERIFY(sync->isTimerActive());
        // Each start registers again, so there are two POSTs, yet the back end lists one device
        // and only one timer runs.
        QCOMPARE(road->calls("POST", "/devices").size(), 2);
        Control control(*road->backend);
        QCOMPARE(control.state(AlertRoad::kUid).value("devices").toObject().size(), 1);
        QSignalSpy polls(sync.get(), &AlertSyncService::pollFinished);
        QTRY_VERIFY(polls.size() >= 3);  // the timer keeps polling
        awaitTask(sync->stop());
        QVERIFY(!sync->isTimerActive());
        QVERIFY(!sync->tokenId());
        // stop removes the device with a single DELETE and clears the token id.
        QCOMPARE(road->calls("DELETE", "/devices/").size(), 1);
        QCOMPARE(control.state(AlertRoad::kUid).value("devices").toObject().size(), 0);
        QTRY_VERIFY(!sync->isPolling());
        const qsizetype after = road->calls("GET", "/alerts").size();
        // 100 ms is five intervals of 20 ms; the GET count must stay the same because stop removed
        // the timer.
        QTest::qWait(100);
        QCOMPARE(road->calls("GET", "/alerts").size(), after);  // no timer left
    }

    // Registration posts the fixed token "windows-tray" and the platform "windows", and isTest
    // follows the test-build flag, here true.
    void registrationCarriesTheTestFlag()
    {
        road->testBuilds.set(true);
        awaitTask(sync->registerDevice());
        const QJsonArray posts = road->calls("POST", "/devices");
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = posts[0].toObject().value("body").toObject();
        QCOMPARE(body.value("token").toString(), QStringLiteral("windows-tray"));
        QCOMPARE(body.value("platform").toString(), QStringLiteral("windows"));
        QCOMPARE(body.value("isTest"), QJsonValue(true));
    }

    void aNewRegistrationIdReplacesAndRemovesTheOld()
    {
        awaitTask(sync->registerDevice());
        const QString first = *sync->tokenId();
        // This fault replaces the reply of the next POST /devices only; the third registration
        // below gets the back end's own id again.
        road->backend->addFault(
            {{"method", "POST"}, {"path", "/devices"}, {"json", QJsonObject{{"tokenId", "dev-other"}}}});
        awaitTask(sync->registerDevice());
        QCOMPARE(sync->tokenId(), text("dev-other"));
        const QJsonArray deletes = road->calls("DELETE", "/devices/");
        QCOMPARE(deletes.size(), 1);
        // A changed id makes the service delete the previous device by its old id.
        QCOMPARE(deletes[0].toObject().value("path").toString(), QStringLiteral("/devices/") + first);
        awaitTask(sync->registerDevice());  // a fresh id of the back end: "dev-other" is removed
        QVERIFY(sync->tokenId() && *sync->tokenId() != QStringLiteral("dev-other"));
        QCOMPARE(road->calls("DELETE", "/devices/").size(), 2);
        QCOMPARE(road->calls("DELETE", "/devices/")[1].toObject().value("path").toString(),
                 QStringLiteral("/devices/dev-other"));
        awaitTask(sync->registerDevice());  // the same id again: nothing removed
        QCOMPARE(road->calls("DELETE", "/devices/").size(), 2);
    }

    // A failed POST leaves the earlier id in place, while a failed DELETE during stop still clears
    // it.
    void failedRegistrationKeepsThePreviousId()
    {
        awaitTask(sync->registerDevice());
        const auto first = sync->tokenId();
        road->backend->addFault({{"method", "POST"}, {"path", "/devices"}, {"status", 500}});
        awaitTask(sync->registerDevice());
        QCOMPARE(sync->tokenId(), first);
        road->backend->addFault({{"method", "DELETE"}, {"status", 500}});
        awaitTask(sync->stop());  // a failed removal still forgets the id
        QVERIFY(!sync->tokenId());
    }

    void stopDuringRegistrationWins()
    {
        // The delay keeps the registration in flight long enough for stop to run first.
        road->backend->addFault({{"method", "POST"}, {"path", "/devices"}, {"delayMs", 150}});
        bool started = false;
        auto run = [](AlertSyncService *s, bool *done) -> QCoro::Task<> {
            co_await s->start();
            *done = true;
        };
        // The task is created but not awaited, so stop() is issued while start() is still waiting
        // on the delayed POST.
        QCoro::Task<> starting = run(sync.get(), &started);
        awaitTask(sync->stop());
        awaitTask(std::move(starting));
        // start() still runs to its end, but it leaves no timer, no token and no poll behind.
        QVERIFY(started);
        QVERIFY(!sync->isTimerActive());
        QVERIFY(!sync->tokenId());
        QCOMPARE(road->calls("GET", "/alerts").size(), 0);
        // The late registration was removed again.
        QTRY_COMPARE(road->calls("DELETE", "/devices/").size(), 1);
    }

    // A stored cursor that is not an integer counts as none: start from now, say so once, and
    // let the next cursor a poll stores replace it.
    void aWrongTypedCursorStartsFromNow_data()
    {
        // Each row is a JSON value that is not an integer: text, a fraction, a boolean and an
        // object.
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("text") << QByteArray(R"("yesterday")");
        QTest::newRow("fraction") << QByteArray("1.5");
        QTest::newRow("boolean") << QByteArray("true");
        QTest::newRow("object") << QByteArray(R"({"at":1})");
    }
    void aWrongTypedCursorStartsFromNow()
    {
        QFETCH(QByteArray, stored);
        QFile f(settingsPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file holds only the cursor key; reload() makes SettingsStore read the hand-written
        // value.
        f.write(R"({"vtrl_alert_cursor":)" + stored + "}");
        f.close();
        SettingsStore::instance().reload();
        road->emitAlert(liveSpec(QStringLiteral("UCold"), QStringLiteral("old1")));  // before the start: never shown
        road->clock.advance(60'000);

        // Captures stderr so the slot can check that the unusable-cursor warning appears exactly
        // once across both starts.
        StderrCapture log;
        awaitTask(sync->start());
        awaitTask(sync->start());
        QCOMPARE(sync->cursor(), road->clock.msecs());
        QVERIFY(sync->isTimerActive());
        QTRY_VERIFY(!sync->isPolling() && !road->calls("GET", "/alerts").isEmpty());
        QCOMPARE(road->server->notifications.size(), 0);
        const QString text = log.text();
        QCOMPARE(text.count(QStringLiteral("AlertSyncService: the stored cursor is unusable, starting from now: ")), 1);
        // The log names the setting and the kind of value it holds, as a TypeError.
        QVERIFY2(text.contains(QStringLiteral("TypeError: setting 'vtrl_alert_cursor' holds a")), qPrintable(text));

        // The first poll after the bad value stores the new event's createdAt, which replaces the
        // unusable value on disk.
        road->clock.advance(1000);
        const QJsonObject event = road->emitAlert(liveSpec(QStringLiteral("UCnew"), QStringLiteral("vnew")));
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(shownTitles(), (QStringList{"UCnew Name is LIVE"}));
        QCOMPARE(storedCursor(), std::optional<qint64>(event.value("createdAt").toInteger()));
    }

    // The stored cursor equals the older alert's createdAt, and only UC2 is shown, so an event
    // created exactly at the cursor is not returned again.
    void storedCursorIsWhereTheNextPollAsksFrom()
    {
        const QJsonObject older = road->emitAlert(liveSpec(QStringLiteral("UC1"), QStringLiteral("v1")));
        road->clock.advance(60'000);
        road->emitAlert(liveSpec(QStringLiteral("UC2"), QStringLiteral("v2")));
        SettingsStore::instance().setInt(QLatin1String(AlertSyncService::kCursorKey),
                                         older.value("createdAt").toInteger());
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling() && road->calls("GET", "/alerts").size() == 1);
        QCOMPARE(shownTitles(), (QStringList{"UC2 Name is LIVE"}));
    }

    void faultsShowNothingAndTheNextTickSucceeds_data()
    {
        // Each row describes a fault for the back end; the test adds the method and path so that
        // it hits GET /alerts only.
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("500") << QJsonObject{{"status", 500}};
        QTest::newRow("401") << QJsonObject{{"status", 401}, {"message", "expired"}};
        QTest::newRow("stalled reply") << QJsonObject{{"stall", "afterHeaders"}};
        QTest::newRow("silent server") << QJsonObject{{"stall", "silent"}};
        QTest::newRow("malformed JSON") << QJsonObject{{"raw", "{\"events\": ["}};
        QTest::newRow("not an object") << QJsonObject{{"json", QJsonArray{1, 2}}};
        // A text cursor and an event whose channelId is a number are well-formed JSON that still
        // fails the reply's type checks.
        QTest::newRow("text cursor") << QJsonObject{
            {"json", QJsonObject{{"events", QJsonArray{}}, {"cursor", "soon"}}}};
        QTest::newRow("event of wrong type")
            << QJsonObject{{"json", QJsonObject{{"events", QJsonArray{QJsonObject{{"channelId", 5}}}}, {"cursor", 1}}}};
        QTest::newRow("dropped connection") << QJsonObject{{"truncate", true}};
    }
    void faultsShowNothingAndTheNextTickSucceeds()
    {
        QFETCH(QJsonObject, fault);
        // 300 ms makes the two stall rows fail quickly instead of waiting for the 15 s default.
        setUp(300ms);  // a short receive time-out for the stalled cases
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling());
        const qint64 cursor = sync->cursor();
        road->clock.advance(1000);
        road->emitAlert(liveSpec(QStringLiteral("UCf"), QStringLiteral("vf")));
        fault.insert("method", "GET");
        fault.insert("path", "/alerts");
        // The fault is used by one poll only, so the second pollOnce reaches the real back end.
        road->backend->addFault(fault);
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(road->server->notifications.size(), 0);
        // A failed poll leaves the cursor where it was and stores nothing, so the next poll asks
        // again from the same place.
        QCOMPARE(sync->cursor(), cursor);
        QCOMPARE(storedCursor(), std::optional<qint64>());
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(shownTitles(), (QStringList{"UCf Name is LIVE"}));
        // The retried poll shows the alert and moves the cursor past the start cursor.
        QVERIFY(sync->cursor() > cursor);
    }

    // An event that cannot be read is logged without its content and skipped; the rest of the
    // batch is shown and the cursor moves past it.
    void anUnreadableEventIsSkipped()
    {
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling());
        // The reply cursor is 5000 ms past the start cursor; it is stored even though two of the
        // four events are unreadable.
        const qint64 next = sync->cursor() + 5000;
        // Builds a newVideo event whose createdAt may be a number or an invalid value.
        const auto event = [](const char *channel, QJsonValue createdAt) {
            return QJsonObject{{"channelId", QLatin1String(channel)},
                               {"kind", "newVideo"},
                               {"channelName", QLatin1String(channel)},
                               {"title", "Private title"},
                               {"videoId", "vid"},
                               {"createdAt", createdAt}};
        };
        // A batch of four: a valid event, one with a text createdAt, a bare string, and another
        // valid event. The log numbers events from 1, so these are events 2 and 3 of 4.
        road->backend->addFault({{"method", "GET"},
                                 {"path", "/alerts"},
                                 {"json", QJsonObject{{"events", QJsonArray{event("UCone", 1), event("UCbad", "abc"),
                                                                            "Private text", event("UCtwo", 2)}},
                                                      {"cursor", next}}}});
        StderrCapture log;
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(shownTitles(), (QStringList{"UCone posted a new video", "UCtwo posted a new video"}));
        QCOMPARE(sync->cursor(), next);
        QCOMPARE(storedCursor(), std::optional<qint64>(next));
        const QString text = log.text();
        QVERIFY2(text.contains(QStringLiteral("AlertSyncService: skipped an alert that could not be read, event 2 of "
                                              "4: TypeError: 'createdAt' must be a number or null, got text")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("skipped an alert that could not be read, event 3 of 4: TypeError: "
                                              "'events[2]' must be an object, got text")),
                 qPrintable(text));
        // The log must name the field and its type but never its value, the channel or the title.
        for (const char *content : {"abc", "UCbad", "Private"})
            QVERIFY2(!text.contains(QLatin1String(content)), qPrintable(text));
    }

    // With the real limits of the client: a reply that trickles in (a byte a second) fails the
    // poll inside the poll period, and the next poll shows what the trickling one held.
    void aTricklingPollEndsAndTheNextShowsTheAlert()
    {
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling());
        road->clock.advance(1000);
        road->emitAlert(liveSpec(QStringLiteral("UCdrip"), QStringLiteral("vdrip")));
        // At a byte per second, the 60 bytes would take about 60 s to arrive, while the poll must
        // end in under 30 s.
        road->backend->addFault({{"method", "GET"}, {"path", "/alerts"}, {"trickleMs", 1000}, {"trickleBytes", 60}});
        QElapsedTimer clock;
        clock.start();
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        // Wall time is measured with QElapsedTimer, not the road's clock, because the limit being
        // tested is real time.
        QVERIFY2(clock.elapsed() < 30'000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(road->server->notifications.size(), 0);
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(shownTitles(), (QStringList{"UCdrip Name is LIVE"}));
    }

    void aFailedToastSkipsOnlyThatAlert()
    {
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling());
        road->clock.advance(1000);
        road->emitAlert(liveSpec(QStringLiteral("UCa"), QStringLiteral("va")));
        const QJsonObject last = road->emitAlert(liveSpec(QStringLiteral("UCb"), QStringLiteral("vb")));
        // Exactly one notify call fails, the first in this batch, so UCa is lost and UCb is still
        // shown.
        road->server->failNotifyCount = 1;
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(shownTitles(), (QStringList{"UCb Name is LIVE"}));
        // The cursor still moves to the last event's createdAt, so the lost toast is not retried.
        QCOMPARE(sync->cursor(), last.value("createdAt").toInteger());  // the batch still completes
    }

    void testAlertsAreHeldBackWhileTestBuildsAreOff()
    {
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling());
        road->clock.advance(1000);
        // A spec marked "test": true is held back while test builds are off.
        QJsonObject spec = liveSpec(QStringLiteral("UCt"), QStringLiteral("TEST_SPOOF_VIDEO"));
        spec.insert("test", true);
        road->emitAlert(spec);
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(road->server->notifications.size(), 0);
        // Once test builds are on, the same spec emitted again with a later createdAt is shown.
        road->testBuilds.set(true);
        road->clock.advance(1000);
        road->emitAlert(spec);
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(shownTitles(), (QStringList{"UCt Name is LIVE"}));
    }

    void soundOffIsSilent()
    {
        // Sound off adds the suppress-sound hint to every toast.
        awaitTask(NotificationPrefs::instance().setSoundEnabled(false));
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling());
        road->clock.advance(1000);
        // Without a channel name the summary falls back to "A channel you follow", the title
        // becomes the body, and a null videoId leaves out the Watch action.
        road->emitAlert(
            QJsonObject{{"channelId", "UCs"}, {"kind", "newVideo"}, {"videoId", QJsonValue::Null}, {"title", "Clip"}});
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(road->server->notifications.size(), 1);
        const auto &n = road->server->notifications.first();
        QCOMPARE(n.hints.value("suppress-sound"), QVariant(true));
        QCOMPARE(n.summary, QStringLiteral("A channel you follow posted a new video"));
        QCOMPARE(n.body, QStringLiteral("Clip"));
        QCOMPARE(n.actions, (QStringList{"default", "", "dismiss", "Dismiss"}));  // no video: no "Watch"
    }

    // Two alerts of one channel in one batch give two notify calls, and the second one replaces
    // the first toast's id.
    void twoAlertsOfOneChannelShareOneToast()
    {
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling());
        road->clock.advance(1000);
        road->emitAlert(liveSpec(QStringLiteral("UCsame"), QStringLiteral("v1")));
        road->emitAlert(QJsonObject{{"channelId", "UCsame"}, {"kind", "upcoming"}, {"title", "Later"}});
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(road->server->notifications.size(), 2);
        QCOMPARE(road->server->notifications[1].replacesId, road->server->notifications[0].id);
    }

    void overlappingPollsShowAnAlertOnce()
    {
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling());
        road->clock.advance(1000);
        road->emitAlert(liveSpec(QStringLiteral("UCo"), QStringLiteral("vo")));
        // A 100 ms delay keeps the first poll in flight while the next calls are made.
        road->backend->addFault({{"method", "GET"}, {"path", "/alerts"}, {"delayMs", 100}});
        // Not awaited, so the service is still polling when the next two calls run.
        QCoro::Task<> first = AlertSyncServiceTestAccess::pollOnce(*sync);
        QVERIFY(sync->isPolling());
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));  // a tick while the first is under way starts nothing
        awaitTask(sync->start());                                // nor does a start
        awaitTask(std::move(first));
        QTRY_VERIFY(!sync->isPolling());
        QCOMPARE(shownTitles(), (QStringList{"UCo Name is LIVE"}));
        // Two GETs: the one from the first start and the delayed one. Neither the extra pollOnce
        // nor the second start() sent a request.
        QCOMPARE(road->calls("GET", "/alerts").size(), 2);  // the first start's and the slow one
    }

    void aBatchCutShortIsShownAgainAtTheNextStart()
    {
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling());
        road->clock.advance(1000);
        road->emitAlert(liveSpec(QStringLiteral("UCk0"), QStringLiteral("vk")));
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        // The cursor stored after a complete batch is the baseline the interrupted batch must not
        // move.
        const std::optional<qint64> before = storedCursor();
        QVERIFY(before);
        road->server->notifications.clear();
        road->clock.advance(1000);
        QStringList expected;
        for (const char *c : {"UCk1", "UCk2", "UCk3"}) {
            road->emitAlert(liveSpec(QLatin1String(c), QStringLiteral("vk")));
            expected << QLatin1String(c) + QStringLiteral(" Name is LIVE");
        }
        // The process ends while the first toast is on its way.
        connect(
            road->server.get(), &FakeNotificationServer::notified, this, [this] { sync.reset(); },
            Qt::SingleShotConnection);
        // Run detached because the service that owns the poll is destroyed while the poll is under
        // way.
        runDetached(AlertSyncServiceTestAccess::pollOnce(*sync));
        QTRY_VERIFY(!sync);
        // Gives any work still pending 50 ms to run; it must neither show more toasts nor store
        // the cursor.
        QTest::qWait(50);
        QCOMPARE(road->server->notifications.size(), 1);
        QCOMPARE(storedCursor(), before);  // not advanced before the batch ended

        road->server->notifications.clear();
        // A new service starts from the stored cursor, so all three alerts are shown, including
        // the one already shown before the service was destroyed.
        sync = makeSync();
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling() && road->server->notifications.size() == 3);
        QCOMPARE(shownTitles(), expected);
        QVERIFY(*storedCursor() > *before);
    }

    void cursorNeverMovesBackwards()
    {
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling());
        road->clock.advance(1000);
        road->emitAlert(liveSpec(QStringLiteral("UCc"), QStringLiteral("vc")));
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        const qint64 advanced = sync->cursor();
        QCOMPARE(storedCursor(), std::optional<qint64>(advanced));

        // A reply cursor of 5 is behind the current one, so both the memory and the stored value
        // are kept.
        road->backend->addFault(
            {{"method", "GET"}, {"path", "/alerts"}, {"json", QJsonObject{{"events", QJsonArray{}}, {"cursor", 5}}}});
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(sync->cursor(), advanced);
        QCOMPARE(storedCursor(), std::optional<qint64>(advanced));

        // A cursor that could not be stored stays ahead of the store, also across a start.
        const QString blocker = home.filePath(QStringLiteral("blocker-%1").arg(round));
        QFile(blocker).open(QIODevice::WriteOnly);
        SettingsStore::setInstancePath(blocker + QStringLiteral("/settings.json"));
        road->clock.advance(1000);
        road->emitAlert(liveSpec(QStringLiteral("UCd"), QStringLiteral("vd")));
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        // The cursor moves in memory even though the write failed, which leaves it ahead of the
        // store.
        const qint64 ahead = sync->cursor();
        QVERIFY(ahead > advanced);
        SettingsStore::setInstancePath(settingsPath);
        // start() keeps the in-memory cursor instead of the older stored one, so neither UCc nor
        // UCd is shown again.
        awaitTask(sync->start());
        QCOMPARE(sync->cursor(), ahead);
        QTRY_VERIFY(!sync->isPolling());
        QCOMPARE(shownTitles(), (QStringList{"UCc Name is LIVE", "UCd Name is LIVE"}));
    }

    // A reply cursor of the year 2100 is refused: the batch is shown once, nothing is stored,
    // the next polls ask from the same cursor, and a later alert shows.
    void aCursorFarAheadOfTheClockIsNotStored()
    {
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling());
        const qint64 start = sync->cursor();
        road->clock.advance(1000);
        const QJsonObject first = road->emitAlert(liveSpec(QStringLiteral("UCa"), QStringLiteral("va")));
        // 4102444800000 ms since the epoch is the year 2100 instant the comment above refers to.
        const qint64 year2100 = 4102444800000;
        // count 2 sends this reply to both of the next two polls; the second poll shows nothing
        // new.
        road->backend->addFault({{"method", "GET"},
                                 {"path", "/alerts"},
                                 {"count", 2},
                                 {"json", QJsonObject{{"events", QJsonArray{first}}, {"cursor", year2100}}}});
        StderrCapture log;
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(shownTitles(), (QStringList{"UCa Name is LIVE"}));
        QCOMPARE(sync->cursor(), start);
        QCOMPARE(storedCursor(), std::optional<qint64>());
        const QString text = log.text();
        // The warning is logged once for both polls, and it never contains the refused value.
        QCOMPARE(text.count(QStringLiteral("AlertSyncService: the back end sent a cursor more than a day ahead")), 1);
        QVERIFY2(!text.contains(QString::number(year2100)), qPrintable(text));

        // The real back end again: the alert already shown is not shown twice, the new one is.
        road->clock.advance(1000);
        const QJsonObject second = road->emitAlert(liveSpec(QStringLiteral("UCb"), QStringLiteral("vb")));
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(shownTitles(), (QStringList{"UCa Name is LIVE", "UCb Name is LIVE"}));
        QCOMPARE(storedCursor(), std::optional<qint64>(second.value("createdAt").toInteger()));
        const QJsonArray polls = road->calls("GET", "/alerts");
        // The last poll still asks from the start cursor, yet UCa is not shown again.
        QCOMPARE(polls.last().toObject().value("query").toObject().value("since").toString(), QString::number(start));
    }

    // A stored cursor more than the margin ahead counts as none; one within it is used.
    void aStoredCursorAheadOfTheClock_data()
    {
        // A value of 0 stands for the fixed year 2100 instant; any other value is milliseconds
        // ahead of the clock.
        QTest::addColumn<qint64>("ahead");  // 0: the year 2100
        QTest::addColumn<bool>("used");
        // The margin rows set the boundary: exactly the margin ahead is accepted, and one
        // millisecond more is refused.
        const qint64 margin = AlertSyncService::kCursorAheadMargin.count();
        QTest::newRow("year 2100") << qint64(0) << false;
        QTest::newRow("just past the margin") << margin + 1 << false;
        QTest::newRow("at the margin") << margin << true;
        QTest::newRow("an hour ahead") << qint64(3600'000) << true;
    }
    void aStoredCursorAheadOfTheClock()
    {
        QFETCH(qint64, ahead);
        QFETCH(bool, used);
        const qint64 stored = ahead ? road->clock.msecs() + ahead : qint64(4102444800000);
        SettingsStore::instance().setInt(QLatin1String(AlertSyncService::kCursorKey), stored);
        StderrCapture log;
        awaitTask(sync->start());
        QTRY_VERIFY(!sync->isPolling() && !road->calls("GET", "/alerts").isEmpty());
        // An accepted value becomes the cursor unchanged; a refused one falls back to the clock's
        // now.
        QCOMPARE(sync->cursor(), used ? stored : road->clock.msecs());
        const QString text = log.text();
        QCOMPARE(text.count(QStringLiteral("AlertSyncService: the stored cursor is more than a day ahead")),
                 used ? 0 : 1);
        QVERIFY2(!text.contains(QString::number(stored)), qPrintable(text));
        if (used)
            return;
        // After a refused value, the next poll stores the new event's createdAt in place of it.
        road->clock.advance(1000);
        const QJsonObject event = road->emitAlert(liveSpec(QStringLiteral("UCn"), QStringLiteral("vn")));
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*sync));
        QCOMPARE(shownTitles(), (QStringList{"UCn Name is LIVE"}));
        QCOMPARE(storedCursor(), std::optional<qint64>(event.value("createdAt").toInteger()));
    }

    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<QString>>("channelName");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<QString>>("scheduled");
        QTest::addColumn<std::optional<QString>>("actual");
        QTest::addColumn<QString>("expectedTitle");
        QTest::addColumn<QString>("expectedBody");

        // now: 2030-05-01T12:00:00Z = 14:00 at UTC+2
        QTest::newRow("live, 12 minutes") << "live" << text("Chan") << text("Evening stream") << none()
                                          << text("2030-05-01T11:48:00Z") << "Chan is LIVE"
                                          << "Live since 13:48 (12m ago) · Evening stream";
        QTest::newRow("live, 59m") << "live" << text("Chan") << none() << none() << text("2030-05-01T11:01:00Z")
                                   << "Chan is LIVE"
                                   << "Live since 13:01 (59m ago)";
        QTest::newRow("live, 60m is 1h") << "live" << text("Chan") << none() << none() << text("2030-05-01T11:00:00Z")
                                         << "Chan is LIVE"
                                         << "Live since 13:00 (1h ago)";
        QTest::newRow("live, 61m") << "live" << text("Chan") << none() << none() << text("2030-05-01T10:59:00Z")
                                   << "Chan is LIVE"
                                   << "Live since 12:59 (1h 1m ago)";
        QTest::newRow("live, 125m") << "live" << text("Chan") << none() << none() << text("2030-05-01T09:55:00Z")
                                    << "Chan is LIVE"
                                    << "Live since 11:55 (2h 5m ago)";
        // 59.9 minutes is truncated to 59m rather than rounded up to 1h.
        QTest::newRow("live, 59.9 minutes truncates")
            << "live" << text("Chan") << none() << none() << text("2030-05-01T11:00:00.500Z") << "Chan is LIVE"
            << "Live since 13:00 (59m ago)";
        // A start time after now gives "just now" instead of a negative age.
        QTest::newRow("live, clock skew")
            << "live" << text("Chan") << none() << none() << text("2030-05-01T12:05:00Z") << "Chan is LIVE"
            << "Live since 14:05 (just now)";
        // A time without a zone is read in kZone, so 13:30 is 30 minutes before 14:00.
        QTest::newRow("live, local time without zone")
            << "live" << text("Chan") << none() << none() << text("2030-05-01T13:30:00") << "Chan is LIVE"
            << "Live since 13:30 (30m ago)";
        // An unreadable time drops the "Live since" part, and an empty title is left out, so the
        // body falls back to "Tap to watch now".
        QTest::newRow("live, unreadable time, empty title")
            << "live" << text("Chan") << text("") << none() << text("yesterday") << "Chan is LIVE"
            << "Tap to watch now";
        QTest::newRow("live, nothing") << "live" << none() << none() << none() << none()
                                       << "A channel you follow is LIVE"
                                       << "Tap to watch now";
        // An empty channel name is used as given instead of the fallback, and an empty start time
        // leaves the title alone as the body.
        QTest::newRow("live, empty name stays empty")
            << "live" << text("") << text("T") << none() << text("") << " is LIVE"
            << "T";
        // 13:30Z is 90 minutes after 12:00Z, so the body reads "1h 30m", at 15:30 local time.
        QTest::newRow("upcoming, 90m") << "upcoming" << text("Chan") << none() << text("2030-05-01T13:30:00Z") << none()
                                       << "Chan scheduled a live stream"
                                       << "Starts in 1h 30m (at 15:30)";
        QTest::newRow("upcoming, 120m with title")
            << "upcoming" << text("Chan") << text("Q&A") << text("2030-05-01T14:00:00Z") << none()
            << "Chan scheduled a live stream"
            << "Starts in 2h (at 16:00) · Q&A";
        // A start less than a minute ahead, or any start in the past, reads "Starting now".
        QTest::newRow("upcoming, 30s ahead") << "upcoming" << text("Chan") << none() << text("2030-05-01T12:00:30Z")
                                             << none() << "Chan scheduled a live stream"
                                             << "Starting now (at 14:00)";
        QTest::newRow("upcoming, past") << "upcoming" << text("Chan") << none() << text("2030-05-01T11:00:00Z")
                                        << none() << "Chan scheduled a live stream"
                                        << "Starting now (at 13:00)";
        QTest::newRow("upcoming, nothing")
            << "upcoming" << text("Chan") << text("") << text("not a time") << none() << "Chan scheduled a live stream"
            << "Tap for details";
        // For newVideo the body is the title as given: empty when it is empty, and "Tap to watch"
        // when it is absent.
        QTest::newRow("newVideo, title") << "newVideo" << text("Chan") << text("Clip") << none() << none()
                                         << "Chan posted a new video"
                                         << "Clip";
        QTest::newRow("newVideo, empty title")
            << "newVideo" << text("Chan") << text("") << none() << none() << "Chan posted a new video"
            << "";
        QTest::newRow("newVideo, no title")
            << "newVideo" << text("Chan") << none() << none() << none() << "Chan posted a new video"
            << "Tap to watch";
        // Any other kind, including "Live" with a capital L, gets the scheduled title and ignores
        // the times, so the kind is matched with case intact.
        QTest::newRow("other kind") << "premiere" << text("Chan") << none() << text("2030-05-01T13:30:00Z")
                                    << text("2030-05-01T11:00:00Z") << "Chan scheduled a live stream"
                                    << "Tap to watch";
        QTest::newRow("other kind, empty title")
            << "Live" << text("Chan") << text("") << none() << none() << "Chan scheduled a live stream"
            << "";
    }
    void texts()
    {
        QFETCH(QString, kind);
        // Only the fields these texts read are set; the channel id is a fixed placeholder.
        AlertEvent event;
        event.channelId = QStringLiteral("UC");
        event.kind = kind;
        QFETCH(std::optional<QString>, channelName);
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<QString>, scheduled);
        QFETCH(std::optional<QString>, actual);
        event.channelName = channelName;
        event.title = title;
        event.scheduledStartTime = scheduled;
        event.actualStartTime = actual;
        // now is passed in explicitly, so bodyFor does not read the road's clock.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2030-05-01T12:00:00Z"), Qt::ISODate);
        QTEST(AlertSyncService::titleFor(event), "expectedTitle");
        QTEST(AlertSyncServiceTestAccess::bodyFor(event, now, kZone), "expectedBody");
    }

    void clockFormat()
    {
        // hhmm pads with zeros and drops seconds: 23:59:59 gives "23:59".
        QCOMPARE(AlertSyncServiceTestAccess::hhmm(QDateTime(QDate(2030, 1, 1), QTime(7, 5), kZone)),
                 QStringLiteral("07:05"));
        QCOMPARE(AlertSyncServiceTestAccess::hhmm(QDateTime(QDate(2030, 1, 1), QTime(0, 0), kZone)),
                 QStringLiteral("00:00"));
        QCOMPARE(AlertSyncServiceTestAccess::hhmm(QDateTime(QDate(2030, 1, 1), QTime(23, 59, 59), kZone)),
                 QStringLiteral("23:59"));
        // humanise takes whole minutes, leaves out zero parts, and does not go past hours: 1440
        // gives "24h".
        QCOMPARE(AlertSyncServiceTestAccess::humanise(1), QStringLiteral("1m"));
        QCOMPARE(AlertSyncServiceTestAccess::humanise(59), QStringLiteral("59m"));
        QCOMPARE(AlertSyncServiceTestAccess::humanise(60), QStringLiteral("1h"));
        QCOMPARE(AlertSyncServiceTestAccess::humanise(61), QStringLiteral("1h 1m"));
        QCOMPARE(AlertSyncServiceTestAccess::humanise(125), QStringLiteral("2h 5m"));
        QCOMPARE(AlertSyncServiceTestAccess::humanise(24 * 60), QStringLiteral("24h"));
    }
};

// Runs the slots in a process without a GUI application object, which is all these tests need.
QTEST_GUILESS_MAIN(AlertSyncTest)
#include "alert_sync_test.moc"
