// The channel pattern screen against the stand-in back end on 127.0.0.1: patterns set through
// its control API are fetched by the real LiveAlertRepository over HTTP (reached through
// AppDependencies, as in the application) and shown by ChannelPatternScreen.qml. Checked: the
// status chips and the report's sections as the view model gives them and as the view shows
// them, for all-time and 30-day data, the fallback, the learning placeholder, patterns without
// slot cadence and without a drift summary, and the heatmaps in several time zones.
#include "support/backend_fixture.h"
#include "support/clocks/pattern_test_clock.h"

#include "features/follows/pattern/channel_pattern_screen.h"
#include "core/api/api_client.h"
#include "core/app_dependencies.h"
#include "features/live/data/live_alert_repository.h"
#include "pattern_clock.h"
#include "pattern_report.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QTest>
#include <QTimeZone>

// The static QML plugins are imported so the screen's modules resolve in the test binary.
Q_IMPORT_QML_PLUGIN(Vantorel_Follows_PatternPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_YtPatternsPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tarvik_yt_patterns::PatternClock;

namespace {

// The channel served in every test; the QML in open names the same id.
const QString kChannel = u"UCdevLanternScience000006"_s;

// Wednesday 2026-03-04 18:30 UTC; Asia/Kolkata (+5:30) rotates the week by +5 hours.
constexpr qint64 kNow = 1772649000000;
// Durations in milliseconds, the unit of the events' "at" and "driftMs" values.
constexpr qint64 kMinute = 60'000, kHour = 60 * kMinute, kDay = 24 * kHour;
// Start of the 30-day window. An event exactly here counts as recent; one a millisecond earlier
// does not.
constexpr qint64 kSince = kNow - 30 * kDay;
// Default zone for open. Its +5:30 offset shifts the heatmaps by 5 whole hours.
const QByteArray kZone = "Asia/Kolkata";

// Texts of the report, written out here on purpose.
const QString kHeadingAllTime = u"When they go live \u2014 all time"_s;
const QString kHeading30Days = u"When they go live \u2014 last 30 days"_s;
const QString kFallbackNote =
    u"Not enough recent data yet \u2014 showing all-time. (Recent activity is collected from now on.)"_s;
const QString kLocalNote = u"Shown in your local time (current offset). Stored as UTC."_s;
const QString kHeadingAnnounce = u"When they announce (scheduled)"_s;
const QString kAnnounceNote =
    u"When upcoming streams are announced \u2014 often earlier than the actual go-live. Collected from now on."_s;
const QString kHeadingPolling = u"Recommended polling"_s;
const QString kPollingNote = u"How often each hour would be checked. Tight around live windows, relaxed when quiet."_s;
// Expected only while allowQuietHours is false, as the "quiet hours allowed" row shows.
const QString kAsleepNote =
    u"The \u201Casleep\u201D band is a proposal \u2014 quiet-hours polling is off for this channel, so a live is never missed."_s;
const QString kHeadingActivity = u"Recent activity"_s;
const QString kLearning = u"Still learning this channel\u2019s pattern"_s;

QJsonObject event(const char *kind, qint64 at, const char *title = nullptr)
{
    // The videoId is derived from the time, so at 1000 gives "v1000" and each event's id differs.
    // The title is only set when one is given.
    QJsonObject e{{u"kind"_s, QString::fromLatin1(kind)}, {u"at"_s, at}, {u"videoId"_s, u"v%1"_s.arg(at)}};
    if (title)
        e.insert(u"title"_s, QString::fromUtf8(title));
    return e;
}

// Seven events in the back end's order. Three "live" ones fall in the last 30 days (one exactly
// at its start, one a millisecond before it does not count), two "scheduled" ones do.
QJsonArray sampleEvents()
{
    // The newest live event carries scheduled and actual start times in UTC and a 7-minute drift.
    // In Kolkata time the activity row shows them as 23:28 and 23:35, "+7m late".
    QJsonObject first = event("live", kNow - 25 * kMinute, "Evening build stream");
    first.insert(u"scheduledStartTime"_s, u"2026-03-04T17:58:00Z"_s);
    first.insert(u"actualStartTime"_s, u"2026-03-04T18:05:00Z"_s);
    first.insert(u"driftMs"_s, 7 * kMinute);
    QJsonObject sixth = event("live", kNow - 10 * kDay);
    sixth.insert(u"actualStartTime"_s, u"2026-02-22T18:00:00"_s);  // no zone: local time
    // A null scheduled time shows as a dash in that event's drift line.
    sixth.insert(u"scheduledStartTime"_s, QJsonValue());
    sixth.insert(u"driftMs"_s, -12 * kMinute);
    // The newest go-live comes first and the rest follow out of time order; the activity test
    // expects this order unchanged.
    return QJsonArray{
        first,
        event("scheduled", kNow - 7 * kHour),
        event("upload", kNow - 2 * kDay, "Highlights"),
        event("live", kSince),
        event("live", kSince - 1, "Too old by a millisecond"),
        sixth,
        event("scheduled", kNow - 3 * kDay, "Sunday stream"),
    };
}

// UTC slot -> count.
QJsonArray histogram(std::initializer_list<std::pair<int, int>> entries)
{
    // Slot = day * 24 + hour, with Sunday as day 0, as the 30-day checks show. The 168 slots cover
    // one week, and unlisted slots stay 0.
    QJsonArray out;
    for (int i = 0; i < 168; ++i)
        out.append(0);
    for (const auto &[slot, n] : entries)
        out[slot] = n;
    return out;
}

// Everything present: 64 go-lives, 17 announcements, slot cadence, drift summary, override.
QJsonObject fullPattern()
{
    // One class per slot: slot 0 tight, 90 default, 167 asleep, and the other 165 relaxed.
    QJsonArray cadence;
    for (int i = 0; i < 168; ++i)
        cadence.append(i == 0 ? u"tight"_s : i == 167 ? u"asleep"_s : i == 90 ? u"default"_s : u"relaxed"_s);
    QJsonObject o;
    o.insert(u"channelId"_s, kChannel);
    o.insert(u"title"_s, u"Lantern Science"_s);
    // Nineteen go-lives in three slots. The observation count of 64 is given separately: the
    // GO-LIVES chip shows 64 while the heatmap sums to 19.
    o.insert(u"liveHistogram"_s, histogram({{0, 9}, {167, 4}, {90, 6}}));
    o.insert(u"scheduledHistogram"_s, histogram({{12, 5}, {13, 1}}));
    o.insert(u"uploadHistogram"_s, histogram({{30, 2}}));
    o.insert(u"liveObservations"_s, 64);
    o.insert(u"scheduledObservations"_s, 17);
    o.insert(u"uploadObservations"_s, 2);
    // A median of −130 minutes from 23 samples becomes the chip "−2h 10m early (n=23)".
    o.insert(u"driftSummary"_s, QJsonObject{{u"medianDriftMs"_s, -130 * kMinute}, {u"sampleCount"_s, 23}});
    o.insert(u"slotCadence"_s, cadence);
    // The proposal uses the same classes as the cadence.
    o.insert(u"pollingProposal"_s, cadence);
    o.insert(u"proposalConflicts"_s, QJsonArray{u"ok"_s, u"underPoll"_s});
    o.insert(u"liveStatus"_s, u"live"_s);
    o.insert(u"scheduledStartTime"_s, QJsonValue());
    // With an override present, the interval chip shows effectiveBaseMs and marks it: 75 minutes
    // is 1.25 h, shown as "1.3 h (override)".
    o.insert(u"adminOverrideMs"_s, 60000);
    o.insert(u"effectiveBaseMs"_s, 75 * kMinute);
    o.insert(u"lastEdgeAt"_s, kNow - 25 * kMinute);
    // false keeps the asleep note in the expected sections.
    o.insert(u"allowQuietHours"_s, false);
    o.insert(u"events"_s, sampleEvents());
    return o;
}

// Takes o by value, so the caller's object is untouched; a later pair replaces an earlier one with
// the same key.
QJsonObject with(QJsonObject o, std::initializer_list<std::pair<QString, QJsonValue>> changes)
{
    for (const auto &[key, value] : changes)
        o.insert(key, value);
    return o;
}

// Also works on a copy; keys that are absent are ignored.
QJsonObject without(QJsonObject o, const QStringList &keys)
{
    for (const QString &key : keys)
        o.remove(key);
    return o;
}

// The events without the one ten days ago: two recent go-lives.
QJsonArray twoRecentLives()
{
    QJsonArray events = sampleEvents();
    // Index 5 in sampleEvents is the live event ten days ago. What remains are the go-lives at
    // kNow − 25 min and at kSince.
    events.removeAt(5);
    return events;
}

// "LABEL=value" per chip, as QML gets them.
QStringList chipTexts(const PatternReport &report)
{
    QStringList out;
    // chipList gives QVariants as QML receives them; each is unwrapped to a PatternStatusChip.
    for (const QVariant &c : report.chipList()) {
        const PatternStatusChip chip = c.value<PatternStatusChip>();
        out << chip.label + u'=' + chip.value;
    }
    return out;
}

// One line per section: "heading: text", "note: text", "heatmap", "heatmap+overlay",
// "placeholder: text | detail", "timeline: rows", "rampLegend", "overlayLegend".
QStringList outline(const PatternReport &report)
{
    QStringList out;
    for (const QVariant &v : report.sectionList()) {
        const PatternSection s = v.value<PatternSection>();
        // Each section kind maps to one outline line, so a test can compare the whole report as a
        // list of strings.
        switch (s.kind) {
        case PatternSectionKind::Heading:
            out << u"heading: "_s + s.text;
            break;
        case PatternSectionKind::Note:
            out << u"note: "_s + s.text;
            break;
        case PatternSectionKind::Heatmap:
            out << (s.overlay ? u"heatmap+overlay"_s : u"heatmap"_s);
            break;
        case PatternSectionKind::Placeholder:
            out << u"placeholder: "_s + s.text + u" | "_s + s.detail;
            break;
        case PatternSectionKind::Timeline:
            // Only the row count is kept; the activity test checks the rows' contents.
            out << u"timeline: %1"_s.arg(s.rowList().size());
            break;
        case PatternSectionKind::RampLegend:
            out << u"rampLegend"_s;
            break;
        case PatternSectionKind::OverlayLegend:
            out << u"overlayLegend"_s;
            break;
        }
    }
    return out;
}

QList<PatternSection> sectionsOf(const PatternReport &report, PatternSectionKind::Kind kind)
{
    QList<PatternSection> out;
    for (const PatternSection &s : report.sections())
        if (s.kind == kind)
            out << s;
    return out;
}

// Converts a QVariant list to ints; a value that is not a list gives an empty result.
QList<int> ints(const QVariant &list)
{
    QList<int> out;
    for (const QVariant &v : list.toList())
        out << v.toInt();
    return out;
}

int sum(const QList<int> &values)
{
    int total = 0;
    for (int v : values)
        total += v;
    return total;
}

// The texts of the visible text items under item.
QStringList shownTexts(QQuickItem *item)
{
    QStringList out;
    // An invisible item hides its whole subtree, so only texts actually on screen are collected.
    if (!item->isVisible())
        return out;
    // Checked by class name, so any text item counts.
    if (item->inherits("QQuickText"))
        out << item->property("text").toString();
    for (QQuickItem *child : item->childItems())
        out << shownTexts(child);
    return out;
}

QQuickItem *segmentNamed(QQuickItem *item, const QString &label)
{
    // Depth-first search for the button whose modelData equals label, as the window selector's
    // segments carry it.
    if (item->inherits("QQuickAbstractButton") && item->property("modelData").toString() == label)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = segmentNamed(child, label))
            return found;
    return nullptr;
}

}  // namespace

