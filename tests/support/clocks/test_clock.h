#pragma once

// A Clock that stands at a set instant, in a set zone, until it is moved: for tests, benchmarks
// and fuzzers.

#include "clock/clock.h"

class TestClock : public Clock {
public:
    explicit TestClock(const QDateTime &now = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
                       std::optional<QTimeZone> zone = std::nullopt)
        : m_now(now.toUTC()), m_zone(std::move(zone))
    {
    }

    void set(const QDateTime &now) { m_now = now.toUTC(); }
    void setMSecs(qint64 msecsSinceEpoch) { m_now = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC); }
    void advance(qint64 msecs) { m_now = m_now.addMSecs(msecs); }
    void setZone(std::optional<QTimeZone> zone) { m_zone = std::move(zone); }
    qint64 msecs() const { return m_now.toMSecsSinceEpoch(); }

protected:
    QDateTime currentUtc() const override { return m_now; }
    std::optional<QTimeZone> localZone() const override { return m_zone; }

private:
    QDateTime m_now;
    std::optional<QTimeZone> m_zone;
};
