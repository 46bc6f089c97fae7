#pragma once

// Week histograms in UTC and their rotation to local time. The week grid has 168 hour slotClasses,
// slot = day * 24 + hour, day 0 = Sunday. A UTC slot is filed under the local hour in which it
// starts, i.e. the week is rotated by floor(offset minutes / 60) hours (UTC+5:30 by +5,
// UTC-3:30 by -4). Every result has exactly 168 entries. Pure functions: one pass, no state.

#include "pattern_models.h"

#include <QList>

#include <chrono>
#include <cstdint>

namespace tarvik_yt_patterns {

inline constexpr int kWeekSlots = 168;

// Floor division and the non-negative remainder that goes with it (b > 0).
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
constexpr std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

// The local slot of UTC slot (0..167) for an offset in whole minutes.
constexpr int localSlot(int utcSlot, std::int64_t offsetMinutes)
{
    const std::int64_t start = std::int64_t(utcSlot / 24) * 1440 + std::int64_t(utcSlot % 24) * 60;
    return int(floorMod(start + offsetMinutes, 10080) / 60);
}

// The offset in whole minutes, truncated toward zero (seconds are dropped).
constexpr std::int64_t offsetMinutes(Duration offset)
{
    return std::chrono::duration_cast<std::chrono::minutes>(offset).count();
}

// The UTC slot of an instant, by integer arithmetic (1970-01-01 was a Thursday, day 4).
constexpr int utcSlotOf(Instant at)
{
    constexpr std::int64_t hourMs = 3'600'000, dayMs = 24 * hourMs, weekMs = 7 * dayMs;
    return int(floorMod(at.time_since_epoch().count() + 4 * dayMs, weekMs) / hourMs);
}

}  // namespace tarvik_yt_patterns

// Counts by UTC slot (any length; entries past 167 ignored, missing ones 0) -> 168 by local slot.
QList<std::int64_t> toLocalHistogram(const QList<std::int64_t> &utcCounts, tarvik_yt_patterns::Duration offset);

// Values by UTC slot (any length) -> 168 by local slot; slotClasses no input reaches hold fill.
template <typename T>
QList<T> permuteSlotsToLocal(const QList<T> &utcValues, tarvik_yt_patterns::Duration offset, const T &fill)
{
    QList<T> out(tarvik_yt_patterns::kWeekSlots, fill);
    const std::int64_t m = tarvik_yt_patterns::offsetMinutes(offset);
    const qsizetype n = std::min<qsizetype>(utcValues.size(), tarvik_yt_patterns::kWeekSlots);
    for (qsizetype i = 0; i < n; ++i)
        out[tarvik_yt_patterns::localSlot(int(i), m)] = utcValues[i];
    return out;
}

// 168 counts by UTC slot of the events of kind "live" (exactly) at or after since.
QList<std::int64_t> recentLiveHistogramUtc(const QList<PatternEvent> &events, tarvik_yt_patterns::Instant since);
// The same for kind "scheduled".
QList<std::int64_t> recentScheduledHistogramUtc(const QList<PatternEvent> &events, tarvik_yt_patterns::Instant since);
// The number of "live" events at or after since.
std::int64_t recentLiveCount(const QList<PatternEvent> &events, tarvik_yt_patterns::Instant since);
// The number of "scheduled" events at or after since.
std::int64_t recentScheduledCount(const QList<PatternEvent> &events, tarvik_yt_patterns::Instant since);
