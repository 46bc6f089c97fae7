// The live dashboard's state over the real follow controller and the stand-in back end, and
// its view loaded offscreen.

#include "support/default_channels.h"
#include "support/screen_fixture.h"
#include "support/stderr_capture.h"

#include "features/live/screen/live_dashboard_screen.h"

#include "core/prefs/video_range_prefs.h"
#include "support/await.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Gives the tests one route to the state's refreshTimer and runOpenVideo members. Each wrapper
// perfectly forwards whatever arguments it gets and returns the member's result unchanged, so a
// test can hold the timer pointer or the coroutine task.
struct LiveDashboardScreenStateTestAccess {
    static auto refreshTimer(LiveDashboardScreenState &object, auto &&...args)
    {
        return object.refreshTimer(std::forward<decltype(args)>(args)...);
    }
    static auto runOpenVideo(LiveDashboardScreenState &object, auto &&...args)
    {
        return object.runOpenVideo(std::forward<decltype(args)>(args)...);
    }
};

// Links the statically built QML modules into the test binary, so the engine can resolve the
// Vantorel.Live import and the screen's QML files.
Q_IMPORT_QML_PLUGIN(Vantorel_LivePlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A fixed zone for the fixture clock, so local-time texts and day boundaries do not depend on the
// machine running the tests.
const QTimeZone kZone("Europe/Berlin");

// Collects the row keys in model order. The section tests compare whole layouts through these
// lists.
QStringList keysOf(const DashboardListModel *model)
{
    QStringList keys;
    for (const DashboardRow &row : model->rows())
        keys << row.key;
    return keys;
}

// Linear search by key. A missing key yields a default row whose key is empty;
// sectionsOfTheContent uses that to skip headers that are absent.
DashboardRow rowWithKey(const DashboardListModel *model, const QString &key)
{
    for (const DashboardRow &row : model->rows())
        if (row.key == key)
            return row;
    return {};
}
}  // namespace

// Each test gets a fresh ScreenFixture in init and drops it in cleanup, so back-end data, clock
// and router state do not carry from one test to the next.
class DashboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    // Bumped before use, so the first fixture is named dash1, the next dash2, and each test works
    // on its own named store.
    int round = 0;
    // Mirror of the fixture clock. Tests advance it with setNow(now.addSecs(...)), so the mirror
    // and the clock always move together.
    QDateTime now;

    // The screens' "now".
    void setNow(const QDateTime &t)
    {
        now = t;
        // The state reads its "now" from the fixture clock, so this write is what moves every
        // relative text.
        f->clock.set(t);
    }

    // Switches on live alerts of the first sample channel at the back end.
    void enableSample() { awaitTask(f->road.repository->enableChannel(QStringLiteral("UCdevHarborLights00000001"))); }

