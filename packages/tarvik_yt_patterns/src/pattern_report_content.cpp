/*
 * Turns a ChannelPattern into the report QML shows: status chips and an ordered list of sections
 * (headings, notes, heatmaps, legends, a learning placeholder and an event timeline), plus the
 * text formatters those sections use. PatternIndex holds the live and scheduled event times of one
 * pattern, sorted ascending. It answers recent counts and UTC histograms by binary search and
 * caches all-time histograms rotated to a local offset. buildReportContent reads the clock once,
 * picks recent or all-time data for the window, and assembles chips and sections from the helpers
 * above it.
 */
#include "pattern_report_content.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tarvik_yt_patterns {

namespace {

constexpr std::int64_t kMinuteMs = 60'000, kHourMs = 60 * kMinuteMs, kDayMs = 24 * kHourMs;

const QString kDash = QStringLiteral("\u2014");

// Zero-pads to two digits, so 7 gives "07".
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString hhmm(const QDateTime &local)
{
    return two(local.time().hour()) + QLatin1Char(':') + two(local.time().minute());
}

ReportSection heading(QString text)
{
    ReportSection s{ReportSection::Kind::heading};
    s.text = std::move(text);
    return s;
}

ReportSection note(QString text)
{
    ReportSection s{ReportSection::Kind::note};
    s.text = std::move(text);
    return s;
}

ReportSection heatmap(QList<std::int64_t> counts, std::optional<QList<SlotClass>> slotClasses, bool overlay)
{
    ReportSection s{ReportSection::Kind::heatmap};
    s.counts = std::move(counts);
    s.slotClasses = std::move(slotClasses);
    s.overlay = overlay;
    return s;
}

// Times of the events of one kind, ascending; a stable sort keeps it one pass when the reply
// is already in order.
std::vector<std::int64_t> timesOf(const QList<PatternEvent> &events, QLatin1String kind)
{
    std::vector<std::int64_t> out;
    for (const PatternEvent &e : events) {
        if (e.kind == kind)
            out.push_back(e.at.time_since_epoch().count());
    }
    if (!std::is_sorted(out.begin(), out.end()))
        std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::int64_t>::const_iterator firstAtOrAfter(const std::vector<std::int64_t> &times, Instant since)
{
    return std::lower_bound(times.begin(), times.end(), since.time_since_epoch().count());
}

QList<std::int64_t> histogramFrom(const std::vector<std::int64_t> &times, Instant since)
{
    QList<std::int64_t> out(kWeekSlots, 0);
    // Writes through the raw data pointer. Each event at or after since adds one to its UTC slot,
    // which is why the times must be sorted ascending for firstAtOrAfter.
    std::int64_t *slotClasses = out.data();
    for (auto it = firstAtOrAfter(times, since); it != times.end(); ++it)
        ++slotClasses[utcSlotOf(Instant(Duration(*it)))];
    return out;
}

}  // namespace

QString ago(Instant at, Instant now)
{
    // Each unit is truncated toward zero: 59 min 59 s gives "59m ago", 90 min gives "1h ago", and
    // 50 h gives "2d ago".
    const std::int64_t d = (now - at).count();
    const std::int64_t minutes = d / kMinuteMs;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("m ago");
    const std::int64_t hours = d / kHourMs;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral("h ago");
    return QString::number(d / kDayMs) + QStringLiteral("d ago");
}

QString driftLabel(Duration drift)
{
    // Minutes are truncated toward zero, so anything within 4 min 59 s either way reads "on time".
    // Example: 125 min late gives "+2h 5m late", and 7 min early gives a minus sign with "7m
    // early".
    const std::int64_t m = drift.count() / kMinuteMs;
    if (m > -5 && m < 5)
        return QStringLiteral("on time");
    const bool late = m > 0;
    const std::int64_t a = late ? m : -m;
    const std::int64_t h = a / 60, r = a % 60;
    const QString body = h == 0 ? QString::number(r) + QLatin1Char('m')
                                : QString::number(h) + QStringLiteral("h ") + QString::number(r) + QLatin1Char('m');
    return (late ? QStringLiteral("+") : QStringLiteral("\u2212")) + body
           + (late ? QStringLiteral(" late") : QStringLiteral(" early"));
}

QString intervalText(std::int64_t ms)
{
    // Nearest whole minute, halves away from zero, without overflow.
    std::int64_t m = ms / kMinuteMs;
    // Division truncates toward zero, so the remainder carries the sign of ms, and the two
    // branches round positive and negative halves outward. Example: 90,000 ms gives m 1 with rest
    // 30,000, hence "2 min". 3,600,000 gives "1 h", and 5,400,000 gives m 90 and "1.5 h".
    const std::int64_t rest = ms % kMinuteMs;
    if (rest >= kMinuteMs / 2)
        ++m;
    else if (rest <= -kMinuteMs / 2)
        --m;
    if (m < 60)
        return QString::number(m) + QStringLiteral(" min");
    if (m % 60 == 0)
        return QString::number(m / 60) + QStringLiteral(" h");
    // One decimal of the double m / 60, from its exact binary value, ties rounded up. The
    // product with 10 is exact in long double (64-bit significand) for every int64 m.
    const double hours = double(m) / 60.0;
    // Example: m 100 gives hours 1.666…, then tenths 17, printed as "1.7 h".
    const long double tenths = std::floor(static_cast<long double>(hours) * 10.0L + 0.5L);
    const auto t = static_cast<std::int64_t>(tenths);
    return QString::number(t / 10) + QLatin1Char('.') + QString::number(t % 10) + QStringLiteral(" h");
}

QString clockTime(const std::optional<QString> &isoText, const PatternClock &clock)
{
    // A missing text, or one the pattern does not match, gives the em dash.
    if (!isoText)
        return kDash;
    // Date, optional time of day (T or space), optional zone (Z or a signed offset).
    static const QRegularExpression re(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(\s?(Z|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto match = re.match(isoText->trimmed());
    if (!match.hasMatch())
        return kDash;
    // Absent optional groups read as 0, so a date alone yields midnight.
    auto num = [&](int group) { return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toInt(); };
    const QDate date(num(1), num(2), num(3));
    const QTime time(num(4), num(5), num(6));
    if (!date.isValid() || !time.isValid())
        return kDash;
    // Without a zone, the hour and minute are shown as written, with no conversion through the
    // clock.
    if (match.capturedView(8).isEmpty())  // no zone: already local
        return two(time.hour()) + QLatin1Char(':') + two(time.minute());
    int offsetSeconds = 0;
    if (match.capturedView(8) != QLatin1String("Z")) {
        const int oh = num(10), om = num(11);
        if (oh > 23 || om > 59)
            return kDash;
        // The signed offset is subtracted to reach UTC: 10:00+02:00 becomes 08:00 UTC before the
        // clock converts it to local time.
        offsetSeconds = (oh * 3600 + om * 60) * (match.capturedView(9) == QLatin1String("-") ? -1 : 1);
    }
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
    if (!utc.isValid())
        return kDash;
    return hhmm(clock.toLocal(utc));
}

QString clockTime(Instant at, const PatternClock &clock) { return hhmm(clock.toLocal(at)); }

std::optional<QString> driftLine(const PatternEvent &event, const PatternClock &clock)
{
    if (!event.drift)
        return std::nullopt;
    // The live time prefers the sent actualStartTime text and falls back to the event instant. A
    // missing scheduled text shows as a dash.
    const QString actual = event.actualStartTime ? clockTime(event.actualStartTime, clock) : clockTime(event.at, clock);
    return QStringLiteral("scheduled ") + clockTime(event.scheduledStartTime, clock) + QStringLiteral(" \u2192 live ")
           + actual + QStringLiteral(" (") + driftLabel(*event.drift) + QLatin1Char(')');
}

PatternIndex::PatternIndex(const ChannelPattern &pattern)
    : m_liveHistogram(pattern.liveHistogram), m_scheduledHistogram(pattern.scheduledHistogram),
      m_slotCadence(pattern.slotCadence), m_liveTimes(timesOf(pattern.events, QLatin1String("live"))),
      m_scheduledTimes(timesOf(pattern.events, QLatin1String("scheduled")))
{
}

std::int64_t PatternIndex::recentLiveCount(Instant since) const
{
    // Counts events at or after since by subtracting the first such position from the end of the
    // sorted times.
    return m_liveTimes.end() - firstAtOrAfter(m_liveTimes, since);
}

std::int64_t PatternIndex::recentScheduledCount(Instant since) const
{
    return m_scheduledTimes.end() - firstAtOrAfter(m_scheduledTimes, since);
}

QList<std::int64_t> PatternIndex::recentLiveHistogramUtc(Instant since) const
{
    return histogramFrom(m_liveTimes, since);
}

QList<std::int64_t> PatternIndex::recentScheduledHistogramUtc(Instant since) const
{
    return histogramFrom(m_scheduledTimes, since);
}

// Rotations are cached in m_byRotation under floorDiv of the offset's minutes by 60. Offsets with
// the same key therefore share the rotation built first for that key, and the returned reference
// points into that cache. An empty slotCadence stays empty rather than being filled with unknown
// slots.
const PatternIndex::Rotated &PatternIndex::rotated(Duration offset) const
{
    const std::int64_t m = offsetMinutes(offset);
    const std::int64_t key = floorDiv(m, 60);
    auto it = m_byRotation.find(key);
    if (it == m_byRotation.end()) {
        Rotated r{toLocalHistogram(m_liveHistogram, offset), toLocalHistogram(m_scheduledHistogram, offset),
                  m_slotCadence.isEmpty() ? QList<SlotClass>()
                                          : permuteSlotsToLocal(m_slotCadence, offset, SlotClass::unknown)};
        it = m_byRotation.insert(key, std::move(r));
    }
    return *it;
}

const QList<std::int64_t> &PatternIndex::localLiveHistogram(Duration offset) const { return rotated(offset).live; }
const QList<std::int64_t> &PatternIndex::localScheduledHistogram(Duration offset) const
{
    return rotated(offset).scheduled;
}
const QList<SlotClass> &PatternIndex::localSlots(Duration offset) const { return rotated(offset).slotClasses; }

QString slotClassName(SlotClass slot)
{
    switch (slot) {
    case SlotClass::tight:
        return QStringLiteral("tight");
    case SlotClass::defaultRate:
        return QStringLiteral("defaultRate");
    case SlotClass::relaxed:
        return QStringLiteral("relaxed");
    case SlotClass::asleep:
        return QStringLiteral("asleep");
    case SlotClass::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QList<StatusChip> statusStrip(const ChannelPattern &p, Instant now)
{
    QList<StatusChip> chips;
    // Chips keep this order: State, Poll interval, Last live, Go-lives, the optional Vs schedule,
    // then Confidence. Any liveStatus other than "live" shows Not live.
    chips.append({QStringLiteral("State"),
                  p.liveStatus == QLatin1String("live") ? QStringLiteral("Live now") : QStringLiteral("Not live")});
    chips.append({QStringLiteral("Poll interval"),
                  intervalText(p.effectiveBaseMs) + (p.adminOverrideMs ? QStringLiteral(" (override)") : QString())});
    chips.append({QStringLiteral("Last live"), p.lastEdgeAt ? ago(*p.lastEdgeAt, now) : kDash});
    chips.append({QStringLiteral("Go-lives"), QString::number(p.liveObservations)});
    if (p.medianDrift)
        chips.append({QStringLiteral("Vs schedule"), driftLabel(*p.medianDrift) + QStringLiteral(" (n=")
                                                         + QString::number(p.driftSampleCount) + QLatin1Char(')')});
    // Confidence comes from live observations: 6 or more is High, 3 to 5 is Medium, and fewer is
    // Learning.
    const QString confidence = p.liveObservations >= 6   ? QStringLiteral("High")
                               : p.liveObservations >= 3 ? QStringLiteral("Medium")
                                                         : QStringLiteral("Learning");
    chips.append({QStringLiteral("Confidence"), confidence});
    return chips;
}

ReportSection learningPlaceholder(std::int64_t count)
{
    ReportSection s{ReportSection::Kind::placeholder};
    s.text = QStringLiteral("Still learning this channel\u2019s pattern");
    // Example: count 1 gives "1 live seen so far", and 2 gives "2 lives seen so far".
    s.detail =
        count == 0
            ? QStringLiteral("No live streams seen yet. The weekly pattern appears once a few have been observed.")
            : QString::number(count) + QStringLiteral(" live") + (count == 1 ? QString() : QStringLiteral("s"))
                  + QStringLiteral(" seen so far \u2014 the pattern sharpens after a few more.");
    return s;
}

QColor eventColor(const QString &kind, PatternPalette palette)
{
    if (kind == QLatin1String("upload"))
        return QColor::fromRgba(palette.isDark ? 0xFF3B82F6 : 0xFF2563EB);
    if (kind == QLatin1String("scheduled"))
        return QColor::fromRgba(0xFFD97706);
    // Any kind other than upload or scheduled takes the live colour, matching eventLabel and the
    // icon choice in timeline.
    return QColor::fromRgba(palette.isDark ? 0xFFEF4444 : 0xFFDC2626);
}

QString eventLabel(const QString &kind)
{
    if (kind == QLatin1String("scheduled"))
        return QStringLiteral("Scheduled stream");
    if (kind == QLatin1String("upload"))
        return QStringLiteral("Upload");
    return QStringLiteral("Live stream");
}

QList<TimelineRow> timeline(const QList<PatternEvent> &events, PatternPalette palette, const PatternClock &clock,
                            Instant now)
{
    QList<TimelineRow> rows;
    // Only the first kTimelineLength events are shown, in reply order, without sorting by time.
    const qsizetype n = std::min<qsizetype>(events.size(), kTimelineLength);
    rows.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const PatternEvent &e = events[i];
        TimelineRow row;
        // The kind decides the icon name and glyph; unrecognised kinds get the live icon.
        if (e.isScheduled()) {
            row.iconName = QStringLiteral("schedule");
            row.iconGlyph = QChar(0xE8B5);
        } else if (e.isUpload()) {
            row.iconName = QStringLiteral("upload");
            row.iconGlyph = QChar(0xF09B);
            row.iconOutlined = true;
        } else {
            row.iconName = QStringLiteral("sensors");
            row.iconGlyph = QChar(0xE51E);
        }
        row.iconColor = eventColor(e.kind, palette);
        // A title sent by the back end takes precedence over the generic label.
        row.text = e.title ? *e.title : eventLabel(e.kind);
        row.driftLine = driftLine(e, clock);
        row.ago = ago(e.at, now);
        rows.append(std::move(row));
    }
    return rows;
}

ReportContent buildReportContent(const ChannelPattern &pattern, const PatternIndex &index, PatternWindow window,
                                 const PatternClock &clock, PatternPalette palette)
{
    ReportContent c;
    c.window = window;
    // The clock is read once, so now and the UTC offset for the whole build come from the same
    // instant. since is now minus kRecentSpan.
    const Instant now = clock.currentTime();
    const Duration offset = clock.utcOffsetAt(now);
    const Instant since = now - kRecentSpan;

    const std::int64_t recent = index.recentLiveCount(since);
    // The recent view needs window recent30 and at least 3 go-lives at or after since. Otherwise
    // the all-time histograms are used, and fellBack marks that recent data was asked for.
    // Example: 2 recent lives with recent30 gives recentData false and fellBack true.
    c.recentData = window == PatternWindow::recent30 && recent >= 3;
    c.fellBack = window == PatternWindow::recent30 && !c.recentData;

    QList<std::int64_t> live, announced;
    if (c.recentData) {
        // Recent histograms are counted in UTC from the event times on each build and rotated
        // here. The all-time histograms come already rotated from the index cache.
        live = toLocalHistogram(index.recentLiveHistogramUtc(since), offset);
        announced = toLocalHistogram(index.recentScheduledHistogramUtc(since), offset);
        c.goLiveCount = recent;
        c.announcementCount = index.recentScheduledCount(since);
    } else {
        live = index.localLiveHistogram(offset);
        announced = index.localScheduledHistogram(offset);
        c.goLiveCount = pattern.liveObservations;
        c.announcementCount = pattern.scheduledObservations;
    }
    const bool hasSlots = !pattern.slotCadence.isEmpty();

    c.chips = statusStrip(pattern, now);

    auto &s = c.sections;
    // Heatmaps appear only from 3 go-lives in the chosen data; below that, a placeholder with the
    // count replaces every heatmap section. The announcement heatmap also needs 3 announcements of
    // its own.
    if (c.goLiveCount >= 3) {
        s.append(heading(c.recentData ? QStringLiteral("When they go live \u2014 last 30 days")
                                      : QStringLiteral("When they go live \u2014 all time")));
        if (c.fellBack)
            s.append(note(QStringLiteral("Not enough recent data yet \u2014 showing all-time. "
                                         "(Recent activity is collected from now on.)")));
        s.append(heatmap(live, std::nullopt, false));
        s.append(ReportSection{ReportSection::Kind::rampLegend});
        s.append(note(QStringLiteral("Shown in your local time (current offset). Stored as UTC.")));
        if (c.announcementCount >= 3) {
            s.append(heading(QStringLiteral("When they announce (scheduled)")));
            s.append(note(QStringLiteral("When upcoming streams are announced \u2014 often earlier than the "
                                         "actual go-live. Collected from now on.")));
            s.append(heatmap(announced, std::nullopt, false));
        }
        if (hasSlots) {
            s.append(heading(QStringLiteral("Recommended polling")));
            s.append(note(QStringLiteral("How often each hour would be checked. Tight around live windows, "
                                         "relaxed when quiet.")));
            // The polling overlay reuses the live counts and lays the locally rotated slot classes
            // over them.
            s.append(heatmap(live, index.localSlots(offset), true));
            s.append(ReportSection{ReportSection::Kind::overlayLegend});
            if (!pattern.allowQuietHours)
                s.append(note(QStringLiteral("The \u201Casleep\u201D band is a proposal \u2014 quiet-hours polling "
                                             "is off for this channel, so a live is never missed.")));
        }
    } else {
        s.append(learningPlaceholder(c.goLiveCount));
    }
    // The activity timeline is added whenever there are events, even under the learning
    // placeholder.
    if (!pattern.events.isEmpty()) {
        s.append(heading(QStringLiteral("Recent activity")));
        ReportSection t{ReportSection::Kind::timeline};
        t.rows = timeline(pattern.events, palette, clock, now);
        s.append(std::move(t));
    }
    return c;
}

}  // namespace tarvik_yt_patterns
