/*
 * Checks the text and structure a pattern report is built from: the time and drift phrasing
 * helpers, status chips, which sections appear for each window, heatmap rotation into the viewer's
 * zone, and activity timeline rows. Every case runs against a fixed clock at kNow. The zone is
 * either an explicit QTimeZone or the process zone set through TZ, which cleanup() resets after
 * each case so no zone leaks into the next. Reports come from build(), which indexes the pattern
 * and calls buildReportContent, and are compared through outline(), one line per section.
 */
#include "pattern_report_content.h"

#include "support/clocks/pattern_test_clock.h"

#include <QJsonDocument>
#include <QtTest>

#include <ctime>

using namespace std::chrono_literals;
using namespace tarvik_yt_patterns;

namespace {

constexpr qint64 kNow = 1710936000000;  // 2024-03-20 12:00 UTC, a Wednesday
// All in milliseconds. kDay is 86400000, so kNow / kDay is 19802.5, the figure the timeline test
// expects for an event at the epoch.
constexpr qint64 kMin = 60000, kHour = 60 * kMin, kDay = 24 * kHour;
const Instant now{Duration(kNow)};

// UTC leaves slot indices and clock times unshifted for tests that do not vary the zone.
PatternClock utcClock() { return fixedPatternClock(now, QTimeZone::utc()); }

// Any fixture that does not parse to a JSON object aborts the run via qFatal. A type error inside
// a valid object surfaces instead as the exception from ChannelPattern::fromJson.
ChannelPattern pattern(const QByteArray &json)
{
    const auto doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        qFatal("bad fixture: %s", json.constData());
    return ChannelPattern::fromJson(doc.object());
}

// Emits n comma-joined events of the given kind, the first ago ms before kNow and each next one a
// minute earlier. n=3 with ago=2 h gives 10:00, 09:59 and 09:58 UTC on the test day. There are no
// brackets, so callers can join several runs into one array.
QByteArray liveEvents(int n, std::int64_t ago, const char *kind = "live")
{
    QByteArrayList parts;
    for (int i = 0; i < n; ++i)
        parts << QByteArray("{\"kind\":\"") + kind + "\",\"at\":" + QByteArray::number(kNow - ago - i * kMin) + "}";
    return parts.join(',');
}

// "kind" or "kind:text" per section.
QStringList outline(const ReportContent &c)
{
    // Indexed by the integer value of ReportSection::Kind, so this list must follow the enumerator
    // order and cover every kind.
    static const char *names[] = {"heading",       "note",        "heatmap", "rampLegend",
                                  "overlayLegend", "placeholder", "timeline"};
    QStringList out;
    for (const ReportSection &s : c.sections) {
        QString line = QString::fromLatin1(names[int(s.kind)]);
        // Headings and notes add their text, placeholders their detail, and heatmaps only whether
        // they are the cadence overlay; every other kind prints its name alone.
        if (s.kind == ReportSection::Kind::heading || s.kind == ReportSection::Kind::note)
            line += QLatin1Char(':') + s.text;
        if (s.kind == ReportSection::Kind::placeholder)
            line += QLatin1Char(':') + s.detail;
        if (s.kind == ReportSection::Kind::heatmap && s.overlay)
            line += QStringLiteral(":overlay");
        out << line;
    }
    return out;
}

ReportContent build(const ChannelPattern &p, PatternWindow w, const PatternClock &clock = utcClock(), bool dark = false)
{
    // The index is always built from the same pattern it is passed with, so a test cannot hand the
    // builder a mismatched pair.
    const PatternIndex index(p);
    return buildReportContent(p, index, w, clock, PatternPalette(dark));
}

// Changes the zone for the whole process; tzset makes the C library pick up the new TZ at once,
// and cleanup() undoes it.
void setProcessZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    tzset();
}

const QString liveAllTime = QStringLiteral("heading:When they go live \u2014 all time");
const QString liveRecent = QStringLiteral("heading:When they go live \u2014 last 30 days");
const QString fallback = QStringLiteral(
    "note:Not enough recent data yet \u2014 showing all-time. (Recent activity is collected from now on.)");
