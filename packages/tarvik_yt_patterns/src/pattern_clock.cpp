/*
 * Supplies the current instant and local-time conversions through source(), which is the given
 * Clock or the system clock when none is held. of() wraps a borrowed clock with a no-op deleter,
 * so the caller must keep that clock alive.
 */
#include "pattern_clock.h"

namespace tarvik_yt_patterns {

Instant PatternClock::currentTime() const { return Instant(Duration(source().nowUtc().toMSecsSinceEpoch())); }

QDateTime PatternClock::toLocal(Instant at) const { return source().localFromMSecs(at.time_since_epoch().count()); }

QDateTime PatternClock::toLocal(const QDateTime &dateTime) const { return source().toLocal(dateTime); }

// The offset is the local date-time's offsetFromUtc, in seconds.
Duration PatternClock::utcOffsetAt(Instant at) const { return std::chrono::seconds(toLocal(at).offsetFromUtc()); }

PatternClock PatternClock::of(const Clock &clock)
{
    return PatternClock{std::shared_ptr<const Clock>(&clock, [](const Clock *) {})};
}

}  // namespace tarvik_yt_patterns
