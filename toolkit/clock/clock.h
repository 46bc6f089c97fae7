#pragma once

// The one source of the current time and of the local time zone. Screens and services take a
// Clock (through AppDependencies or their options) instead of asking the system; tests hand in
// a TestClock (tests/support/clocks/test_clock.h) that stands still until told to move.

#include <QDateTime>
#include <QTimeZone>

#include <optional>

class Clock {
public:
    Clock() = default;
    virtual ~Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;

    // The current instant in UTC.
    QDateTime nowUtc() const { return currentUtc(); }
    // The current instant as local date and time.
    QDateTime now() const { return toLocal(currentUtc()); }
    // The zone of local times; none: the process's local time.
    std::optional<QTimeZone> zone() const { return localZone(); }
    // The zone of local times, the system's when none is set.
    QTimeZone timeZone() const;
    // An instant with a known zone or offset as local date and time.
    QDateTime toLocal(const QDateTime &dateTime) const;
    // Milliseconds since the epoch as local date and time.
    QDateTime localFromMSecs(qint64 msecsSinceEpoch) const;

    // The system clock in the process's local time.
    static const Clock &system();

protected:
    virtual QDateTime currentUtc() const;
    virtual std::optional<QTimeZone> localZone() const;
};
