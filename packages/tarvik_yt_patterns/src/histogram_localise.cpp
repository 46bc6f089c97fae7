/*
 * Builds 168-slot week histograms from pattern events and moves UTC-indexed counts into local
 * slots. The histogram and count helpers keep only events whose kind matches exactly and whose
 * instant is at or after since; each histogram event is filed under utcSlotOf its instant.
 * toLocalHistogram then rotates such a UTC histogram by the offset's whole hours through
 * localSlot.
 */
#include "histogram_localise.h"

using namespace tarvik_yt_patterns;

QList<std::int64_t> toLocalHistogram(const QList<std::int64_t> &utcCounts, Duration offset)
{
    QList<std::int64_t> out(kWeekSlots, 0);
    const std::int64_t m = offsetMinutes(offset);
    const qsizetype n = std::min<qsizetype>(utcCounts.size(), kWeekSlots);
    for (qsizetype i = 0; i < n; ++i) {
        const std::int64_t v = utcCounts[i];
        // localSlot is a rotation, so no two UTC slots land on the same local slot, and skipping
        // zeros changes nothing. For example, UTC-3:30 (-210 min) sends UTC slot 0 to
        // floorMod(-210, 10080) / 60 = 9870 / 60 = 164, which is Saturday 20:00.
        if (v != 0)
            out[localSlot(int(i), m)] += v;
    }
    return out;
}

namespace {

QList<std::int64_t> histogramOf(const QList<PatternEvent> &events, Instant since, QLatin1String kind)
{
    QList<std::int64_t> out(kWeekSlots, 0);
    std::int64_t *slotClasses = out.data();
    for (const PatternEvent &e : events) {
        if (e.at >= since && e.kind == kind)
            ++slotClasses[utcSlotOf(e.at)];
    }
    return out;
}

std::int64_t countOf(const QList<PatternEvent> &events, Instant since, QLatin1String kind)
{
    std::int64_t n = 0;
    for (const PatternEvent &e : events) {
        if (e.at >= since && e.kind == kind)
            ++n;
    }
    return n;
}

}  // namespace

QList<std::int64_t> recentLiveHistogramUtc(const QList<PatternEvent> &events, Instant since)
{
    return histogramOf(events, since, QLatin1String("live"));
}

QList<std::int64_t> recentScheduledHistogramUtc(const QList<PatternEvent> &events, Instant since)
{
    return histogramOf(events, since, QLatin1String("scheduled"));
}

std::int64_t recentLiveCount(const QList<PatternEvent> &events, Instant since)
{
    return countOf(events, since, QLatin1String("live"));
}

std::int64_t recentScheduledCount(const QList<PatternEvent> &events, Instant since)
{
    return countOf(events, since, QLatin1String("scheduled"));
}