// Runs the screen against a back end started for each test. The served pattern, the dependencies,
// the QML engine and the window are all rebuilt per test, so no state carries over between tests.
class PatternBackendTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendStack> m_stack;
    std::unique_ptr<AppDependencies> m_dependencies;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_window;

    // Sets, through the control API, the pattern the back end serves for kChannel, and expects ok:
    // true.
    void serve(const QJsonObject &pattern)
    {
        const QJsonObject reply = m_stack->control->call(
            "POST", u"/_control/pattern"_s, QJsonObject{{u"channelId"_s, kChannel}, {u"pattern"_s, pattern}});
        QCOMPARE(reply.value(u"ok"_s).toBool(), true);
    }

    int patternRequests()
    {
        int n = 0;
        // Counts the pattern fetches in the control log; the bool comparison adds 0 or 1 per
        // entry.
        for (const QJsonValue &call : m_stack->control->log())
            n += call[u"path"_s].toString() == u"/channels/"_s + kChannel + u"/pattern"_s;
        return n;
    }

    // Opens the screen for the channel, as the channels screen pushes it, with the report's clock
    // fixed at kNow in `zone`; waits for the report.
    QQuickItem *open(const QByteArray &zone = kZone)
    {
        // The old window goes before a new engine replaces the one that created it.
        m_window.reset();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        // installOn gives the QML the dependencies, so the screen reaches the repository as it
        // does in the application.
        m_dependencies->installOn(m_engine.get());
        QQmlComponent component(m_engine.get());
        component.setData(R"(
            import QtQuick
            import Vantorel.Follows.Pattern
            Window {
                width: 1000; height: 900; visible: true
                property alias screen: screen
                ChannelPatternScreen {
                    id: screen; anchors.fill: parent
                    channelId: "UCdevLanternScience000006"; channelName: "Lantern Science"
                }
            })",
                          QUrl());
        // Creating the component starts the load.
        m_window.reset(component.create());
        if (!m_window) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        auto *screen = m_window->property("screen").value<QQuickItem *>();
        ChannelPatternScreenState *state = stateOf(screen);
        // The load has started; its reply cannot have arrived before the event loop runs.
        state->report()->setClock(tarvik_yt_patterns::fixedPatternClock(
            tarvik_yt_patterns::Instant(tarvik_yt_patterns::Duration(kNow)), QTimeZone(zone)));
        // Waits up to 5 s for the body to leave "loading". A timeout or a creation error gives
        // nullptr, which callers check.
        if (!QTest::qWaitFor([&] { return state->body() != "loading"_L1; }, 5000))
            return nullptr;
        return screen;
    }

    // The view model is reached through the screen's state_ property.
    static ChannelPatternScreenState *stateOf(QQuickItem *screen)
    {
        return screen->property("state_").value<ChannelPatternScreenState *>();
    }

