// Rebuild of the whole report's data for a pattern of 100,000 events (clock, offset, 30-day
// counts and histograms, rotation, sections, texts), beside the one-pass reference: a plain loop
// over the same events that counts and bins them. Also: indexing a loaded pattern once,
// rotating a histogram, painting a heatmap.

#include "histogram_localise.h"
#include "live_heatmap.h"
#include "pattern_report_content.h"

#include "support/clocks/pattern_test_clock.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace tarvik_yt_patterns;

namespace {

// Reference instant in milliseconds; the fixed clock and every event time derive from it.
constexpr std::int64_t kNow = 1710936000000;
constexpr std::int64_t kHour = 3600000, kDay = 24 * kHour;

// Built on first call through a static local, so every benchmark shares one pattern and none times
// its construction; seed 42 gives the same events on every run.
const ChannelPattern &bigPattern()
{
    static const ChannelPattern pattern = [] {
        ChannelPattern p;
        QRandomGenerator rng(42);
        // "live" is listed twice, so rng.bounded(4) draws it half the time and "scheduled" and
        // "upload" a quarter each.
        const char *kinds[] = {"live", "live", "scheduled", "upload"};
        p.events.reserve(100000);
        for (int i = 0; i < 100000; ++i) {  // newest first over 60 days, as a reply lists them
            PatternEvent e;
            e.kind = QString::fromLatin1(kinds[rng.bounded(4)]);
            // The multiplication happens before the division in 64-bit arithmetic, so the events
            // step back 5,184,000,000 / 100,000 = 51,840 ms each; i = 50,000 lands 30 days before
            // kNow.
            e.at = Instant(Duration(kNow - std::int64_t(i) * 60 * kDay / 100000));
            // Only every seventh event (i = 0, 7, 14, …) gets a drift, below 600,000 ms; the
            // others keep the default.
            if (i % 7 == 0)
                e.drift = Duration(rng.bounded(600000));
            p.events.append(std::move(e));
        }
        // 168 slots, one per hour of a 7-day week.
        p.liveHistogram.resize(168);
        p.scheduledHistogram.resize(168);
        for (int i = 0; i < 168; ++i) {
            p.liveHistogram[i] = rng.bounded(40);
            p.scheduledHistogram[i] = rng.bounded(20);
        }
        p.slotCadence = QList<SlotClass>(168, SlotClass::relaxed);
        p.liveObservations = 50000;
        p.scheduledObservations = 25000;
        return p;
    }();
    return pattern;
}

// A fixed instant and zone keep the rebuilt report independent of the wall clock and the machine's
// own zone.
PatternClock clock()
{
    return fixedPatternClock(Instant(Duration(kNow)), QTimeZone(QByteArrayLiteral("Asia/Kolkata")));
}

void BM_ReportRebuild(benchmark::State &state)
{
    const ChannelPattern &p = bigPattern();
    // The index is built outside the timed loop, so only buildReportContent is measured;
    // BM_IndexPattern times the indexing on its own.
    const PatternIndex index(p);
    const PatternClock c = clock();
    // Arg 1 selects the 30-day window and Arg 0 selects all time.
    const PatternWindow window = state.range(0) ? PatternWindow::recent30 : PatternWindow::allTime;
    for (auto _ : state) {
        ReportContent content = buildReportContent(p, index, window, c, PatternPalette(true));
        benchmark::DoNotOptimize(content);
    }
    state.SetLabel(window == PatternWindow::recent30 ? "last 30 days, 100k events" : "all time, 100k events");
}
BENCHMARK(BM_ReportRebuild)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The reference: one plain loop over the events that counts and bins the recent ones by kind.
void BM_OnePassReference(benchmark::State &state)
{
    const ChannelPattern &p = bigPattern();
    const Instant since = Instant(Duration(kNow)) - kRecentSpan;
    const QLatin1String live("live"), scheduled("scheduled");
    for (auto _ : state) {
        // Cleared on every iteration so each pass counts from zero; utcSlotOf must return 0–167 to
        // index these arrays.
        std::int64_t liveSlots[168] = {}, scheduledSlots[168] = {};
        std::int64_t liveCount = 0, scheduledCount = 0;
        for (const PatternEvent &e : p.events) {
            // Events are newest first, but continue rather than break makes the loop visit all
            // 100,000.
            if (e.at < since)
                continue;
            // Comparing with a QLatin1String builds no QString per event; "upload" events match
            // neither branch and go uncounted.
            if (e.kind == live) {
                ++liveSlots[utcSlotOf(e.at)];
                ++liveCount;
            } else if (e.kind == scheduled) {
                ++scheduledSlots[utcSlotOf(e.at)];
                ++scheduledCount;
            }
        }
        benchmark::DoNotOptimize(liveSlots);
        benchmark::DoNotOptimize(scheduledSlots);
        benchmark::DoNotOptimize(liveCount + scheduledCount);
    }
    state.SetLabel("plain loop, 100k events");
}
BENCHMARK(BM_OnePassReference)->Unit(benchmark::kMicrosecond);

// The four 30-day functions called as they stand, each one pass.
void BM_PlainFunctions(benchmark::State &state)
{
    const ChannelPattern &p = bigPattern();
    const Instant since = Instant(Duration(kNow)) - kRecentSpan;
    for (auto _ : state) {
        // Each function walks the events on its own, so this is four passes against the
        // reference's one.
        benchmark::DoNotOptimize(recentLiveCount(p.events, since));
        benchmark::DoNotOptimize(recentScheduledCount(p.events, since));
        benchmark::DoNotOptimize(recentLiveHistogramUtc(p.events, since));
        benchmark::DoNotOptimize(recentScheduledHistogramUtc(p.events, since));
    }
    state.SetLabel("4 functions, 100k events");
}
BENCHMARK(BM_PlainFunctions)->Unit(benchmark::kMicrosecond);

void BM_IndexPattern(benchmark::State &state)
{
    const ChannelPattern &p = bigPattern();
    for (auto _ : state) {
        // Rebuilt on every iteration, so the time is that of indexing the whole pattern once.
        PatternIndex index(p);
        benchmark::DoNotOptimize(index);
    }
    state.SetLabel("once per loaded pattern");
}
BENCHMARK(BM_IndexPattern)->Unit(benchmark::kMicrosecond);

void BM_ToLocalHistogram(benchmark::State &state)
{
    const ChannelPattern &p = bigPattern();
    for (auto _ : state)
        benchmark::DoNotOptimize(toLocalHistogram(p.liveHistogram, std::chrono::minutes(330)));
}
BENCHMARK(BM_ToLocalHistogram);

void BM_HeatmapPaint(benchmark::State &state)
{
    LiveHeatmap heatmap;
    heatmap.setWidth(606);
    heatmap.setHeight(heatmap.implicitHeight());
    heatmap.setDark(true);
    heatmap.setCounts(bigPattern().liveHistogram);
    QList<SlotClass> slotClasses(168, SlotClass::relaxed);
    // Marks slots 0, 5, …, 165 asleep: 34 cells, the count the overlay label names.
    for (int i = 0; i < 168; i += 5)
        slotClasses[i] = SlotClass::asleep;
    heatmap.setSlotClasses(slotClasses);
    heatmap.setOverlay(state.range(0) != 0);
    // Allocated once; the fill inside the loop clears it so every paint starts from a transparent
    // image.
    QImage image(606, int(heatmap.implicitHeight()), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        // The painter is scoped to the iteration, so it ends, and its painting is finished, within
        // the timed loop.
        QPainter painter(&image);
        heatmap.paint(&painter);
    }
    state.SetLabel(state.range(0) ? "overlay, 34 hatched cells" : "ramp");
}
BENCHMARK(BM_HeatmapPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is constructed, so the GUI objects need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
