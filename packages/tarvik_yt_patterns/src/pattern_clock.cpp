#include "pattern_clock.h"

namespace tarvik_yt_patterns {

Instant PatternClock::currentTime() const
{
    if (now)
        return now();
    return Instant(Duration(QDateTime::currentMSecsSinceEpoch()));
}

QDateTime PatternClock::toLocal(Instant at) const
{
    const qint64 ms = at.time_since_epoch().count();
    if (zone)
        return QDateTime::fromMSecsSinceEpoch(ms, *zone);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

QDateTime PatternClock::toLocal(const QDateTime &dateTime) const
{
    return zone ? dateTime.toTimeZone(*zone) : dateTime.toLocalTime();
}

Duration PatternClock::utcOffsetAt(Instant at) const
{
    return std::chrono::seconds(toLocal(at).offsetFromUtc());
}

PatternClock PatternClock::fixed(Instant now, std::optional<QTimeZone> zone)
{
    return PatternClock{[now] { return now; }, std::move(zone)};
}

} // namespace tarvik_yt_patterns