private slots:
    void init()
    {
        // Each test gets a fresh back-end stack; a failed start fails the test.
        m_stack = std::make_unique<BackendStack>(3s);
        QVERIFY(m_stack->start());
        // Only the repository is given; the other three dependencies are null.
        m_dependencies = std::make_unique<AppDependencies>(m_stack->repository.get(), nullptr, nullptr, nullptr);
    }

    void cleanup()
    {
        // Torn down in the reverse order of building: window, engine, dependencies, back end.
        m_window.reset();
        m_engine.reset();
        m_dependencies.reset();
        m_stack.reset();
    }

    void report_data()
    {
        QTest::addColumn<QJsonObject>("pattern");
        QTest::addColumn<bool>("pickLast30Days");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QStringList>("sections");

        // Chips for fullPattern: 64 go-lives rate High, and LAST LIVE reads 25 minutes since
        // lastEdgeAt.
        const QStringList fullChips{
            u"STATE=Live now"_s, u"POLL INTERVAL=1.3 h (override)"_s,        u"LAST LIVE=25m ago"_s,
            u"GO-LIVES=64"_s,    u"VS SCHEDULE=\u22122h 10m early (n=23)"_s, u"CONFIDENCE=High"_s};
        // Section groups that the rows below combine.
        const QStringList announce{u"heading: "_s + kHeadingAnnounce, u"note: "_s + kAnnounceNote, u"heatmap"_s};
        const QStringList polling{u"heading: "_s + kHeadingPolling, u"note: "_s + kPollingNote, u"heatmap+overlay"_s,
                                  u"overlayLegend"_s};
        const QStringList liveMap{u"heatmap"_s, u"rampLegend"_s, u"note: "_s + kLocalNote};
        const QStringList activity7{u"heading: "_s + kHeadingActivity, u"timeline: 7"_s};
        const QStringList activity6{u"heading: "_s + kHeadingActivity, u"timeline: 6"_s};
        const QString asleep = u"note: "_s + kAsleepNote;

        // Every section: the live heatmap with its legend and local-time note, the announcements,
        // polling with its overlay legend, the asleep note, and seven timeline rows.
        QTest::newRow("all time") << fullPattern() << false << fullChips
                                  << (QStringList{u"heading: "_s + kHeadingAllTime} + liveMap + announce + polling
                                      + QStringList{asleep} + activity7);

        // Three go-lives in the window (17 announcements in all, only two recent: no announcement map).
        QTest::newRow("last 30 days") << fullPattern() << true << fullChips
                                      << (QStringList{u"heading: "_s + kHeading30Days} + liveMap + polling
                                          + QStringList{asleep} + activity7);

        // Two recent go-lives: the all-time data with the note, announcements from the all-time count.
        QTest::newRow("last 30 days, fallback")
            << with(fullPattern(),
                    {{u"events"_s, twoRecentLives()}, {u"liveObservations"_s, 10}, {u"liveStatus"_s, u"upcoming"_s}})
            << true
            << QStringList{u"STATE=Not live"_s, u"POLL INTERVAL=1.3 h (override)"_s,        u"LAST LIVE=25m ago"_s,
                           u"GO-LIVES=10"_s,    u"VS SCHEDULE=\u22122h 10m early (n=23)"_s, u"CONFIDENCE=High"_s}
            << (QStringList{u"heading: "_s + kHeadingAllTime, u"note: "_s + kFallbackNote} + liveMap + announce
                + polling + QStringList{asleep} + activity6);

        // Two go-lives make the confidence Learning and replace every map section with one
        // placeholder; the timeline stays.
        QTest::newRow("learning, two go-lives")
            << with(fullPattern(), {{u"liveObservations"_s, 2}}) << false
            << QStringList{u"STATE=Live now"_s, u"POLL INTERVAL=1.3 h (override)"_s,        u"LAST LIVE=25m ago"_s,
                           u"GO-LIVES=2"_s,     u"VS SCHEDULE=\u22122h 10m early (n=23)"_s, u"CONFIDENCE=Learning"_s}
            << (QStringList{u"placeholder: "_s + kLearning
                            + u" | 2 lives seen so far \u2014 the pattern sharpens after a few more."_s}
                + activity7);

        // Too few recent go-lives: all-time, which has one; no fallback note without a heatmap.
        QTest::newRow("learning, one go-live, last 30 days")
            << with(fullPattern(), {{u"liveObservations"_s, 1}, {u"events"_s, twoRecentLives()}}) << true
            << QStringList{u"STATE=Live now"_s, u"POLL INTERVAL=1.3 h (override)"_s,        u"LAST LIVE=25m ago"_s,
                           u"GO-LIVES=1"_s,     u"VS SCHEDULE=\u22122h 10m early (n=23)"_s, u"CONFIDENCE=Learning"_s}
            << (QStringList{u"placeholder: "_s + kLearning
                            + u" | 1 live seen so far \u2014 the pattern sharpens after a few more."_s}
                + activity6);

        // A new channel: only its id and title; everything else takes its default.
        QTest::newRow("learning, nothing seen")
            << QJsonObject{{u"channelId"_s, kChannel},
                           {u"title"_s, u"Lantern Science"_s},
                           {u"driftSummary"_s, QJsonValue()}}
            << false
            << QStringList{u"STATE=Not live"_s, u"POLL INTERVAL=0 min"_s, u"LAST LIVE=\u2014"_s, u"GO-LIVES=0"_s,
                           u"CONFIDENCE=Learning"_s}
            << QStringList{
                   u"placeholder: "_s + kLearning
                   + u" | No live streams seen yet. The weekly pattern appears once a few have been observed."_s};

        // Without slotCadence, the polling section and the asleep note disappear; five go-lives
        // rate Medium.
        QTest::newRow("no slot cadence")
            << with(without(fullPattern(), {u"slotCadence"_s}), {{u"liveObservations"_s, 5}}) << false
            << QStringList{u"STATE=Live now"_s, u"POLL INTERVAL=1.3 h (override)"_s,        u"LAST LIVE=25m ago"_s,
                           u"GO-LIVES=5"_s,     u"VS SCHEDULE=\u22122h 10m early (n=23)"_s, u"CONFIDENCE=Medium"_s}
            << (QStringList{u"heading: "_s + kHeadingAllTime} + liveMap + announce + activity7);

        // An empty cadence counts as none. Two announcements also drop the announcement map, and
        // three go-lives rate Medium.
        QTest::newRow("empty slot cadence, fewer than 3 announcements")
            << with(fullPattern(),
                    {{u"slotCadence"_s, QJsonArray()}, {u"scheduledObservations"_s, 2}, {u"liveObservations"_s, 3}})
            << false
            << QStringList{u"STATE=Live now"_s, u"POLL INTERVAL=1.3 h (override)"_s,        u"LAST LIVE=25m ago"_s,
                           u"GO-LIVES=3"_s,     u"VS SCHEDULE=\u22122h 10m early (n=23)"_s, u"CONFIDENCE=Medium"_s}
            << (QStringList{u"heading: "_s + kHeadingAllTime} + liveMap + activity7);

        // Allowing quiet hours removes only the asleep note.
        QTest::newRow("quiet hours allowed")
            << with(fullPattern(), {{u"allowQuietHours"_s, true}}) << false << fullChips
            << (QStringList{u"heading: "_s + kHeadingAllTime} + liveMap + announce + polling + activity7);

        const QStringList allSections = QStringList{u"heading: "_s + kHeadingAllTime} + liveMap + announce + polling
                                        + QStringList{asleep} + activity7;
        // Without driftSummary the VS SCHEDULE chip is gone. Without an override the interval
        // shows plainly, with one hour as "1 h". Without lastEdgeAt, LAST LIVE shows a dash. The
        // sections are unchanged.
        QTest::newRow("no drift summary")
            << with(without(fullPattern(), {u"driftSummary"_s, u"adminOverrideMs"_s, u"lastEdgeAt"_s}),
                    {{u"effectiveBaseMs"_s, kHour}})
            << false
            << QStringList{u"STATE=Live now"_s, u"POLL INTERVAL=1 h"_s, u"LAST LIVE=\u2014"_s, u"GO-LIVES=64"_s,
                           u"CONFIDENCE=High"_s}
            << allSections;

        // Null values act like absent ones; 30 000 ms shows as "1 min".
        QTest::newRow("null drift summary, null override")
            << with(fullPattern(), {{u"driftSummary"_s, QJsonValue()},
                                    {u"adminOverrideMs"_s, QJsonValue()},
                                    {u"effectiveBaseMs"_s, 30'000}})
            << false
            << QStringList{u"STATE=Live now"_s, u"POLL INTERVAL=1 min"_s, u"LAST LIVE=25m ago"_s, u"GO-LIVES=64"_s,
                           u"CONFIDENCE=High"_s}
            << allSections;

        // An empty summary still shows the chip, as "on time (n=0)".
        QTest::newRow("drift summary without a median")
            << with(fullPattern(), {{u"driftSummary"_s, QJsonObject()}}) << false
            << QStringList{u"STATE=Live now"_s, u"POLL INTERVAL=1.3 h (override)"_s, u"LAST LIVE=25m ago"_s,
                           u"GO-LIVES=64"_s,    u"VS SCHEDULE=on time (n=0)"_s,      u"CONFIDENCE=High"_s}
            << allSections;
    }

    void report()
    {
        QFETCH(QJsonObject, pattern);
        QFETCH(bool, pickLast30Days);
        QFETCH(QStringList, chips);
        QFETCH(QStringList, sections);
        // Served before open, so the screen's first fetch gets this pattern.
        serve(pattern);

        // open also fixes the report's clock at kNow in Kolkata time.
        QQuickItem *screen = open();
        QVERIFY(screen);
        ChannelPatternScreenState *state = stateOf(screen);
        QCOMPARE(state->body(), u"report"_s);
        QCOMPARE(state->title(), u"Lantern Science"_s);
        PatternReport *report = state->report();
        // The report opens on "All time".
        QCOMPARE(report->windowIndex(), 0);

        if (pickLast30Days) {
            // Clicks the segment as a user would; the state and the report both move to index 1.
            QQuickItem *segment = segmentNamed(screen, u"Last 30 days"_s);
            QVERIFY(segment);
            QVERIFY(QMetaObject::invokeMethod(segment, "clicked"));
            QCOMPARE(state->selectedWindowIndex(), 1);
            QCOMPARE(report->windowIndex(), 1);
        }
        QCOMPARE(patternRequests(), 1);  // a change of window fetches nothing

        QCOMPARE(chipTexts(*report), chips);
        QCOMPARE(outline(*report), sections);

        // The view shows every chip and every heading, note and placeholder text.
        QTRY_VERIFY(screen->findChild<QQuickItem *>(u"reportView"_s)->isVisible());
        // Collected once the report view is visible.
        const QStringList shown = shownTexts(screen->findChild<QQuickItem *>(u"reportView"_s));
        for (const PatternStatusChip &c : report->chips()) {
            QVERIFY2(shown.contains(c.label), qPrintable(c.label));
            QVERIFY2(shown.contains(c.value), qPrintable(c.value));
        }
        for (const PatternSection &s : report->sections()) {
            // Empty texts are skipped, since they have nothing to show.
            for (const QString &text : {s.text, s.detail})
                QVERIFY2(text.isEmpty() || shown.contains(text), qPrintable(text));
        }
        // Both window segment labels are on screen.
        QVERIFY(shown.contains(u"All time"_s) && shown.contains(u"Last 30 days"_s));
    }

    // The heatmaps' counts and polling classes rotated by the current offset (whole minutes,
    // rounded down to whole hours), for the all-time and the 30-day data.
    void heatmapsInLocalTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("shift");  // hours
        QTest::newRow("UTC") << QByteArray("UTC") << 0;
        QTest::newRow("Berlin, +1") << QByteArray("Europe/Berlin") << 1;
        QTest::newRow("Kolkata, +5:30") << QByteArray("Asia/Kolkata") << 5;
        QTest::newRow("Adelaide in summer time, +10:30") << QByteArray("Australia/Adelaide") << 10;
        QTest::newRow("St. John's, -3:30") << QByteArray("America/St_Johns") << -4;
        QTest::newRow("New York, -5") << QByteArray("America/New_York") << -5;
    }

    void heatmapsInLocalTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, shift);
        // Maps a UTC slot to its local slot, wrapping around the week. For St. John's (shift −4),
        // local(0) = ((0 − 4) % 168 + 168) % 168 = 164.
        const auto local = [shift](int utcSlot) { return ((utcSlot + shift) % 168 + 168) % 168; };
        serve(fullPattern());
        QQuickItem *screen = open(zone);
        QVERIFY(screen);
        PatternReport *report = stateOf(screen)->report();

        QList<PatternSection> maps = sectionsOf(*report, PatternSectionKind::Heatmap);
        // All time gives three maps: live, announcements and polling, in that order.
        QCOMPARE(maps.size(), 3);
        const QList<int> live = ints(maps[0].countList());
        QCOMPARE(live.size(), 168);
        // 9 + 4 + 6, from fullPattern's live histogram.
        QCOMPARE(sum(live), 19);
        QCOMPARE(live[local(0)], 9);
        QCOMPARE(live[local(167)], 4);
        QCOMPARE(live[local(90)], 6);
        // Only the polling map carries slot classes.
        QVERIFY(maps[0].slotClassList().isNull());
        const QList<int> announced = ints(maps[1].countList());
        QCOMPARE(sum(announced), 6);
        QCOMPARE(announced[local(12)], 5);
        QCOMPARE(announced[local(13)], 1);
        // The polling map's counts are the live counts.
        QCOMPARE(ints(maps[2].countList()), live);
        const QList<int> classes = ints(maps[2].slotClassList());
        QCOMPARE(classes.size(), 168);
        QCOMPARE(classes[local(0)], int(SlotClass::tight));
        QCOMPARE(classes[local(90)], int(SlotClass::defaultRate));
        QCOMPARE(classes[local(167)], int(SlotClass::asleep));
        // 168 slots minus the three with other classes.
        QCOMPARE(classes.count(int(SlotClass::relaxed)), 165);

        // The 30-day map: Wed 18:05, Mon 18:30 (exactly 30 days ago) and Sun 18:30 UTC.
        report->pickWindow(1);
        maps = sectionsOf(*report, PatternSectionKind::Heatmap);
        QCOMPARE(maps.size(), 2);
        const QList<int> recent = ints(maps[0].countList());
        // Counted from the events rather than the histogram: the three recent go-lives.
        QCOMPARE(sum(recent), 3);
        // Counting from Sunday as day 0, kNow falls on Wednesday (day 3). Thirty days before it is
        // a Monday (day 1) and ten days before it a Sunday (day 0), each at hour 18 UTC.
        QCOMPARE(recent[local(3 * 24 + 18)], 1);
        QCOMPARE(recent[local(1 * 24 + 18)], 1);
        QCOMPARE(recent[local(0 * 24 + 18)], 1);
    }

    // The activity rows from the served events, in the back end's order, in Kolkata time.
    void activity()
    {
        // Activity rows use the same fixed clock and Kolkata zone.
        serve(fullPattern());
        QQuickItem *screen = open();
        QVERIFY(screen);
        const QList<PatternSection> timelines = sectionsOf(*stateOf(screen)->report(), PatternSectionKind::Timeline);
        QCOMPARE(timelines.size(), 1);
        QStringList rows;
        for (const QVariant &r : timelines[0].rowList()) {
            const PatternTimelineRow m = r.value<PatternTimelineRow>();
            // Icon, title, drift line or "-", and age, joined with " | ".
            rows << QStringList{m.icon, m.text, m.hasDriftLine ? m.driftLine : u"-"_s, m.ago}.join(u" | "_s);
        }
        // Untitled events take a default title for their kind. The first row's 17:58 and 18:05 UTC
        // show as 23:28 and 23:35 with +5:30, while the zone-less 18:00 is shown as written. The
        // events at kSince and a millisecond before it both read "30d ago".
        const QStringList expected{
            u"sensors | Evening build stream | scheduled 23:28 \u2192 live 23:35 (+7m late) | 25m ago"_s,
            u"schedule | Scheduled stream | - | 7h ago"_s,
            u"upload | Highlights | - | 2d ago"_s,
            u"sensors | Live stream | - | 30d ago"_s,
            u"sensors | Too old by a millisecond | - | 30d ago"_s,
            u"sensors | Live stream | scheduled \u2014 \u2192 live 18:00 (\u221212m early) | 10d ago"_s,
            u"schedule | Sunday stream | - | 3d ago"_s,
        };
        QCOMPARE(rows, expected);
    }

    // The control call that sets a pattern refuses what it cannot serve.
    void patternControl()
    {
        // An unknown channel is refused with "Channel not found".
        QCOMPARE(m_stack->control
                     ->call("POST", u"/_control/pattern"_s,
                            QJsonObject{{u"channelId"_s, u"UCnobody"_s}, {u"pattern"_s, QJsonObject()}})
                     .value(u"message"_s)
                     .toString(),
                 u"Channel not found"_s);
        // A call without a pattern is refused with the required-fields message.
        QCOMPARE(m_stack->control->call("POST", u"/_control/pattern"_s, QJsonObject{{u"channelId"_s, kChannel}})
                     .value(u"message"_s)
                     .toString(),
                 u"'channelId' (text) and 'pattern' (object) are required"_s);
        serve(QJsonObject{{u"liveObservations"_s, 4}});
        // The served pattern reaches the repository over HTTP.
        QCOMPARE(awaitTask(m_stack->repository->channelPattern(kChannel)).liveObservations, 4);
        // DELETE drops the served pattern, so the back end returns its own 30-event pattern again.
        m_stack->control->call("DELETE", u"/_control/pattern"_s);
        QCOMPARE(awaitTask(m_stack->repository->channelPattern(kChannel)).events.size(), 30);  // the synthetic one
        serve(QJsonObject{{u"liveObservations"_s, 4}});
        // reset drops a served pattern as well.
        m_stack->control->reset();
        QCOMPARE(awaitTask(m_stack->repository->channelPattern(kChannel)).events.size(), 30);
    }
};

// QTEST_MAIN gives the GUI application that the QML windows need.
QTEST_MAIN(PatternBackendTest)
#include "pattern_backend_test.moc"