private slots:
    void initTestCase() { useTestWatchPages(); }

    void init()
    {
        // The range preferences are a process-wide instance. Without this reset, a historyDays
        // value set in one test would leak into the next.
        VideoRangePrefs::resetInstance();
        f = std::make_unique<ScreenFixture>(QStringLiteral("dash%1").arg(++round));
        // Stops this test at once if the fixture could not be set up.
        QVERIFY(f->isReady());
        f->clock.setZone(kZone);
        // Starts from the back end's own now, converted to the fixed zone, so reply timestamps and
        // the screen clock agree.
        setNow(f->road.now().toTimeZone(kZone));
    }
    void cleanup() { f.reset(); }

    // Each row gives the follow controller's loading flag, error and channel list, together with
    // the body and error text the state must derive from them.
    void bodyFollowsLoadingErrorAndChannels_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QList<DefaultChannel>>("channels");
        QTest::addColumn<int>("body");
        QTest::addColumn<QString>("errorText");
        const QList<DefaultChannel> none;
        const QList<DefaultChannel> some{channel("UCa")};
        // Built with its third argument false and only newVideoEnabled set; the row below expects
        // such a channel to leave the body at NoneEnabled.
        DefaultChannel newVideoOnly = channel("UCn", LiveStatus::live, false);
        newVideoOnly.newVideoEnabled = true;
        using S = LiveDashboardScreenState;
        // The rows trace a precedence: any enabled channel gives Content whatever the loading and
        // error values are. With no channels, loading beats an error (Loading). Then comes an
        // error (Error), and otherwise NoneEnabled.
        QTest::newRow("loading, empty: progress") << true << std::optional<QString>() << none << int(S::Loading) << "";
        QTest::newRow("loading, channels: sections")
            << true << std::optional<QString>() << some << int(S::Content) << "";
        QTest::newRow("loading with an error, empty: progress")
            << true << std::optional<QString>("x") << none << int(S::Loading) << "";
        QTest::newRow("error, empty: error state")
            << false << std::optional<QString>("ApiException(500): Database down") << none << int(S::Error)
            << "ApiException(500): Database down";
        // An error with channels present still shows the sections, and errorText stays empty
        // because the error is not shown.
        QTest::newRow("error, channels: sections, no error")
            << false << std::optional<QString>("x") << some << int(S::Content) << "";
        QTest::newRow("idle, empty: none enabled")
            << false << std::optional<QString>() << none << int(S::NoneEnabled) << "";
        QTest::newRow("only new-video alerts: none enabled")
            << false << std::optional<QString>() << QList<DefaultChannel>{newVideoOnly} << int(S::NoneEnabled) << "";
        QTest::newRow("only disabled channels: none enabled")
            << false << std::optional<QString>() << QList<DefaultChannel>{channel("UCoff", LiveStatus::none, false)}
            << int(S::NoneEnabled) << "";
    }
    // The controller's properties are set after the state exists, so the state has to follow their
    // changes rather than read them once at construction.
    void bodyFollowsLoadingErrorAndChannels()
    {
        QFETCH(bool, loading);
        QFETCH(std::optional<QString>, error);
        QFETCH(QList<DefaultChannel>, channels);
        LiveDashboardScreenState state(*f->dependencies);
        f->follows->loading.set(loading);
        f->follows->error.set(error);
        f->follows->channels.set(channels);
        QTEST(int(state.body()), "body");
        QTEST(state.errorText(), "errorText");
        // Ties the model to the body: rows exist exactly when the body is Content.
        QCOMPARE(state.items()->count() > 0, state.body() == LiveDashboardScreenState::Content);
    }

    void sectionsOfTheContent_data()
    {
        QTest::addColumn<QList<DefaultChannel>>("channels");
        QTest::addColumn<QStringList>("keys");
        // Real wall time is enough here, because only the order of the two start times matters.
        const QDateTime base = QDateTime::currentDateTimeUtc();
        DefaultChannel soon = channel("UCs", LiveStatus::upcoming);
        soon.scheduledStartTime = base.addSecs(3600).toString(Qt::ISODate);
        DefaultChannel later = channel("UCl", LiveStatus::upcoming);
        later.scheduledStartTime = base.addSecs(7200).toString(Qt::ISODate);
        // Has no scheduledStartTime. The expected keys place it after both dated channels.
        DefaultChannel unknown = channel("UCu", LiveStatus::upcoming);
        QTest::newRow("only idle: no live or scheduled header")
            << QList<DefaultChannel>{channel("UCi1"), channel("UCi2")}
            << QStringList{"header:watching", "idle:UCi1", "idle:UCi2"};
        // A gap row closes the live section, but none follows the watching section.
        QTest::newRow("only live: watching header stands alone")
            << QList<DefaultChannel>{channel("UCx", LiveStatus::live)}
            << QStringList{"header:live", "live:UCx", "gap:live", "header:watching"};
        // The input order is scrambled. The output groups live first, then scheduled by start time
        // (UCs at +1h before UCl at +2h, with undated UCu last), then idle. The live but disabled
        // UCoff is left out entirely.
        QTest::newRow("all three, scheduled sorted")
            << QList<DefaultChannel>{unknown, channel("UCi"),
                                     later,   channel("UCx", LiveStatus::live),
                                     soon,    channel("UCoff", LiveStatus::live, false)}
            << QStringList{"header:live",  "live:UCx",     "gap:live",      "header:scheduled", "upcoming:UCs",
                           "upcoming:UCl", "upcoming:UCu", "gap:scheduled", "header:watching",  "idle:UCi"};
    }
    void sectionsOfTheContent()
    {
        QFETCH(QList<DefaultChannel>, channels);
        LiveDashboardScreenState state(*f->dependencies);
        // Checks the model's consistency on every change and turns any violation into a QtTest
        // failure.
        QAbstractItemModelTester tester(state.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f->follows->channels.set(channels);
        QCOMPARE(state.body(), LiveDashboardScreenState::Content);
        QTEST(keysOf(state.items()), "keys");
        // The roles QML reads: the kind, which picks the delegate, and the typed row.
        const DashboardListModel *items = state.items();
        const QHash<int, QByteArray> roles = items->roleNames();
        for (int i = 0; i < items->count(); ++i) {
            const DashboardRow &row = items->rows().at(i);
            // Derives the expected kind from the key prefix. A key without a header, gap, live or
            // upcoming prefix must belong to an idle tile.
            const DashboardRowKind::Kind kind = row.key.startsWith("header:")     ? DashboardRowKind::Header
                                                : row.key.startsWith("gap:")      ? DashboardRowKind::Gap
                                                : row.key.startsWith("live:")     ? DashboardRowKind::LiveCard
                                                : row.key.startsWith("upcoming:") ? DashboardRowKind::UpcomingCard
                                                                                  : DashboardRowKind::IdleTile;
            QCOMPARE(row.kind, kind);
            // Reads through the role names, as QML does, so the kind, key and row roles must be
            // registered under exactly these names.
            QCOMPARE(items->data(items->index(i), roles.key("kind")).toInt(), int(kind));
            QCOMPARE(items->data(items->index(i), roles.key("key")).toString(), row.key);
            QCOMPARE(items->data(items->index(i), roles.key("row")).value<DashboardRow>(), row);
        }
        QCOMPARE(rowWithKey(state.items(), "header:watching").label, QString("WATCHING"));
        // Only some rows carry live or scheduled headers. The empty key from rowWithKey skips the
        // label check when a header is absent.
        if (!rowWithKey(state.items(), "header:live").key.isEmpty())
            QCOMPARE(rowWithKey(state.items(), "header:live").label, QString("LIVE NOW"));
        if (!rowWithKey(state.items(), "header:scheduled").key.isEmpty())
            QCOMPARE(rowWithKey(state.items(), "header:scheduled").label, QString("SCHEDULED"));
    }

    void rangeAndWatchedChangesRebuildInPlace()
    {
        DefaultChannel c = channel("UCi");
        // One upload is an hour old and one is two days old, so they fall on either side of the
        // default 24-hour range.
        RecentVideo recent{QStringLiteral("v1"), QStringLiteral("Fresh"),
                           now.addSecs(-3600).toUTC().toString(Qt::ISODate), UploadLiveState::none};
        RecentVideo older{QStringLiteral("v2"), QStringLiteral("Older"), now.addDays(-2).toUTC().toString(Qt::ISODate),
                          UploadLiveState::none};
        c.recentVideos = {recent, older};
        LiveDashboardScreenState state(*f->dependencies);
        QAbstractItemModelTester tester(state.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f->follows->channels.set({c});
        // The spies are created after the first fill, so they count only what the range and
        // watched changes cause.
        QSignalSpy resets(state.items(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(state.items(), &QAbstractItemModel::dataChanged);
        QCOMPARE(rowWithKey(state.items(), "idle:UCi").subtitle, QString("Not live \u00B7 1 new in 24h"));

        // Widening the range to 3 days brings in the two-day-old upload: the count becomes 2, and
        // both uploads appear as video rows.
        VideoRangePrefs::instance().historyDays.set(3);
        QCOMPARE(rowWithKey(state.items(), "idle:UCi").subtitle, QString("Not live \u00B7 2 new in 3 days"));
        QCOMPARE(rowWithKey(state.items(), "idle:UCi").videos.size(), 2);

        // Marking v2 watched mutes its row and replaces its age with "Watched", while the
        // unwatched v1 keeps the primary tone.
        f->follows->watched.set({QStringLiteral("v2")});
        const QList<UploadRow> rows = rowWithKey(state.items(), "idle:UCi").videos;
        QCOMPARE(rows.at(0).tone, QString("primary"));
        QCOMPARE(rows.at(1).tone, QString("muted"));
        QCOMPARE(rows.at(1).trailingText, QString("Watched"));
        // Same rows, other contents: the view keeps its delegates and scroll position.
        QCOMPARE(resets.size(), 0);
        // One dataChanged for the range change and one for the watched change: the rows are
        // updated in place rather than reset.
        QCOMPARE(changes.size(), 2);
    }

    // Every refresh of the very same reply builds the texts again against the clock, and the
    // view hears only of the rows whose texts moved on.
    void refreshesOfAnUnchangedReplyFollowTheClock()
    {
        // An idle channel whose upload is 30 s old and a scheduled channel starting in 90 minutes,
        // both timed relative to now.
        const QJsonObject reply{
            {"channels",
             QJsonArray{
                 QJsonObject{{"channelId", "UCi"},
                             {"name", "Idle"},
                             {"enabled", true},
                             {"liveStatus", "none"},
                             {"recentVideos",
                              QJsonArray{QJsonObject{{"videoId", "v1"},
                                                     {"title", "Fresh"},
                                                     {"publishedAt", now.addSecs(-30).toUTC().toString(Qt::ISODate)},
                                                     {"liveState", "none"}}}}},
                 QJsonObject{{"channelId", "UCs"},
                             {"name", "Soon"},
                             {"enabled", true},
                             {"liveStatus", "upcoming"},
                             {"liveVideoId", "up1"},
                             {"scheduledStartTime", now.addSecs(90 * 60).toUTC().toString(Qt::ISODate)}}}},
            {"watchedVideoIds", QJsonArray{}}};
        // This reply answers every GET /channels in the test, as the call count at the end
        // confirms.
        f->fault("GET", "/channels", {{"json", reply}, {"count", 0}});
        LiveDashboardScreenState state(*f->dependencies);
        QAbstractItemModelTester tester(state.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Waits for the first load, which the state starts after construction.
        QTRY_COMPARE(state.body(), LiveDashboardScreenState::Content);
        QTRY_VERIFY(!f->follows->loading.value());
        const auto age = [&] { return rowWithKey(state.items(), "idle:UCi").videos.value(0).trailingText; };
        const auto start = [&] { return rowWithKey(state.items(), "upcoming:UCs").subtitle; };
        // Maps each recorded dataChanged to the key of its top-left row. The first signal argument
        // is the top-left index.
        const auto rowsChanged = [&](QSignalSpy &spy) {
            QStringList keys;
            for (const QList<QVariant> &change : spy)
                keys << state.items()->rows().at(change.at(0).toModelIndex().row()).key;
            return keys;
        };
        // At 30 s the upload reads "just now", and the start is a full 90 minutes away.
        QCOMPARE(age(), QString("just now"));
        QVERIFY2(start().startsWith("Starts in 1h 30m"), qPrintable(start()));
        QSignalSpy resets(state.items(), &QAbstractItemModel::modelReset);

        // seconds advances the clock; age and start are the texts expected after the refresh;
        // changed lists the row keys that must report dataChanged.
        struct Step {
            int seconds;
            QString age;
            QString start;
            QStringList changed;
        };
        // Fourth step: the upload is 135 s old, which gives "2m ago", and 88 min 15 s are left,
        // which gives "1h 28m", so both rows report a change.
        const QList<Step> steps{
            {20, "just now", "Starts in 1h 29m", {"upcoming:UCs"}},  // 50 s old, 89 min 40 s to go
            {15, "1m ago", "Starts in 1h 29m", {"idle:UCi"}},        // 65 s old, 89 min 25 s to go
            {10, "1m ago", "Starts in 1h 29m", {}},                  // nothing steps on
            {60, "2m ago", "Starts in 1h 28m", {"upcoming:UCs", "idle:UCi"}},
        };
        for (const Step &step : steps) {
            setNow(now.addSecs(step.seconds));
            // A fresh spy for each step, so each step's expected list covers only its own refresh.
            QSignalSpy changes(state.items(), &QAbstractItemModel::dataChanged);
            awaitTask(f->follows->refresh());
            QVERIFY(!f->follows->error.value());
            QCOMPARE(age(), step.age);
            QVERIFY2(start().startsWith(step.start), qPrintable(start()));
            QStringList changed = rowsChanged(changes);
            // Both lists are sorted because the order in which rows report is not part of the
            // contract.
            changed.sort();
            QStringList expected = step.changed;
            expected.sort();
            QCOMPARE(changed, expected);
        }

        // Out of the range of days: the upload is no longer shown.
        setNow(now.addDays(2));
        // Two days later the refresh drops the upload, and the subtitle loses its count part,
        // still without a model reset.
        awaitTask(f->follows->refresh());
        QCOMPARE(rowWithKey(state.items(), "idle:UCi").videos.size(), 0);
        QCOMPARE(rowWithKey(state.items(), "idle:UCi").subtitle, QString("Not live"));
        QCOMPARE(resets.size(), 0);
        // The first load, one refresh per step, and the final refresh.
        QCOMPARE(f->calls("GET", "/channels"), 1 + steps.size() + 1);
    }

    // With the clock standing still, a refresh reports the rows whose content changed, and only
    // those; the rows of an unchanged reply report nothing.
    void refreshReportsOnlyTheChangedRows()
    {
        // Builds a three-channel reply in which only the second channel's name varies, so two
        // replies differ in exactly one row.
        const auto reply = [](const QString &secondName) {
            QJsonArray channels;
            for (const auto &[id, name, status] :
                 {std::tuple{"UCa", QStringLiteral("A"), "live"}, std::tuple{"UCb", secondName, "none"},
                  std::tuple{"UCc", QStringLiteral("C"), "none"}})
                channels.append(QJsonObject{{"channelId", id},
                                            {"name", name},
                                            {"enabled", true},
                                            {"liveStatus", status},
                                            {"liveVideoId", "live1"}});
            return QJsonObject{{"channels", channels}, {"watchedVideoIds", QJsonArray{"v0"}}};
        };
        // The first load and the first refresh below both receive reply("B"), so their rows are
        // identical.
        f->fault("GET", "/channels", {{"json", reply("B")}, {"count", 2}});
        LiveDashboardScreenState state(*f->dependencies);
        QAbstractItemModelTester tester(state.items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(state.body(), LiveDashboardScreenState::Content);
        QTRY_VERIFY(!f->follows->loading.value());
        QSignalSpy resets(state.items(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(state.items(), &QAbstractItemModel::dataChanged);

        // Same reply, same clock, so no row reports a change.
        awaitTask(f->follows->refresh());
        QCOMPARE(changes.size(), 0);

        // Only UCb's name differs. Exactly one dataChanged follows, with both its top-left and
        // bottom-right on UCb's row.
        f->fault("GET", "/channels", {{"json", reply("B renamed")}});
        awaitTask(f->follows->refresh());
        QCOMPARE(changes.size(), 1);
        const int row = int(keysOf(state.items()).indexOf("idle:UCb"));
        QCOMPARE(changes.first().at(0).toModelIndex().row(), row);
        QCOMPARE(changes.first().at(1).toModelIndex().row(), row);
        QCOMPARE(rowWithKey(state.items(), "idle:UCb").title, QString("B renamed"));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(f->calls("GET", "/channels"), 3);
    }

    // The minute's tick brings the texts up to date even when its refresh fails as the last one
    // did (the error text stays the same).
    void theTickFollowsTheClockWhenTheRefreshFails()
    {
        DefaultChannel soon = channel("UCs", LiveStatus::upcoming);
        // 90 minutes ahead, so the subtitle starts at "Starts in 1h 30m".
        soon.scheduledStartTime = now.addSecs(90 * 60).toUTC().toString(Qt::ISODate);
        LiveDashboardScreenState state(*f->dependencies);
        QTRY_VERIFY(!f->follows->loading.value());  // the first load, over the sample catalogue
        // Sets the list directly after the first load. Failing refreshes later keep this single
        // channel on screen.
        f->follows->channels.set({soon});
        const auto start = [&] { return rowWithKey(state.items(), "upcoming:UCs").subtitle; };
        QVERIFY2(start().startsWith("Starts in 1h 30m"), qPrintable(start()));
        // From here on every GET /channels fails with 500, so the controller's error is set while
        // the list stays.
        f->fault("GET", "/channels", {{"status", 500}, {"message", "Database down"}, {"count", 0}});
        awaitTask(f->follows->refresh());
        QVERIFY(f->follows->error.value());
        // Recorded so the wait below can detect the call made by the tick itself.
        const qsizetype before = f->calls("GET", "/channels");

        // 61 seconds on, the start is 88 min 59 s away, which should read "1h 28m" once the texts
        // are rebuilt.
        setNow(now.addSecs(61));
        // The accessor returns a const timer. The cast lets the test shorten the interval so the
        // tick fires at once; the interval is then set back so the timer does not keep firing.
        QTimer *timer = const_cast<QTimer *>(LiveDashboardScreenStateTestAccess::refreshTimer(state));
        QVERIFY(timer);
        timer->setInterval(1);
        QTRY_VERIFY(f->calls("GET", "/channels") > before);
        timer->setInterval(60'000);
        // The refresh failed again with the same error, yet the subtitle still moved from 1h 30m
        // to 1h 28m.
        QVERIFY2(start().startsWith("Starts in 1h 28m"), qPrintable(start()));
        // A failed refresh with channels present keeps the sections on screen.
        QCOMPARE(state.body(), LiveDashboardScreenState::Content);
    }

    void firstLoadAfterSetUpAndTimerEveryMinute()
    {
        enableSample();
        auto state = std::make_unique<LiveDashboardScreenState>(*f->dependencies);
        // Construction sends no request. The first load comes later, from the event loop.
        QCOMPARE(f->calls("GET", "/channels"), 0);  // not during set-up
        const QTimer *timer = LiveDashboardScreenStateTestAccess::refreshTimer(*state);
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
        QCOMPARE(timer->interval(), 60'000);
        QTRY_COMPARE(state->body(), LiveDashboardScreenState::Content);  // the first load
        QCOMPARE(f->calls("GET", "/channels"), 1);
        // More than half a minute remains right after the first load, so the first load did not
        // count as a tick.
        QVERIFY(timer->remainingTime() > 30'000);  // the first tick is a full interval away

        // The tick refreshes silently: no progress, the list stays.
        QSignalSpy loading(f->follows.get(), &FollowController::loadingChanged);
        const_cast<QTimer *>(timer)->setInterval(1);
        QTRY_VERIFY(f->calls("GET", "/channels") >= 2);
        QCOMPARE(loading.size(), 0);
        const_cast<QTimer *>(timer)->setInterval(60'000);

        // Gone with the screen (sign-out disposes the page).
        QPointer<const QTimer> held(timer);
        // Destroying the state must destroy its timer; the guarded pointer shows this by turning
        // null.
        state.reset();
        QVERIFY(held.isNull());
    }

    void openVideo_data()
    {
        QTest::addColumn<std::optional<QString>>("link");
        QTest::addColumn<std::optional<QString>>("videoId");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("marked");
        const std::optional<QString> link("https://yt.example.invalid/watch?v=v1");
        // Without a link, or with an empty one, nothing is opened and nothing is reported, even
        // when an id is given.
        QTest::newRow("no link: nothing at all")
            << std::optional<QString>() << std::optional<QString>("v1") << false << false;
        QTest::newRow("empty link: nothing at all")
            << std::optional<QString>("") << std::optional<QString>("v1") << false << false;
        QTest::newRow("link and id: marked and opened") << link << std::optional<QString>("v1") << true << true;
        // Without an id, or with an empty one, the link still opens but no watched report is sent.
        QTest::newRow("link without id") << link << std::optional<QString>() << true << false;
        QTest::newRow("link with empty id") << link << std::optional<QString>("") << true << false;
        // This id also opens the link, but it is not marked watched or reported.
        QTest::newRow("link with the test video")
            << link << std::optional<QString>("TEST_SPOOF_VIDEO") << true << false;
    }
    void openVideo()
    {
        QFETCH(std::optional<QString>, link);
        QFETCH(std::optional<QString>, videoId);
        QFETCH(bool, opened);
        QFETCH(bool, marked);
        UrlRecorder browser;
        LiveDashboardScreenState state(*f->dependencies);
        // Starts the coroutine without awaiting it, so the check below sees the watched set before
        // the POST is answered.
        QCoro::Task<> opening = LiveDashboardScreenStateTestAccess::runOpenVideo(state, link, videoId);
        // The watched set holds the id at once, before the report is answered.
        QCOMPARE(f->follows->watched.value().contains(videoId.value_or(QString())), marked);
        awaitTask(std::move(opening));
        // The recorder holds only the given link, and only in rows where opening is expected.
        QCOMPARE(browser.opened(), opened ? QList<QUrl>{QUrl(*link)} : QList<QUrl>{});
        if (marked) {
            QTRY_COMPARE(f->calls("POST", "/watched"), 1);
            QCOMPARE(f->lastCall("POST", "/watched").value("body").toObject().value("videoId").toString(), *videoId);
        }
        // A short wait, so that a second or late POST would still be counted.
        QTest::qWait(20);
        QCOMPARE(f->calls("POST", "/watched"), marked ? 1 : 0);
    }

    void failedReportStillShowsWatched()
    {
        UrlRecorder browser;
        LiveDashboardScreenState state(*f->dependencies);
        QTRY_COMPARE(f->calls("GET", "/channels"), 1);  // the first load, which replaces the watched set
        QTRY_VERIFY(!f->follows->loading.value());
        // The watched report is answered with 500.
        f->fault("POST", "/watched", {{"status", 500}});
        awaitTask(LiveDashboardScreenStateTestAccess::runOpenVideo(
            state, QStringLiteral("https://yt.example.invalid/watch?v=v9"), QStringLiteral("v9")));
        QTRY_COMPARE(f->calls("POST", "/watched"), 1);
        QTest::qWait(20);
        // The local mark made before the report stays in place, and the link was opened once
        // regardless.
        QVERIFY(f->follows->watched.value().contains("v9"));
        QCOMPARE(browser.opened().size(), 1);
    }

    // A watch link that no program opens, or whose program fails, is logged; the video is still
    // marked watched and nothing else happens.
    void unopenableLinkIsLogged_data() { TestDesktop::addFailureRows(); }
    void unopenableLinkIsLogged()
    {
        QFETCH(int, handlers);
        // handlers selects how the desktop fails to open the link, using the failure rows added by
        // the data function.
        UrlRecorder browser{TestDesktop::Handlers(handlers)};
        LiveDashboardScreenState state(*f->dependencies);
        QTRY_COMPARE(f->calls("GET", "/channels"), 1);  // the first load, which replaces the watched set
        QTRY_VERIFY(!f->follows->loading.value());
        // Captures stderr across the open so the log line can be read. It is restored before the
        // assertions, so any failure output prints normally.
        StderrCapture log;
        awaitTask(LiveDashboardScreenStateTestAccess::runOpenVideo(
            state, QStringLiteral("https://yt.example.invalid/watch?v=v7"), QStringLiteral("v7")));
        const QString text = log.text();
        log.restore();
        QVERIFY2(text.contains("could not open https://yt.example.invalid/watch"), qPrintable(text));
        QVERIFY(f->follows->watched.value().contains("v7"));
        QVERIFY(browser.opened().isEmpty());
        // Only the failing-handler row reaches a program that refuses the link. In the other rows
        // nothing is refused.
        QCOMPARE(TestDesktop::instance().refused().size(), handlers == int(TestDesktop::Handlers::failing) ? 1 : 0);
    }

    void actionsPushPagesAndRefresh()
    {
        LiveDashboardScreenState state(*f->dependencies);
        QStringList names;
        for (const DashboardAction &a : state.actions())
            names << QString::number(int(a.kind)) + ":" + a.name + "=" + a.tooltip + "/" + a.icon;
        QCOMPARE(names, (QStringList{"0:refresh=Refresh/refresh", "1:alerts=Recent alerts/history",
                                     "2:follows=Channels/subscriptions", "3:settings=Settings/settings"}));
        const QList<std::pair<DashboardActionKind::Kind, QString>> pushes{{DashboardActionKind::Alerts, "/alerts"},
                                                                          {DashboardActionKind::Follows, "/follows"},
                                                                          {DashboardActionKind::Settings, "/settings"}};
        // Each push lands on top of the dashboard (depth 2) and is popped again, so the next
        // action starts from the dashboard.
        for (const auto &[kind, location] : pushes) {
            state.runAction(kind);
            QCOMPARE(f->router.location(), location);
            QCOMPARE(f->router.depth(), 2);
            f->router.pop();
        }
        // The same push as the follows action, through the screen's own method.
        state.openFollows();  // "Choose channels", in the bar and in the empty state
        QCOMPARE(f->router.location(), QString("/follows"));
        f->router.pop();

        // Lets the deferred first load start before the calls are counted.
        QTest::qWait(0);  // the first load
        QTRY_COMPARE(f->calls("GET", "/channels"), 1);
        QSignalSpy loading(f->follows.get(), &FollowController::loadingChanged);
        state.runAction(DashboardActionKind::Refresh);
        QTRY_COMPARE(f->calls("GET", "/channels"), 2);
        // The refresh action fetches again without toggling the controller's loading flag.
        QCOMPARE(loading.size(), 0);  // silent
    }

    void pullToRefreshShowsItsIndicatorUntilDone()
    {
        enableSample();
        LiveDashboardScreenState state(*f->dependencies);
        QTRY_COMPARE(state.body(), LiveDashboardScreenState::Content);
        const int before = int(state.items()->count());
        // The delay keeps the refresh in flight long enough to observe refreshing as true, and the
        // 503 makes it fail.
        f->fault("GET", "/channels", {{"delayMs", 150}, {"status", 503}, {"message", "Busy"}});
        QSignalSpy refreshing(&state, &LiveDashboardScreenState::refreshingChanged);
        state.pullToRefresh();
        QVERIFY(state.refreshing());
        QTRY_VERIFY(!state.refreshing());
        // Exactly two changes: on at the pull, and off when the failed refresh ends.
        QCOMPARE(refreshing.size(), 2);
        // A failed refresh leaves the list on screen and shows no error.
        QCOMPARE(f->follows->error.value(), std::optional<QString>("ApiException(503): Busy"));
        QCOMPARE(state.body(), LiveDashboardScreenState::Content);
        QCOMPARE(int(state.items()->count()), before);
    }

    void retryLoadsWithTheProgressIndicator()
    {
        enableSample();
        // Fails the first load so that the body starts at Error.
        f->fault("GET", "/channels", {{"status", 500}, {"message", "Database down"}});
        LiveDashboardScreenState state(*f->dependencies);
        QTRY_COMPARE(state.body(), LiveDashboardScreenState::Error);
        QCOMPARE(state.errorText(), QString("ApiException(500): Database down"));
        // The next call succeeds after 100 ms, which leaves time to observe Loading.
        f->fault("GET", "/channels", {{"delayMs", 100}});
        state.retry();
        // Unlike the silent refresh, retry shows progress at once, before the reply arrives.
        QCOMPARE(state.body(), LiveDashboardScreenState::Loading);
        QTRY_COMPARE(state.body(), LiveDashboardScreenState::Content);
    }

    void withoutDependenciesTheScreenSaysSo()
    {
        UrlRecorder browser;
        QQmlEngine engine;  // no AppDependencies installed
        QQmlComponent c(&engine);
        // Creates the state from QML in an engine with no dependencies; construction must still
        // succeed.
        c.setData("import Vantorel.Live\nLiveDashboardScreenState {}", QUrl("qrc:/test/none.qml"));
        std::unique_ptr<QObject> object(c.create());
        QVERIFY2(object, qPrintable(c.errorString()));
        auto *state = qobject_cast<LiveDashboardScreenState *>(object.get());
        // Without dependencies the body is Error, and the text begins with "Bad state: ".
        QCOMPARE(state->body(), LiveDashboardScreenState::Error);
        QVERIFY(state->errorText().startsWith("Bad state: "));
        // retry and refresh must both return harmlessly without dependencies.
        state->retry();
        state->refresh();
        state->openVideo("https://yt.example.invalid/watch?v=a", "a");  // opens, marks nothing, no crash
        QTRY_COMPARE(browser.opened().size(), 1);
    }

    void keyboardReachesEveryUploadOfALongList()
    {
        // Enables eight sample channels so the list overflows the 360-pixel-high window and must
        // scroll.
        for (const char *id : {"UCdevHarborLights00000001", "UCdevQuietCircuit00000002", "UCdevMossyPeakGames000003",
                               "UCdevTidewaterKitchen0004", "UCdevNorthwindChess000005", "UCdevLanternScience000006",
                               "UCdevCopperKettle00000007", "UCdevVelvetStatic00000008"})
            awaitTask(f->road.repository->enableChannel(QString::fromLatin1(id)));
        ShownScreen shown(*f, QUrl("qrc:/qt/qml/Vantorel/Live/LiveDashboardScreen.qml"), QSize(800, 360));
        std::unique_ptr<QQuickItem> &screen = shown.item;
        QQuickWindow &window = shown.window;
        QVERIFY2(screen, qPrintable(shown.error));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *state = screen->property("screenState").value<LiveDashboardScreenState *>();
        QTRY_COMPARE(state->body(), LiveDashboardScreenState::Content);
        // The expected set holds each channel that has at least one upload row.
        QSet<QString> expected;
        for (const DashboardRow &row : state->items()->rows())
            if (!row.videos.isEmpty())
                expected << row.channelId;
        // At least four channels, so the walk crosses several tiles and the scrolled part of the
        // list.
        QVERIFY(expected.size() >= 4);
        QTRY_VERIFY(findItem(screen, "dashboardList"));
        QQuickItem *list = findItem(screen, "dashboardList");
        // Every focused upload row must sit inside this content item, not somewhere outside the
        // list.
        auto *content = list->property("contentItem").value<QQuickItem *>();

        // Tab goes through every upload row, rows below the view included, each scrolled into view.
        static const QRegularExpression tile(QStringLiteral("^(liveCard|upcomingCard|idleTile)_(.+)$"));
        QSet<QString> reached;
        bool ringSeen = false;
        // At most 200 Tab presses, stopping once every expected channel is reached. Focus stops on
        // other controls are skipped.
        for (int i = 0; i < 200 && reached.size() < expected.size(); ++i) {
            QTest::keyClick(&window, Qt::Key_Tab);
            QQuickItem *focus = window.activeFocusItem();
            QVERIFY(focus);
            if (!focus->objectName().startsWith(QLatin1String("upload_")))
                continue;
            QVERIFY(content->isAncestorOf(focus));
            const qreal top = focus->mapToItem(list, QPointF(0, 0)).y();
            // The focused row must lie wholly within the list's visible height, which shows it was
            // scrolled into view.
            QVERIFY2(top >= 0 && top + focus->height() <= list->height(), qPrintable(focus->objectName()));
            if (!ringSeen) {
                // The focused row is drawn with its focus ring, just outside its left edge.
                auto *background = focus->property("background").value<QQuickItem *>();
                QVERIFY(background && !background->childItems().isEmpty());
                auto *pen = background->childItems().first()->property("border").value<QObject *>();
                QVERIFY(pen);
                const QColor ring = pen->property("color").value<QColor>();
                // Samples the scene two pixels left of the row, at its vertical middle.
                const QPoint edge = focus->mapToScene(QPointF(-2, focus->height() / 2)).toPoint();
                const auto drawnRing = [&] {
                    const QColor c = window.grabWindow().pixelColor(edge);
                    // A summed channel difference under 24 counts as the ring's color, which
                    // tolerates small color differences.
                    return qAbs(c.red() - ring.red()) + qAbs(c.green() - ring.green()) + qAbs(c.blue() - ring.blue())
                           < 24;
                };
                // Retried until a grabbed frame shows the ring. The check runs once, for the first
                // upload row reached.
                QTRY_VERIFY(drawnRing());
                ringSeen = true;
            }
            // Walks up from the focused row to its tile, to record the channel whose row was
            // reached.
            for (QQuickItem *item = focus; item; item = item->parentItem())
                if (const QRegularExpressionMatch m = tile.match(item->objectName()); m.hasMatch())
                    reached << m.captured(2);
        }
        QCOMPARE(reached, expected);
        // The list must have scrolled to reach the lower rows.
        QVERIFY(list->property("contentY").toReal() > 0);
    }

    void viewOffscreen()
    {
        UrlRecorder browser;
        ShownScreen shown(*f, QUrl("qrc:/qt/qml/Vantorel/Live/LiveDashboardScreen.qml"), QSize(1000, 700));
        std::unique_ptr<QQuickItem> &screen = shown.item;
        QVERIFY2(screen, qPrintable(shown.error));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        auto *state = screen->property("screenState").value<LiveDashboardScreenState *>();
        QVERIFY(state);
        // The first load comes after the first frame; sample channels are all switched off.
        QTRY_COMPARE(f->calls("GET", "/channels"), 1);
        QTRY_COMPARE(state->body(), LiveDashboardScreenState::NoneEnabled);
        QVERIFY(findItem(screen, "noneEnabledState"));

        // Enabling these three sample channels gives one card of each kind below.
        awaitTask(f->follows->setEnabled(QStringLiteral("UCdevHarborLights00000001"), true));
        awaitTask(f->follows->setEnabled(QStringLiteral("UCdevQuietCircuit00000002"), true));
        awaitTask(f->follows->setEnabled(QStringLiteral("UCdevMossyPeakGames000003"), true));
        QTRY_VERIFY(findItem(screen, "liveCard_UCdevHarborLights00000001"));
        QTRY_VERIFY(findItem(screen, "upcomingCard_UCdevQuietCircuit00000002"));
        QTRY_VERIFY(findItem(screen, "idleTile_UCdevMossyPeakGames000003"));

        // Controls have names for assistive technology and take the keyboard focus.
        for (const char *name :
             {"refreshAction", "alertsAction", "followsAction", "settingsAction", "chooseChannelsFab"}) {
            auto *control = findItem(screen, name);
            QVERIFY2(control, name);
            // Either QML's activeFocusOnTab or a focusPolicy that includes TabFocus counts as
            // taking the keyboard focus.
            QVERIFY2(control->activeFocusOnTab() || control->property("focusPolicy").toInt() & Qt::TabFocus, name);
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), name);
        }
        // An app bar button runs its own action.
        QMetaObject::invokeMethod(findItem(screen, "alertsAction"), "clicked");
        QCOMPARE(f->router.location(), QString("/alerts"));
        f->router.pop();
        QAccessibleInterface *fab = QAccessible::queryAccessibleInterface(findItem(screen, "chooseChannelsFab"));
        QCOMPARE(fab->text(QAccessible::Name), QString("Choose channels"));

        // The live card's "Watch" opens the product's page and marks the live video watched.
        auto *card = findItem(screen, "liveCard_UCdevHarborLights00000001");
        auto *watch = findItem(card, "watchButton");
        QVERIFY(watch);
        QMetaObject::invokeMethod(watch, "clicked");
        QTRY_COMPARE(browser.opened().size(), 1);
        // The live card opens the watch link of its live video, which has a different form from
        // the upload rows' links.
        QCOMPARE(browser.opened().first(), QUrl("https://watch.example.invalid/watch?video=devLive0001"));
        QVERIFY(f->follows->watched.value().contains("devLive0001"));

        // An upload row opens its YouTube page (here through its accessibility Press action).
        auto *row = findItem(card, "upload_devVid000");
        QVERIFY(row);
        QAccessibleInterface *rowAccessible = QAccessible::queryAccessibleInterface(row);
        QVERIFY(rowAccessible && rowAccessible->actionInterface());
        rowAccessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(browser.opened().size(), 2);
        QCOMPARE(browser.opened().last(), QUrl("https://yt.example.invalid/watch?v=devVid000"));
        QTRY_VERIFY(f->follows->watched.value().contains("devVid000"));
        // The row is built again, with "Watched" in place of its age.
        auto trailingText = [&] {
            // Looks the row up again on each try, because the row is rebuilt once it is marked.
            QQuickItem *trailing = findItem(findItem(screen, "upload_devVid000"), "uploadTrailing");
            return trailing && trailing->isVisible() ? trailing->property("text").toString() : QString();
        };
        QTRY_COMPARE(trailingText(), QString("Watched"));

        // The fab pushes the channels page.
        QMetaObject::invokeMethod(findItem(screen, "chooseChannelsFab"), "clicked");
        // Pushes the same location as the follows action.
        QCOMPARE(f->router.location(), QString("/follows"));
    }
};

// Creates the application object and runs every private slot of DashboardTest with the init and
// cleanup around each one.
QTEST_MAIN(DashboardTest)
#include "dashboard_test.moc"
