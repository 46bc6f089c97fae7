#pragma once

// The channel pattern as the back end sends it for GET /channels/<id>/pattern: week histograms
// by UTC hour slot (slot = day * 24 + hour, day 0 = Sunday), polling classes, drift summary and
// the observed events. Values are immutable once read; holders share them read-only.
//
// Readers: ChannelPattern::fromJson and PatternEvent::fromJson. A value of the wrong kind throws
// TypeError at the first such key (in reading order); a time in milliseconds outside the
// representable instant range (+-8.64e15 ms) throws RangeError. Numbers become integers by
// truncation toward zero; a number outside the 64-bit range throws RangeError.

#include "errors/exception.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace tarvik_yt_patterns {
using Duration = std::chrono::milliseconds;
// Milliseconds since the epoch (UTC), integer arithmetic only.
using Instant = std::chrono::sys_time<std::chrono::milliseconds>;
// Largest distance from the epoch an instant may have, in milliseconds.
inline constexpr std::int64_t kMaxInstantMs = 8'640'000'000'000'000;
}  // namespace tarvik_yt_patterns

// Polling class of one hour slot.
enum class SlotClass { tight, defaultRate, relaxed, asleep, unknown };

// Conflict of a proposed polling class; only read, never kept.
enum class SlotConflict { ok, underPoll, overPoll };

// "tight", "default", "relaxed", "asleep" (whole text, case-sensitive); anything else -> unknown.
SlotClass slotClassFromText(const QString &text);
// "underPoll", "overPoll"; anything else -> ok.
SlotConflict slotConflictFromText(const QString &text);

// One observed event of a channel.
struct PatternEvent {
    using Duration = tarvik_yt_patterns::Duration;
    using Instant = tarvik_yt_patterns::Instant;

    QString kind = QStringLiteral("live");  // "live", "scheduled", "upload" or any other text
    std::optional<QString> title;
    Instant at{};                               // the epoch when absent
    std::optional<QString> actualStartTime;     // ISO-8601 text as sent
    std::optional<QString> scheduledStartTime;  // ISO-8601 text as sent
    std::optional<Duration> drift;              // actual - scheduled; positive = late

    bool isUpload() const { return kind == QLatin1String("upload"); }
    bool isScheduled() const { return kind == QLatin1String("scheduled"); }

    static PatternEvent fromJson(const QJsonObject &json);

    bool operator==(const PatternEvent &) const = default;
};

struct ChannelPattern {
    using Duration = tarvik_yt_patterns::Duration;
    using Instant = tarvik_yt_patterns::Instant;

    QList<std::int64_t> liveHistogram;       // go-lives per UTC hour slot
    QList<std::int64_t> scheduledHistogram;  // announcements per UTC hour slot
    std::int64_t liveObservations = 0;
    std::int64_t scheduledObservations = 0;
    std::optional<Duration> medianDrift;  // none without a drift summary
    std::int64_t driftSampleCount = 0;
    QList<SlotClass> slotCadence;  // polling class per UTC hour slot
    QString liveStatus = QStringLiteral("none");
    std::optional<std::int64_t> adminOverrideMs;
    std::int64_t effectiveBaseMs = 0;
    std::optional<Instant> lastEdgeAt;
    bool allowQuietHours = false;
    QList<PatternEvent> events;  // in reply order

    static ChannelPattern fromJson(const QJsonObject &json);

    bool operator==(const ChannelPattern &) const = default;
};