const QString localNote = QStringLiteral("note:Shown in your local time (current offset). Stored as UTC.");
const QString announceHead = QStringLiteral("heading:When they announce (scheduled)");
const QString announceNote = QStringLiteral(
    "note:When upcoming streams are announced \u2014 often earlier than the actual go-live. Collected from now on.");
const QString pollingHead = QStringLiteral("heading:Recommended polling");
const QString pollingNote =
    QStringLiteral("note:How often each hour would be checked. Tight around live windows, relaxed when quiet.");
const QString asleepNote = QStringLiteral("note:The \u201Casleep\u201D band is a proposal \u2014 quiet-hours polling "
                                          "is off for this channel, so a live is never missed.");
const QString activity = QStringLiteral("heading:Recent activity");

}  // namespace

class PatternReportContentTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function, even when a failed comparison has returned
    // early, so the default zone is always restored.
    void cleanup()
    {
        qunsetenv("TZ");
        tzset();
    }

    // Past gaps truncate to one unit: minutes under an hour, hours under a day, otherwise days,
    // with nothing larger (400 days stays "400d"). Future instants stay in minutes and truncate
    // toward zero, so -3 h prints as -180m and -30 s as 0m.
    void ago_data()
    {
        QTest::addColumn<qint64>("agoMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << 30000LL << "0m ago";
        QTest::newRow("59:59") << 59 * kMin + 59000 << "59m ago";
        QTest::newRow("60 min") << 60 * kMin << "1h ago";
        QTest::newRow("23:59") << 23 * kHour + 59 * kMin << "23h ago";
        QTest::newRow("24 h") << 24 * kHour << "1d ago";
        QTest::newRow("9 d 23 h") << 9 * kDay + 23 * kHour << "9d ago";
        QTest::newRow("400 d") << 400 * kDay << "400d ago";
        QTest::newRow("future 5 min") << -5 * kMin << "-5m ago";
        QTest::newRow("future 30 s") << -30000LL << "0m ago";
        QTest::newRow("future 3 h") << -3 * kHour << "-180m ago";
    }
    void ago()
    {
        QFETCH(qint64, agoMs);
        QFETCH(QString, text);
        // The event instant comes first, then the reference; a positive agoMs places the event
        // before now.
        QCOMPARE(tarvik_yt_patterns::ago(now - Duration(agoMs), now), text);
    }

    // Drift under five minutes either way reads as on time. From five minutes it is signed, a plus
    // for late and U+2212 for early, with seconds dropped (12:30 gives 12m); from an hour it reads
    // in hours and minutes. The int64 minimum checks the magnitude is taken without overflow:
    // 9223372036854775808 ms is 2562047788015 h with 775808 ms left, which truncates to 12m.
    void driftLabel_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0LL << "on time";
        QTest::newRow("4:59") << 4 * kMin + 59000 << "on time";
        QTest::newRow("-4:59") << -(4 * kMin + 59000) << "on time";
        QTest::newRow("5 min") << 5 * kMin << "+5m late";
        QTest::newRow("-5 min") << -5 * kMin << "\u22125m early";
        QTest::newRow("12:30") << 12 * kMin + 30000 << "+12m late";
        QTest::newRow("60 min") << 60 * kMin << "+1h 0m late";
        QTest::newRow("75 min") << 75 * kMin << "+1h 15m late";
        QTest::newRow("-65 min") << -65 * kMin << "\u22121h 5m early";
        QTest::newRow("-130 min") << -130 * kMin << "\u22122h 10m early";
        QTest::newRow("26 h") << 26 * kHour << "+26h 0m late";
        QTest::newRow("int64 min") << std::numeric_limits<qint64>::min() << "\u22122562047788015h 12m early";
    }
    void driftLabel()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(tarvik_yt_patterns::driftLabel(Duration(ms)), text);
    }

    // Below an hour, intervals round to the nearest minute, halves away from zero: 30 s gives 1,
    // -30 s gives -1, -29 s gives 0. Once that reaches 60 the text is hours with one decimal,
    // dropping a trailing .0. The 63- and 153-minute rows pin how halves come out: 1.05 h shows as
    // 1.1 h, but 2.55 h as 2.5 h.
    void intervalText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0LL << "0 min";
        QTest::newRow("29.999 s") << 29999LL << "0 min";
        QTest::newRow("30 s") << 30000LL << "1 min";
        QTest::newRow("90 s") << 90000LL << "2 min";
        QTest::newRow("59 min 29 s") << 59 * kMin + 29000 << "59 min";
        QTest::newRow("59 min 30 s") << 59 * kMin + 30000 << "1 h";
        QTest::newRow("1 h") << kHour << "1 h";
        QTest::newRow("63 min") << 63 * kMin << "1.1 h";
        QTest::newRow("75 min") << 75 * kMin << "1.3 h";
        QTest::newRow("81 min") << 81 * kMin << "1.4 h";
        QTest::newRow("90 min") << 90 * kMin << "1.5 h";
        QTest::newRow("100 min") << 100 * kMin << "1.7 h";
        QTest::newRow("105 min") << 105 * kMin << "1.8 h";
        QTest::newRow("2 h") << 2 * kHour << "2 h";
        QTest::newRow("153 min") << 153 * kMin << "2.5 h";
        QTest::newRow("-30 s") << -30000LL << "-1 min";
        QTest::newRow("-29 s") << -29000LL << "0 min";
        QTest::newRow("int64 max") << std::numeric_limits<qint64>::max() << "2562047788015.2 h";
    }
    void intervalText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(tarvik_yt_patterns::intervalText(ms), text);
    }

    // Chips come in a fixed order: State, Poll interval, Last live, Go-lives, an optional Vs
    // schedule, then Confidence. Vs schedule appears only when driftSummary is present, even as
    // {}, and shows the drift label with the sample count.
    void statusStrip_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("empty") << QByteArray("{}")
                               << QStringList{"State=Not live", "Poll interval=0 min", "Last live=\u2014", "Go-lives=0",
                                              "Confidence=Learning"};
        // Poll interval shows effectiveBaseMs, 3600000 ms as 1 h. A non-null adminOverrideMs only
        // adds the "(override)" marker; its own value of 5 is never shown.
        QTest::newRow("live, override, drift")
            << QByteArray(R"({"liveStatus":"live","effectiveBaseMs":3600000,"adminOverrideMs":5,
                "lastEdgeAt":)"
                          + QByteArray::number(kNow - 3 * kHour) + R"(,"liveObservations":3,
                "driftSummary":{"medianDriftMs":-7800000,"sampleCount":12}})")
            << QStringList{"State=Live now", "Poll interval=1 h (override)",          "Last live=3h ago",
                           "Go-lives=3",     "Vs schedule=\u22122h 10m early (n=12)", "Confidence=Medium"};
        // "upcoming" counts as not live, and 4500000 ms is 75 minutes, shown as 1.3 h.
        QTest::newRow("zero drift, no samples")
            << QByteArray(R"({"liveStatus":"upcoming","effectiveBaseMs":4500000,
                "driftSummary":{},"liveObservations":5})")
            << QStringList{"State=Not live", "Poll interval=1.3 h",       "Last live=\u2014",
                           "Go-lives=5",     "Vs schedule=on time (n=0)", "Confidence=Medium"};
        // liveStatus matches exactly, so "LIVE" reads as not live. Six go-lives give High, while
        // three and five gave Medium.
        QTest::newRow("late drift, high")
            << QByteArray(R"({"liveStatus":"LIVE","liveObservations":6,
                "driftSummary":{"medianDriftMs":3600000,"sampleCount":1}})")
            << QStringList{"State=Not live", "Poll interval=0 min",           "Last live=\u2014",
                           "Go-lives=6",     "Vs schedule=+1h 0m late (n=1)", "Confidence=High"};
        // Two go-lives stay at Learning, and a last edge five minutes in the future prints as "-5m
        // ago" rather than being hidden.
        QTest::newRow("two go-lives") << QByteArray(R"({"liveObservations":2, "lastEdgeAt":)"
                                                    + QByteArray::number(kNow + 5 * kMin) + "}")
                                      << QStringList{"State=Not live", "Poll interval=0 min", "Last live=-5m ago",
                                                     "Go-lives=2", "Confidence=Learning"};
    }
    void statusStrip()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, chips);
        QStringList got;
        for (const StatusChip &c : tarvik_yt_patterns::statusStrip(pattern(json), now))
            got << c.label + QLatin1Char('=') + c.value;
        QCOMPARE(got, chips);
    }

    // recentData says whether the 30-day window had enough events of its own; fellBack must hold
    // exactly when that window was asked for and lacked them.
    void sections_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("window");  // 0 all time, 1 last 30 days
        QTest::addColumn<QStringList>("outline");
        QTest::addColumn<bool>("recentData");

        const QByteArray cadence = R"("slotCadence":["tight","asleep"],)";
        // Only 2 events fall within 30 days (the other 5 are 40 days old), too few for the recent
        // view. The report falls back to all-time data, adds the fallback note and builds every
        // section from all-time figures. The asleep note appears because the cadence has an asleep
        // slot and quiet hours are not allowed.
        QTest::newRow("30 days, 2 recent: fallback")
            << QByteArray(R"({"liveObservations":10,"scheduledObservations":4,)" + cadence + R"("events":[)"
                          + liveEvents(2, kDay) + "," + liveEvents(5, 40 * kDay) + "]}")
            << 1 << QStringList{liveAllTime,       fallback,        "heatmap",  "rampLegend", localNote,
                                announceHead,      announceNote,    "heatmap",  pollingHead,  pollingNote,
                                "heatmap:overlay", "overlayLegend", asleepNote, activity,     "timeline"}
            << false;
        // Three recent events are enough. The announcement section is absent despite
        // scheduledObservations 4, because no recent event is scheduled, and allowQuietHours true
        // drops the asleep note.
        QTest::newRow("30 days, 3 recent")
            << QByteArray(R"({"liveObservations":10,"scheduledObservations":4,"allowQuietHours":true,)" + cadence
                          + R"("events":[)" + liveEvents(3, kDay) + "]}")
            << 1 << QStringList{liveRecent,  "heatmap",         "rampLegend",    localNote, pollingHead,
                                pollingNote, "heatmap:overlay", "overlayLegend", activity,  "timeline"}
            << true;
        // Recent heatmaps count events, not liveObservations: a single all-time observation still
        // gets a recent heatmap, and three recent scheduled events add the announcement section.
        QTest::newRow("30 days, 3 recent, 3 announced")
            << QByteArray(R"({"liveObservations":1,"events":[)" + liveEvents(3, kDay) + ","
                          + liveEvents(3, 2 * kDay, "scheduled") + "]}")
            << 1 << QStringList{liveRecent,   "heatmap", "rampLegend", localNote, announceHead,
                                announceNote, "heatmap", activity,     "timeline"}
            << true;
        // The window includes its start: an event exactly 30 days back counts, making three, and
        // its kind defaults to live.
        QTest::newRow("30 days boundary: one event exactly 30 days ago")
            << QByteArray(R"({"liveObservations":0,"events":[)" + liveEvents(2, kDay)
                          + ",{\"at\":" + QByteArray::number(kNow - 30 * kDay) + "}]}")
            << 1 << QStringList{liveRecent, "heatmap", "rampLegend", localNote, activity, "timeline"} << true;
        // One millisecond older leaves two recent events. The report falls back to all-time data,
        // where liveObservations 0 gives the no-lives placeholder, while the events still fill the
        // activity timeline.
        QTest::newRow("30 days boundary: one event 1 ms earlier")
            << QByteArray(R"({"liveObservations":0,"events":[)" + liveEvents(2, kDay)
                          + ",{\"at\":" + QByteArray::number(kNow - 30 * kDay - 1) + "}]}")
            << 1
            << QStringList{"placeholder:No live streams seen yet. The weekly pattern appears once a few have been "
                           "observed.",
                           activity, "timeline"}
            << false;
        // Below three all-time go-lives, one placeholder that counts the lives seen replaces the
        // heatmaps. With no events there is no activity section either.
        QTest::newRow("all time, 2: placeholder")
            << QByteArray(R"({"liveObservations":2,"scheduledObservations":9})") << 0
            << QStringList{"placeholder:2 lives seen so far \u2014 the pattern sharpens after a few more."} << false;
        QTest::newRow("all time, 1")
            << QByteArray(R"({"liveObservations":1})") << 0
            << QStringList{"placeholder:1 live seen so far \u2014 the pattern sharpens after a few more."} << false;
        // Zero go-lives use the separate no-lives text even when other events exist.
        QTest::newRow("all time, 0, events") << QByteArray(R"({"events":[{"kind":"upload"}]})") << 0
                                             << QStringList{"placeholder:No live streams seen yet. The weekly pattern "
                                                            "appears once a few have been observed.",
                                                            activity, "timeline"}
                                             << false;
        // Two announcements do not earn the announcement section, which heatmapData shows with
        // three. Without slotCadence there is no polling section.
        QTest::newRow("5 go-lives, 2 announcements, no cadence")
            << QByteArray(R"({"liveObservations":5,"scheduledObservations":2})") << 0
            << QStringList{liveAllTime, "heatmap", "rampLegend", localNote} << false;
        // events null reads as no events, so there is no activity section.
        QTest::newRow("quiet hours allowed")
            << QByteArray(R"({"liveObservations":3,"allowQuietHours":true,)" + cadence + R"("events":null})") << 0
            << QStringList{liveAllTime, "heatmap",   "rampLegend",      localNote,
                           pollingHead, pollingNote, "heatmap:overlay", "overlayLegend"}
            << false;
    }
    void sections()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, window);
        QFETCH(QStringList, outline);
        QFETCH(bool, recentData);
        const ReportContent c = build(pattern(json), window ? PatternWindow::recent30 : PatternWindow::allTime);
        QCOMPARE(::outline(c), outline);
        QCOMPARE(c.recentData, recentData);
        QCOMPARE(c.fellBack, window == 1 && !recentData);
    }

    // Which data the heatmaps show, and that the status strip keeps the all-time figures.
    void heatmapData()
    {
        // All-time histogram: one go-live at UTC slot 0; two recent events Wed 10:00 UTC; one
        // announcement recently at Wed 08:00 UTC.
        QByteArray json = R"({"liveObservations":10,"scheduledObservations":3,"liveHistogram":[4],
            "scheduledHistogram":[0,2],"slotCadence":["tight","relaxed"],"events":[)"
                          + liveEvents(3, 2 * kHour) + "," + liveEvents(1, 4 * kHour, "scheduled") + "]}";
        const ChannelPattern p = pattern(json);
        const auto zone = QTimeZone(QByteArrayLiteral("Asia/Kolkata"));  // UTC+5:30 -> +5 slotClasses
        const PatternClock clock = fixedPatternClock(now, zone);

        const ReportContent all = build(p, PatternWindow::allTime, clock);
        // The all-time outline here runs: heading, heatmap, ramp legend, local note, announcement
        // heading and note, announcement heatmap at 6, polling heading and note, and the overlay
        // at 9. There is no asleep note, since the cadence has no asleep slot.
        QCOMPARE(all.sections[1].kind, ReportSection::Kind::heatmap);
        // The rotation uses whole hours of Kolkata's +5:30. The 4 go-lives in UTC slot 0 move to
        // slot 5, and the 2 announcements in slot 1 move to slot 6.
        QCOMPARE(all.sections[1].counts[5], 4);
        QCOMPARE(all.sections[6].counts[6], 2);  // announcements, all time
        const ReportSection &overlay = all.sections[9];
        QVERIFY(overlay.overlay);
        QCOMPARE(overlay.slotClasses->size(), kWeekSlots);
        // slotCadence is rotated the same way, and slots beyond its two entries read as unknown.
        QCOMPARE(overlay.slotClasses->at(5), SlotClass::tight);
        QCOMPARE(overlay.slotClasses->at(6), SlotClass::relaxed);
        QCOMPARE(overlay.slotClasses->at(0), SlotClass::unknown);
        // The overlay is drawn over the same go-live counts as the main heatmap.
        QCOMPARE(overlay.counts, all.sections[1].counts);

        // The three live events 2 h before now are enough for the recent view. The scheduled event
        // 4 h back is kept out of the go-live count.
        const ReportContent recent = build(p, PatternWindow::recent30, clock);
        QVERIFY(recent.recentData);
        QCOMPARE(recent.goLiveCount, 3);
        // Day 3 is Wednesday in slot numbering. 09:58 and 09:59 UTC fall in the hour before 10:00,
        // so after the +5 shift the three events span slots 86 and 87, and the test sums both.
        const int wed10Local = 3 * 24 + 10 + 5;  // Wed 10:00 UTC; events at 9:58..10:00
        QCOMPARE(recent.sections[1].counts[wed10Local - 1] + recent.sections[1].counts[wed10Local], 3);
        QCOMPARE(std::accumulate(recent.sections[1].counts.begin(), recent.sections[1].counts.end(), std::int64_t(0)),
                 3);
        // Chips are the pattern's own fields.
        QCOMPARE(recent.chips[3].value, QStringLiteral("10"));
        QCOMPARE(recent.chips.last().value, QStringLiteral("High"));
    }

    // The offset is the zone's at "now" (DST moves it); the same pattern rotates differently.
    void offsetFromZone_data()
    {
        // The expected slot is the zone's hour offset at nowMs, floored and wrapped around the
        // week: +5:30 and +5:45 give 5, -2:30 gives 165, -3:30 and -4 give 164, and -9:30 gives
        // 158. The St John's and New York rows use a summer and a winter instant, so daylight
        // saving shifts the result by one.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<int>("localSlot");
        QTest::newRow("UTC") << QByteArray("UTC") << kNow << 0;
        QTest::newRow("Kolkata +5:30") << QByteArray("Asia/Kolkata") << kNow << 5;
        QTest::newRow("Kathmandu +5:45") << QByteArray("Asia/Kathmandu") << kNow << 5;
        QTest::newRow("St John's -2:30 (summer)") << QByteArray("America/St_Johns") << 1720000000000LL << 165;
        QTest::newRow("St John's -3:30 (winter)") << QByteArray("America/St_Johns") << 1705000000000LL << 164;
        QTest::newRow("New York -4 (summer)") << QByteArray("America/New_York") << 1720000000000LL << 164;
        QTest::newRow("New York -5 (winter)") << QByteArray("America/New_York") << 1705000000000LL << 163;
        QTest::newRow("Kiritimati +14") << QByteArray("Pacific/Kiritimati") << kNow << 14;
        QTest::newRow("Marquesas -9:30") << QByteArray("Pacific/Marquesas") << kNow << 158;
    }
    void offsetFromZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, nowMs);
        QFETCH(int, localSlot);
        const ChannelPattern p = pattern(R"({"liveObservations":3,"liveHistogram":[1]})");
        // Injected zone, and the process's own zone set through TZ.
        const Instant at{Duration(nowMs)};
        // The single go-live sits in UTC slot 0, so indexOf(1) on the rotated counts finds where
        // it landed.
        const ReportContent injected = build(p, PatternWindow::allTime, fixedPatternClock(at, QTimeZone(zone)));
        QCOMPARE(injected.sections[1].counts.indexOf(1), localSlot);
        setProcessZone(zone);
        // With no zone argument the clock follows the process zone just set through TZ, and must
        // reach the same slot as the explicit zone.
        const ReportContent local = build(p, PatternWindow::allTime, fixedPatternClock(at));
        QCOMPARE(local.sections[1].counts.indexOf(1), localSlot);
    }

    // clockTime reads an ISO 8601 string and prints HH:mm in the clock's zone. A Z or numeric
    // offset is converted, with or without a colon or as hours alone; a time with no zone counts
    // as already local, so 17:30 stays 17:30 in Paris. Spaces, fractions, the compact basic form
    // and a bare date (midnight) are accepted. Anything else gives the dash: a lowercase t,
    // trailing text, out-of-range fields, or empty or free text.
    void clockTime_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::newRow("Z at UTC+1") << "2024-01-10T17:30:00Z" << QByteArray("Europe/Paris") << "18:30";
        QTest::newRow("no zone at UTC+1") << "2024-01-10T17:30:00" << QByteArray("Europe/Paris") << "17:30";
        QTest::newRow("Z, summer time") << "2024-07-10T17:30:00Z" << QByteArray("Europe/Paris") << "19:30";
        QTest::newRow("offset") << "2024-01-10T17:30:00+05:30" << QByteArray("UTC") << "12:00";
        QTest::newRow("offset without colon") << "2024-01-10T17:30:00-0330" << QByteArray("UTC") << "21:00";
        QTest::newRow("offset hours only") << "2024-01-10T17:30+02" << QByteArray("UTC") << "15:30";
        QTest::newRow("space, fraction") << "2024-01-10 17:30:45.123Z" << QByteArray("Asia/Kolkata") << "23:00";
        QTest::newRow("compact") << "20240110T1730Z" << QByteArray("Asia/Kathmandu") << "23:15";
        QTest::newRow("date only") << "2024-01-10" << QByteArray("Asia/Kolkata") << "00:00";
        QTest::newRow("to half-hour zone") << "2024-01-10T02:00:00Z" << QByteArray("America/St_Johns") << "22:30";
        QTest::newRow("garbage") << "soon" << QByteArray("UTC") << "\u2014";
        QTest::newRow("empty") << "" << QByteArray("UTC") << "\u2014";
        QTest::newRow("bad month") << "2024-13-10T17:30:00Z" << QByteArray("UTC") << "\u2014";
        QTest::newRow("bad hour") << "2024-01-10T25:30:00Z" << QByteArray("UTC") << "\u2014";
        QTest::newRow("lowercase t") << "2024-01-10t17:30:00Z" << QByteArray("UTC") << "\u2014";
        QTest::newRow("trailing junk") << "2024-01-10T17:30:00Zx" << QByteArray("UTC") << "\u2014";
    }
    void clockTime()
    {
        QFETCH(QString, iso);
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        // Each row runs twice, once with an explicit zone and once with the process zone from TZ,
        // and an absent string gives the dash.
        QCOMPARE(tarvik_yt_patterns::clockTime(iso, fixedPatternClock(now, QTimeZone(zone))), text);
        setProcessZone(zone);
        QCOMPARE(tarvik_yt_patterns::clockTime(iso, fixedPatternClock(now)), text);
        QCOMPARE(tarvik_yt_patterns::clockTime(std::optional<QString>(), fixedPatternClock(now)),
                 QStringLiteral("\u2014"));
    }

    // driftLine prints both times in the clock's zone followed by the drift label. With no drift
    // it returns nothing, whatever times the event carries.
    void driftLine()
    {
        const PatternClock paris = fixedPatternClock(now, QTimeZone(QByteArrayLiteral("Europe/Paris")));
        PatternEvent e;
        e.at = Instant(Duration(kNow));  // 13:00 in Paris
        e.drift = 7min;
        e.scheduledStartTime = QStringLiteral("2024-03-20T17:00:00Z");
        e.actualStartTime = QStringLiteral("2024-03-20T17:07:00Z");
        QCOMPARE(tarvik_yt_patterns::driftLine(e, paris),
                 std::optional<QString>(QStringLiteral("scheduled 18:00 \u2192 live 18:07 (+7m late)")));
        // Without actualStartTime the live time comes from the event's at, 13:00 in Paris.
        e.actualStartTime.reset();
        QCOMPARE(tarvik_yt_patterns::driftLine(e, paris),
                 std::optional<QString>(QStringLiteral("scheduled 18:00 \u2192 live 13:00 (+7m late)")));
        // A missing scheduled time and an unreadable actual time both print as a dash; the
        // unreadable one does not fall back to at.
        e.scheduledStartTime.reset();
        e.actualStartTime = QStringLiteral("later");
        e.drift = -12min;
        QCOMPARE(tarvik_yt_patterns::driftLine(e, paris),
                 std::optional<QString>(QStringLiteral("scheduled \u2014 \u2192 live \u2014 (\u221212m early)")));
        e.drift.reset();
        e.scheduledStartTime = QStringLiteral("2024-03-20T17:00:00Z");
        e.actualStartTime = QStringLiteral("2024-03-20T17:07:00Z");
        QVERIFY(!tarvik_yt_patterns::driftLine(e, paris));
    }

    // Events in order: live, a titled scheduled one with drift, an upload, a "premiere" with no
    // time, then 21 titled events of default kind, 25 in all.
    void timeline()
    {
        QByteArrayList events;
        events << R"({"kind":"live","at":)" + QByteArray::number(kNow - 5 * kMin) + "}";
        events
            << R"({"kind":"scheduled","title":"Big show","at":)" + QByteArray::number(kNow - 3 * kHour)
                   + R"(,"driftMs":420000,"scheduledStartTime":"2024-03-20T08:00:00Z","actualStartTime":"2024-03-20T08:07:00Z"})";
        events << R"({"kind":"upload","at":)" + QByteArray::number(kNow - 2 * kDay) + "}";
        events << R"({"kind":"premiere"})";
        for (int i = 0; i < 21; ++i)
            events << "{\"title\":\"t" + QByteArray::number(i) + "\"}";
        const ChannelPattern p = pattern(R"({"events":[)" + events.join(',') + "]}");
        QCOMPARE(p.events.size(), 25);
        // Both palettes are tried: the live and upload colours change with dark, while the
        // scheduled colour is the same in both.
        for (bool dark : {false, true}) {
            const auto rows = tarvik_yt_patterns::timeline(p.events, PatternPalette(dark), utcClock(), now);
            QCOMPARE(rows.size(), 20);
            // Rows keep the input order rather than sorting by time, so the timeless premiere
            // event stays fourth.
            QCOMPARE(rows[0].text, QStringLiteral("Live stream"));
            QCOMPARE(rows[0].iconName, QStringLiteral("sensors"));
            QVERIFY(!rows[0].iconOutlined);
            QCOMPARE(rows[0].iconColor, QColor::fromRgba(dark ? 0xFFEF4444 : 0xFFDC2626));
            QCOMPARE(rows[0].ago, QStringLiteral("5m ago"));
            QVERIFY(!rows[0].driftLine);
            // A title, when present, replaces the kind label as the row text.
            QCOMPARE(rows[1].text, QStringLiteral("Big show"));
            QCOMPARE(rows[1].iconName, QStringLiteral("schedule"));
            QCOMPARE(rows[1].iconGlyph, QChar(0xE8B5));
            QVERIFY(!rows[1].iconOutlined);
            QCOMPARE(rows[1].iconColor, QColor::fromRgba(0xFFD97706));
            QCOMPARE(rows[1].driftLine,
                     std::optional<QString>(QStringLiteral("scheduled 08:00 \u2192 live 08:07 (+7m late)")));
            QCOMPARE(rows[1].ago, QStringLiteral("3h ago"));
            QCOMPARE(rows[2].text, QStringLiteral("Upload"));
            QCOMPARE(rows[2].iconName, QStringLiteral("upload"));
            QCOMPARE(rows[2].iconGlyph, QChar(0xF09B));
            QVERIFY(rows[2].iconOutlined);
            QCOMPARE(rows[2].iconColor, QColor::fromRgba(dark ? 0xFF3B82F6 : 0xFF2563EB));
            QCOMPARE(rows[2].ago, QStringLiteral("2d ago"));
            QCOMPARE(rows[3].text, QStringLiteral("Live stream"));  // unknown kind
            QCOMPARE(rows[3].iconName, QStringLiteral("sensors"));
            QCOMPARE(rows[3].iconColor, rows[0].iconColor);
            QCOMPARE(rows[3].ago, QStringLiteral("19802d ago"));  // the epoch
            // Row 19 is input event 19, the sixteenth titled one, so the 20 rows are the first 20
            // events.
            QCOMPARE(rows[19].text, QStringLiteral("t15"));
        }
        // eventLabel supplies the text used when an event has no title.
        QCOMPARE(tarvik_yt_patterns::eventLabel(QStringLiteral("scheduled")), QStringLiteral("Scheduled stream"));
    }
};

QTEST_APPLESS_MAIN(PatternReportContentTest)
#include "pattern_report_content_test.moc"
