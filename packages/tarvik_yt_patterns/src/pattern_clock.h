#pragma once

// Where the pattern views take "now" and local time from: a Clock (clock/clock.h), the system
// clock in the process's local time unless another is given; tests give a fixed instant and zone
// (fixedPatternClock, tests/support/clocks).

#include "pattern_models.h"

#include "clock/clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace tarvik_yt_patterns {

struct PatternClock {
    std::shared_ptr<const Clock> clock;  // none: the system clock

    const Clock &source() const { return clock ? *clock : Clock::system(); }
    Instant currentTime() const;
    // Local time - UTC at the instant.
    Duration utcOffsetAt(Instant at) const;
    // The instant as a local date and time.
    QDateTime toLocal(Instant at) const;
    // A date-time with a known zone or offset, as local date and time.
    QDateTime toLocal(const QDateTime &dateTime) const;

    // Over a clock that outlives every copy of the result.
    static PatternClock of(const Clock &clock);
};

}  // namespace tarvik_yt_patterns
