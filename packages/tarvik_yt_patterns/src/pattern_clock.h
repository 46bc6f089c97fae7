#pragma once

// Where the pattern views take "now" and local time from. Defaults: the system clock and the
// process's local time zone; tests inject a fixed instant and a zone.

#include "pattern_models.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace tarvik_yt_patterns {

struct PatternClock {
    std::function<Instant()> now;   // empty: the system clock
    std::optional<QTimeZone> zone;  // none: the process's local time

    Instant currentTime() const;
    // Local time - UTC at the instant.
    Duration utcOffsetAt(Instant at) const;
    // The instant as a local date and time.
    QDateTime toLocal(Instant at) const;
    // A date-time with a known zone or offset, as local date and time.
    QDateTime toLocal(const QDateTime &dateTime) const;

    static PatternClock fixed(Instant now, std::optional<QTimeZone> zone = std::nullopt);
};

} // namespace tarvik_yt_patterns
