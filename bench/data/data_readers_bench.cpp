// Reading replies (decode + reader) against the bare QJsonDocument parse of the same bytes.
// After the Google Benchmark runs, a summary gives each reader's time as a multiple of the bare
// parse (limit 3x) and exits non-zero when one is over.

#include "core/api/api_client.h"
#include "features/live/data/live_alert_repository.h"

#include "build_settings/build_settings.h"
#include "common/channels_reply.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// 10000 channels with avatar addresses, and the first video of the first 2000 channels marked as
// watched.
QByteArray channelsReply()
{
    return QJsonDocument(bench::channelsReply(10000, 2000, true)).toJson(QJsonDocument::Compact);
}

// 1000 live events spread over 50 channels (i % 50), with createdAt rising by 1 for each event.
QByteArray alertsReply()
{
    QJsonArray events;
    for (int i = 0; i < 1000; ++i)
        events.append(QJsonObject{{u"id"_s, u"a-%1"_s.arg(i)},
                                  {u"channelId"_s, u"UCbench%1"_s.arg(i % 50)},
                                  {u"kind"_s, u"live"_s},
                                  {u"createdAt"_s, 1900000000000LL + i},
                                  {u"channelName"_s, u"Channel %1"_s.arg(i % 50)},
                                  {u"channelThumbnailUrl"_s, u"https://images.example.invalid/x.png"_s},
                                  {u"videoId"_s, u"v%1"_s.arg(i)},
                                  {u"title"_s, u"Stream %1"_s.arg(i)},
                                  {u"scheduledStartTime"_s, QJsonValue()},
                                  {u"actualStartTime"_s, u"2030-05-01T18:00:00Z"_s},
                                  {u"test"_s, false}});
    return QJsonDocument(QJsonObject{{u"events"_s, events}, {u"cursor"_s, 1900000000999LL}})
        .toJson(QJsonDocument::Compact);
}

// Two 168-entry histograms share one array, and every fifth cadence slot is "tight". The 100000
// events are each 60000 ms earlier than the one before, every third one is an upload, and every
// seventh carries a drift.
QByteArray patternReply()
{
    QJsonArray live, cadence, events;
    for (int i = 0; i < 168; ++i) {
        live.append(i % 7);
        cadence.append(i % 5 == 0 ? u"tight"_s : u"relaxed"_s);
    }
    for (int i = 0; i < 100000; ++i)
        events.append(QJsonObject{{u"kind"_s, i % 3 == 0 ? u"upload"_s : u"live"_s},
                                  {u"videoId"_s, u"v%1"_s.arg(i)},
                                  {u"title"_s, u"Event %1"_s.arg(i)},
                                  {u"at"_s, 1900000000000LL - qint64(i) * 60000},
                                  {u"actualStartTime"_s, u"2030-05-01T18:00:00Z"_s},
                                  {u"scheduledStartTime"_s, QJsonValue()},
                                  {u"driftMs"_s, i % 7 == 0 ? QJsonValue(120000) : QJsonValue()}});
    return QJsonDocument(QJsonObject{{u"liveHistogram"_s, live},
                                     {u"scheduledHistogram"_s, live},
                                     {u"slotCadence"_s, cadence},
                                     {u"liveObservations"_s, 5000},
                                     {u"events"_s, events}})
        .toJson(QJsonDocument::Compact);
}

// Wraps the bytes as a 200 JSON reply, so decodeBody takes the same path it would for a server
// reply.
HttpResponse jsonResponse(const QByteArray &body)
{
    HttpResponse r;
    r.statusCode = 200;
    r.contentType = "application/json";
    r.body = body;
    return r;
}

// `name` labels both registered benchmarks and the summary line. `read` passes its result to
// DoNotOptimize, so the reader's work is not dropped.
struct Case {
    const char *name;
    QByteArray body;
    std::function<void(const QJsonValue &)> read;
};

// The function-local static is built once and lives until exit. The `&c` pointers handed to
// RegisterBenchmark therefore stay valid while the benchmarks run.
const QList<Case> &cases()
{
    static const QList<Case> all = {
        {"channels_10k", channelsReply(),
         [](const QJsonValue &v) { benchmark::DoNotOptimize(LiveAlertRepository::readChannels(v)); }},
        {"alerts_1k", alertsReply(),
         [](const QJsonValue &v) { benchmark::DoNotOptimize(LiveAlertRepository::readAlerts(v, 0)); }},
        {"pattern_100k_events", patternReply(),
         [](const QJsonValue &v) { benchmark::DoNotOptimize(LiveAlertRepository::readPattern(v)); }},
    };
    return all;
}

void bareParse(benchmark::State &state, const Case *c)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(c->body));
    // Reporting bytes per iteration makes Google Benchmark print throughput as well as time.
    state.SetBytesProcessed(state.iterations() * c->body.size());
}

void decodeAndRead(benchmark::State &state, const Case *c)
{
    // The response is built outside the timed loop, so each iteration times only decode plus read.
    const HttpResponse response = jsonResponse(c->body);
    for (auto _ : state)
        c->read(ApiClient::decodeBody(response));
    state.SetBytesProcessed(state.iterations() * c->body.size());
}

// Best of `runs` for one call, in milliseconds.
double bestOf(int runs, const std::function<void()> &f)
{
    // Starts above any real time so the first call replaces it; with `runs` at 0 this value is
    // returned unchanged.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    // Build settings are installed before any reader runs.
    BuildSettings::setInstance(QJsonObject{{u"youtubeWatchUrl"_s, u"https://www.youtube.com"_s},
                                           {u"productWatchUrl"_s, u"https://vantorel.example"_s}});
    for (const Case &c : cases()) {
        // Each case gets two benchmarks, e.g. "bare_parse/channels_10k" and
        // "decode_and_read/channels_10k".
        benchmark::RegisterBenchmark((std::string("bare_parse/") + c.name).c_str(), bareParse, &c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("decode_and_read/") + c.name).c_str(), decodeAndRead, &c)
            ->Unit(benchmark::kMillisecond);
    }
    // Initialize consumes Google Benchmark's own flags, such as filters. The summary loop below
    // still covers every case whatever was filtered.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool within = true;
    std::printf("\nreader time as a multiple of the bare parse (limit 3x):\n");
    for (const Case &c : cases()) {
        const HttpResponse response = jsonResponse(c.body);
        // Both timings take the minimum of 15 calls. For example, 20 ms parse and 50 ms read give
        // 2.5x, which is ok; 70 ms read gives 3.5x, which is OVER.
        const double parse = bestOf(15, [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(c.body)); });
        const double read = bestOf(15, [&] { c.read(ApiClient::decodeBody(response)); });
        const double ratio = read / parse;
        // Once any case exceeds 3x, `within` stays false and the program exits with 1.
        within = within && ratio <= 3.0;
        std::printf("  %-22s %8.2f ms parse  %8.2f ms decode+read  %5.2fx  %s\n", c.name, parse, read, ratio,
                    ratio <= 3.0 ? "ok" : "OVER");
    }
    return within ? 0 : 1;
}
