#pragma once

// Everything the pattern report shows, as data: the status chips, the sections in order with
// their texts and heatmap inputs, and the activity rows. The views only lay this out.

#include "histogram_localise.h"
#include "pattern_clock.h"
#include "pattern_models.h"
#include "pattern_palette.h"
#include "pattern_window.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik_yt_patterns {

inline constexpr Duration kRecentSpan = std::chrono::seconds(2'592'000);  // 30 days
inline constexpr int kTimelineLength = 20;

// "5m ago", "3h ago", "2d ago" (whole units truncated toward zero; the future gives "-5m ago").
QString ago(Instant at, Instant now);
// "on time" within 5 minutes either way, else "+1h 5m late" / "−12m early" (U+2212).
QString driftLabel(Duration drift);
// Milliseconds as "0 min", "59 min", "1 h", "1.3 h".
QString intervalText(std::int64_t ms);
// "HH:mm" in local time of an ISO-8601 text; "—" when absent or unreadable.
QString clockTime(const std::optional<QString> &isoText, const PatternClock &clock);
QString clockTime(Instant at, const PatternClock &clock);
// "scheduled 18:00 → live 18:07 (+7m late)"; none for an event without a drift.
std::optional<QString> driftLine(const PatternEvent &event, const PatternClock &clock);

// Per loaded pattern, what never changes: the times of the "live" and "scheduled" events in
// order, and the all-time histograms rotated to each offset asked for so far. Results equal
// those of the functions in histogram_localise.h.
class PatternIndex {
public:
    explicit PatternIndex(const ChannelPattern &pattern);

    std::int64_t recentLiveCount(Instant since) const;
    std::int64_t recentScheduledCount(Instant since) const;
    QList<std::int64_t> recentLiveHistogramUtc(Instant since) const;
    QList<std::int64_t> recentScheduledHistogramUtc(Instant since) const;
    const QList<std::int64_t> &localLiveHistogram(Duration offset) const;
    const QList<std::int64_t> &localScheduledHistogram(Duration offset) const;
    const QList<SlotClass> &localSlots(Duration offset) const;

private:
    struct Rotated {
        QList<std::int64_t> live, scheduled;
        QList<SlotClass> slotClasses;
    };
    const Rotated &rotated(Duration offset) const;

    QList<std::int64_t> m_liveHistogram, m_scheduledHistogram;  // implicitly shared with the pattern
    QList<SlotClass> m_slotCadence;
    std::vector<std::int64_t> m_liveTimes;              // ascending
    std::vector<std::int64_t> m_scheduledTimes;         // ascending
    mutable QHash<std::int64_t, Rotated> m_byRotation;  // key: rotation in hours
};

struct StatusChip {
    QString label;
    QString value;
};

struct TimelineRow {
    QString iconName;           // "schedule", "upload", "sensors"
    QChar iconGlyph;            // the icon's code point in the Material Icons font
    bool iconOutlined = false;  // drawn from the outlined variant of the font (uploads)
    QColor iconColor;
    QString text;  // title, or the kind's label
    std::optional<QString> driftLine;
    QString ago;
};

struct ReportSection {
    enum class Kind { heading, note, heatmap, rampLegend, overlayLegend, placeholder, timeline };
    ReportSection() = default;
    explicit ReportSection(Kind k) : kind(k) {}
    Kind kind = Kind::heading;
    QString text;                                 // heading / note / placeholder title
    QString detail;                               // placeholder body
    QList<std::int64_t> counts;                   // heatmap
    std::optional<QList<SlotClass>> slotClasses;  // heatmap
    bool overlay = false;                         // heatmap
    QList<TimelineRow> rows;                      // timeline
};

struct ReportContent {
    QList<StatusChip> chips;
    PatternWindow window = PatternWindow::allTime;
    bool recentData = false;  // the 30-day data is shown
    bool fellBack = false;    // 30 days were asked for, too few go-lives: all-time shown
    std::int64_t goLiveCount = 0;
    std::int64_t announcementCount = 0;
    QList<ReportSection> sections;
};

QString slotClassName(SlotClass slot);

// The whole report for one build: reads the clock and the offset once.
ReportContent buildReportContent(const ChannelPattern &pattern, const PatternIndex &index, PatternWindow window,
                                 const PatternClock &clock, PatternPalette palette);

// The pieces of the build, exposed for tests.
QList<StatusChip> statusStrip(const ChannelPattern &pattern, Instant now);
ReportSection learningPlaceholder(std::int64_t count);
QList<TimelineRow> timeline(const QList<PatternEvent> &events, PatternPalette palette, const PatternClock &clock,
                            Instant now);
QColor eventColor(const QString &kind, PatternPalette palette);
QString eventLabel(const QString &kind);

}  // namespace tarvik_yt_patterns
