/*
 * Tests the week-histogram helpers. They rotate 168 hourly UTC slots to a local offset, pad or cut
 * inputs to a week, map instants to UTC slots, and count recent "live" and "scheduled" events from
 * a given instant. The last test builds a PatternIndex from random events and checks that each of
 * its answers equals the free function's answer for the same inputs.
 */
#include "histogram_localise.h"
#include "pattern_report_content.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace std::chrono_literals;
using namespace tarvik_yt_patterns;

namespace {

// A single 1 at UTC slot `slot`.
QList<std::int64_t> oneAt(int slot, qsizetype size = kWeekSlots)
{
    QList<std::int64_t> l(size, 0);
    l[slot] = 1;
    return l;
}

PatternEvent makeEvent(const char *kind, std::int64_t atMs)
{
    PatternEvent e;
    e.kind = QString::fromLatin1(kind);
    e.at = Instant(Duration(atMs));
    return e;
}

// 2024-01-07 00:00 UTC was a Sunday.
constexpr qint64 kSunday = 1704585600000;
constexpr qint64 kHour = 3600000;

}  // namespace

class HistogramLocaliseTest : public QObject {
    Q_OBJECT
private slots:
    void rotation_data()
    {
        QTest::addColumn<qint64>("offsetSeconds");
        QTest::addColumn<int>("utcSlot");
        QTest::addColumn<int>("localSlot");
        // Each row puts a single 1 at utcSlot and expects it at localSlot. Whole hours add and
        // wrap mod 168 (167 + 1 gives 0, 3 − 5 gives 166). Part-hour offsets round down to the
        // hour below: +5:30 takes 165 to 170 − 168 = 2, while −3:30 takes 0 back four hours to
        // 164.
        QTest::newRow("0") << 0LL << 37 << 37;
        QTest::newRow("+1h slot 0") << 3600LL << 0 << 1;
        QTest::newRow("+1h slot 167 wraps") << 3600LL << 167 << 0;
        QTest::newRow("-5h slot 3") << -18000LL << 3 << 166;
        QTest::newRow("+5:30 slot 0") << 19800LL << 0 << 5;
        QTest::newRow("+5:30 slot 165 wraps") << 19800LL << 165 << 2;
        QTest::newRow("-3:30 slot 0") << -12600LL << 0 << 164;
        QTest::newRow("-3:30 slot 10") << -12600LL << 10 << 6;
        QTest::newRow("-9:30 slot 10") << -34200LL << 10 << 0;
        QTest::newRow("+14h slot 160") << 50400LL << 160 << 6;
        QTest::newRow("-12h slot 5") << -43200LL << 5 << 161;
        QTest::newRow("+5:45 slot 0") << 20700LL << 0 << 5;
        QTest::newRow("+12:45 slot 166") << 45900LL << 166 << 10;
        // Seconds are dropped before rounding down to the hour: −59 s becomes 0 and leaves slot 0
        // alone, while −61 s becomes −1 min and rounds down a whole hour to 167.
        QTest::newRow("seconds dropped: -59s") << -59LL << 0 << 0;
        QTest::newRow("seconds dropped: -61s") << -61LL << 0 << 167;
        // Offsets longer than a week wrap too: −8 days is −192 h, so 30 − 192 = −162, plus 168
        // gives 6.
        QTest::newRow("a whole week") << 604800LL << 12 << 12;
        QTest::newRow("-8 days") << -691200LL << 30 << 6;
    }
    void rotation()
    {
        QFETCH(qint64, offsetSeconds);
        QFETCH(int, utcSlot);
        QFETCH(int, localSlot);
        const Duration offset = std::chrono::seconds(offsetSeconds);
        const auto local = toLocalHistogram(oneAt(utcSlot), offset);
        QCOMPARE(local.size(), kWeekSlots);
        QCOMPARE(local, oneAt(localSlot));

        // The slot indices themselves are permuted as values, so permuted[localSlot] names the UTC
        // slot that landed there and the rotation is checked in reverse.
        QList<int> values(kWeekSlots);
        std::iota(values.begin(), values.end(), 0);
        const auto permuted = permuteSlotsToLocal(values, offset, -1);
        QCOMPARE(permuted.size(), kWeekSlots);
        QCOMPARE(permuted[localSlot], utcSlot);
        // A rotation: no collisions, nothing left out.
        QList<int> sorted = permuted;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, values);
    }

    void lengths()
    {
        // Inputs shorter than a week are padded with zeros: the ten 3s stay ten 3s among 158
        // zeros, summing to 30.
        QList<std::int64_t> ten(10, 3);
        const auto fromTen = toLocalHistogram(ten, 0ms);
        QCOMPARE(fromTen.size(), kWeekSlots);
        QCOMPARE(std::count(fromTen.begin(), fromTen.end(), 3), 10);
        QCOMPARE(std::accumulate(fromTen.begin(), fromTen.end(), std::int64_t(0)), 30);

        // Longer inputs are cut to 168 slots before rotating: slot 167's 5 moves to slot 0 under
        // +1h, and the 7 and 9 past the week are dropped, so the sum is 5.
        QList<std::int64_t> long200(200, 0);
        long200[167] = 5;
        long200[168] = 7;
        long200[199] = 9;
        const auto fromLong = toLocalHistogram(long200, 1h);
        QCOMPARE(fromLong.size(), kWeekSlots);
        QCOMPARE(fromLong[0], 5);
        QCOMPARE(std::accumulate(fromLong.begin(), fromLong.end(), std::int64_t(0)), 5);

        QCOMPARE(toLocalHistogram({}, 3h), QList<std::int64_t>(kWeekSlots, 0));

        // permuteSlotsToLocal pads with its fill value instead: empty gives 168 unknowns, ten
        // tight leave 158 unknown, and 200 values keep only the first 168.
        QCOMPARE(permuteSlotsToLocal(QList<SlotClass>{}, 2h, SlotClass::unknown),
                 QList<SlotClass>(kWeekSlots, SlotClass::unknown));
        const auto ten_ = permuteSlotsToLocal(QList<SlotClass>(10, SlotClass::tight), 0ms, SlotClass::unknown);
        QCOMPARE(std::count(ten_.begin(), ten_.end(), SlotClass::unknown), 158);
        QList<int> twoHundred(200);
        std::iota(twoHundred.begin(), twoHundred.end(), 0);
        QCOMPARE(permuteSlotsToLocal(twoHundred, 0ms, -1), twoHundred.mid(0, kWeekSlots));
    }

    void utcSlots_data()
    {
        QTest::addColumn<qint64>("atMs");
        QTest::addColumn<int>("slot");
        // Slots count hours from Sunday 00:00 UTC. The epoch fell on a Thursday, so it lands in 4
        // × 24 = 96, and 1 ms before it is Wednesday 23:00, slot 95. An expected −1 means the slot
        // is worked out from the calendar below.
        QTest::newRow("epoch (Thursday 00:00)") << 0LL << 4 * 24;
        QTest::newRow("Sunday 00:00") << kSunday << 0;
        QTest::newRow("Saturday 23:59:59.999") << kSunday - 1 << 167;
        QTest::newRow("Sunday 21:30") << kSunday + 21 * kHour + 1800000 << 21;
        QTest::newRow("Tuesday 19:00") << kSunday + (2 * 24 + 19) * kHour << 2 * 24 + 19;
        QTest::newRow("before the epoch") << -1LL << 3 * 24 + 23;
        QTest::newRow("far past") << qint64(-kMaxInstantMs) << -1;
        QTest::newRow("far future") << qint64(kMaxInstantMs) << -1;
    }
    void utcSlots()
    {
        QFETCH(qint64, atMs);
        QFETCH(int, slot);
        const int got = utcSlotOf(Instant(Duration(atMs)));
        if (slot < 0) {  // check against the calendar
            const QDateTime dt = QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC);
            // Qt numbers Monday 1 to Sunday 7, so % 7 turns Sunday into day 0 to match the slot
            // layout.
            slot = (dt.date().dayOfWeek() % 7) * 24 + dt.time().hour();
        }
        QCOMPARE(got, slot);
    }

    void recent()
    {
        // Counting starts at since inclusive and matches the kind exactly, so "Live", "upload",
        // "premiere" and the scheduled event at the epoch are all left out.
        const Instant since(Duration(kSunday + 10 * kHour));
        const QList<PatternEvent> events = {
            makeEvent("live", kSunday + 10 * kHour),      // exactly at since: counted
            makeEvent("live", kSunday + 10 * kHour - 1),  // 1 ms earlier: not
            makeEvent("live", kSunday + 30 * kHour),      // Monday 06:00
            makeEvent("Live", kSunday + 30 * kHour),      // case differs
            makeEvent("upload", kSunday + 30 * kHour),        makeEvent("scheduled", kSunday + 11 * kHour),
            makeEvent("scheduled", kSunday + 11 * kHour + 5), makeEvent("scheduled", 0),
            makeEvent("premiere", kSunday + 12 * kHour),
        };
        const auto live = recentLiveHistogramUtc(events, since);
        QCOMPARE(live.size(), kWeekSlots);
        QCOMPARE(live[10], 1);
        QCOMPARE(live[30], 1);
        QCOMPARE(std::accumulate(live.begin(), live.end(), std::int64_t(0)), 2);
        QCOMPARE(recentLiveCount(events, since), 2);

        const auto scheduled = recentScheduledHistogramUtc(events, since);
        QCOMPARE(scheduled[11], 2);
        QCOMPARE(std::accumulate(scheduled.begin(), scheduled.end(), std::int64_t(0)), 2);
        QCOMPARE(recentScheduledCount(events, since), 2);

        QCOMPARE(recentLiveCount({}, since), 0);
        QCOMPARE(recentLiveHistogramUtc({}, since), QList<std::int64_t>(kWeekSlots, 0));
    }

    // Sunday 23:30 local at UTC+2 is UTC slot 21, shown in local slot 23.
    void recentThenLocal()
    {
        const QList<PatternEvent> events = {makeEvent("live", kSunday + 21 * kHour + 1800000)};
        // A default Instant is the epoch, so the event counts and only the UTC-to-local step is
        // under test.
        const auto utc = recentLiveHistogramUtc(events, Instant{});
        QCOMPARE(utc, oneAt(21));
        QCOMPARE(toLocalHistogram(utc, 2h), oneAt(23));
    }

    // The per-pattern index gives what the plain functions give, for any order of events.
    void indexMatchesFunctions()
    {
        // A fixed seed makes the run repeatable. Event times step by kHour / 24 = 150 s across 60
        // days, from 40 days before kSunday to 20 days after, in random order, and two of the four
        // kinds must be ignored.
        QRandomGenerator rng(7);
        ChannelPattern p;
        const char *kinds[] = {"live", "scheduled", "upload", "other"};
        for (int i = 0; i < 3000; ++i)
            p.events.append(
                makeEvent(kinds[rng.bounded(4)], kSunday + rng.bounded(60 * 24) * kHour / 24 - 40 * 24 * kHour));
        // A 170-long histogram and a 150-long cadence send the index through the same cut and pad
        // cases as the functions.
        p.liveHistogram.resize(170);
        for (auto &v : p.liveHistogram)
            v = rng.bounded(9);
        p.slotCadence = QList<SlotClass>(150, SlotClass::relaxed);
        p.slotCadence[3] = SlotClass::tight;
        const PatternIndex index(p);
        // The since values lie before every event, in the middle, after every event, and exactly
        // on one event's time to test the inclusive bound.
        for (qint64 s : {kSunday - 50 * 24 * kHour, kSunday - 10 * 24 * kHour, kSunday, kSunday + 100 * 24 * kHour,
                         qint64(p.events[17].at.time_since_epoch().count())}) {
            const Instant since{Duration(s)};
            QCOMPARE(index.recentLiveCount(since), recentLiveCount(p.events, since));
            QCOMPARE(index.recentScheduledCount(since), recentScheduledCount(p.events, since));
            QCOMPARE(index.recentLiveHistogramUtc(since), recentLiveHistogramUtc(p.events, since));
            QCOMPARE(index.recentScheduledHistogramUtc(since), recentScheduledHistogramUtc(p.events, since));
        }
        // +5:30 is asked for twice and +5:45 also rotates by 5 h, so later lookups may be answered
        // from the index's per-rotation table.
        for (Duration offset :
             {Duration(0), Duration(19800000), Duration(-12600000), Duration(20700000), Duration(19800000)}) {
            QCOMPARE(index.localLiveHistogram(offset), toLocalHistogram(p.liveHistogram, offset));
            QCOMPARE(index.localSlots(offset), permuteSlotsToLocal(p.slotCadence, offset, SlotClass::unknown));
        }
    }
};

QTEST_APPLESS_MAIN(HistogramLocaliseTest)
#include "histogram_localise_test.moc"
