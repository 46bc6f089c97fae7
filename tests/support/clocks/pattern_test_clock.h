#pragma once

// A clock of the pattern views that stands at one instant.

#include "pattern_clock.h"

#include <QTimeZone>

#include <optional>

namespace tarvik_yt_patterns {

// A clock standing at `now` in `zone` (none: the process's local time).
PatternClock fixedPatternClock(Instant now, std::optional<QTimeZone> zone = std::nullopt);

}  // namespace tarvik_yt_patterns
