/*
 * Holds the time-zone arithmetic that every Clock shares, built over two virtual hooks,
 * currentUtc() and localZone(), which subclasses replace.
 */
#include "clock/clock.h"

QTimeZone Clock::timeZone() const { return zone().value_or(QTimeZone::systemTimeZone()); }

QDateTime Clock::toLocal(const QDateTime &dateTime) const
{
    const std::optional<QTimeZone> z = zone();
    return z ? dateTime.toTimeZone(*z) : dateTime.toLocalTime();
}

QDateTime Clock::localFromMSecs(qint64 msecsSinceEpoch) const
{
    const std::optional<QTimeZone> z = zone();
    return z ? QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, *z)
             : QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime);
}

const Clock &Clock::system()
{
    static const Clock clock;
    return clock;
}

QDateTime Clock::currentUtc() const { return QDateTime::currentDateTimeUtc(); }

// The base reports no zone, so the system clock converts through the process's local time.
std::optional<QTimeZone> Clock::localZone() const { return std::nullopt; }
