/*
 * Builds a PatternClock fixed at one instant: a shared TestClock set from the instant's count read
 * as milliseconds since the epoch, in UTC, with the optional zone.
 */
#include "support/clocks/pattern_test_clock.h"

#include "support/clocks/test_clock.h"

namespace tarvik_yt_patterns {

PatternClock fixedPatternClock(Instant now, std::optional<QTimeZone> zone)
{
    auto clock = std::make_shared<TestClock>(QDateTime::fromMSecsSinceEpoch(now.time_since_epoch().count(), Qt::UTC),
                                             std::move(zone));
    return PatternClock{std::move(clock)};
}

}  // namespace tarvik_yt_patterns
