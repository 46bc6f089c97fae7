// One alert poll of 1,000 events with every thumbnail already cached, against the bare costs it
// is made of: the HTTP round trip of the same reply, and 1,000 Notify calls on the bus.
//   build/bench/alerts/alert_poll_bench
#include "support/alert_road.h"
#include "support/clocks/test_clock.h"

#include "build_settings/build_settings.h"
#include "core/notifications/notification_image.h"
#include "features/live/data/alert_sync_service.h"
#include "settings/settings_store.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>

struct AlertSyncServiceTestAccess {
    // Runs one poll on demand, passing any arguments through unchanged.
    static auto pollOnce(AlertSyncService &object, auto &&...args)
    {
        return object.pollOnce(std::forward<decltype(args)>(args)...);
    }
};

namespace {
// Every reply carries this many events, and each poll iteration expects exactly this many
// notifications.
constexpr int kEvents = 1000;

// Built once and shared by all three benchmarks.
struct Bench {
    QTemporaryDir home;
    std::unique_ptr<AlertRoad> road;
    TestClock clock;  // "now" of the alert texts
    std::unique_ptr<AlertSyncService> sync;
    // Starts with an empty name and is replaced by the constructor's bench-raw connection.
    QDBusConnection rawClient{QString()};

    Bench()
    {
        // Points the cache under the temporary home, so seeded thumbnails never touch the user's
        // cache.
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        SettingsStore::setInstancePath(home.filePath(QStringLiteral("settings.json")));
        BuildSettings::setInstance({{"youtubeImageUrl", "https://images.invalid"},
                                    {"toastAppUserModelId", "Tarvik.Vantorel"},
                                    {"toastActivatorGuid", "12345678-9abc-def0-1234-56789abcdef0"}});
        road = std::make_unique<AlertRoad>(QStringLiteral("bench"));
        if (!road->isReady())
            qFatal("the bench fixture did not start");
        // Used only by the bare Notify benchmark, apart from the service's own path.
        rawClient = road->bus.connect(QStringLiteral("bench-raw"));
        // A real JPEG: a cached file that is not a valid image is fetched again.
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(0xFF336699);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG"))
            qFatal("cannot encode the cached thumbnail");
        QJsonArray events;
        // Channels cycle through 50 ids; kind is "upcoming" when i is divisible by 3, giving 334
        // upcoming and 666 live.
        for (int i = 0; i < kEvents; ++i) {
            const QString video = QStringLiteral("benchVid%1").arg(i);
            // One cached JPEG per video id, so no poll downloads a thumbnail.
            QFile thumb(NotificationImage::cachePathFor(video));
            if (!thumb.open(QIODevice::WriteOnly) || thumb.write(jpeg) != jpeg.size())
                qFatal("cannot seed the thumbnail cache");
            events.append(QJsonObject{{"channelId", QStringLiteral("UCbench%1").arg(i % 50)},
                                      {"kind", i % 3 ? "live" : "upcoming"},
                                      {"createdAt", 1000 + i},
                                      {"channelName", QStringLiteral("Bench %1").arg(i % 50)},
                                      {"videoId", video},
                                      {"title", QStringLiteral("Stream %1").arg(i)},
                                      {"actualStartTime", "2030-05-01T11:48:00Z"},
                                      {"scheduledStartTime", "2030-05-01T13:30:00Z"}});
        }
        // The same reply to every poll.
        road->backend->addFault({{"method", "GET"},
                                 {"path", "/alerts"},
                                 {"count", 0},
                                 {"json", QJsonObject{{"events", events}, {"cursor", 1000 + kEvents}}}});
        AlertSyncService::Options options;
        // A fixed "now" of 12:00 UTC, between the 11:48 start and the 13:30 schedule, makes every
        // poll format the same texts.
        clock.set(QDateTime::fromString(QStringLiteral("2030-05-01T12:00:00Z"), Qt::ISODate));
        options.clock = &clock;
        sync = std::make_unique<AlertSyncService>(*road->repository, *road->notifications, road->testBuilds, options);
        // The notifier must be ready before the first poll.
        awaitTask(road->notifier->init());
    }
};

Bench &bench()
{
    // Built on first use, which is after main has created QCoreApplication.
    static Bench b;
    return b;
}

void BM_PollOf1000CachedAlerts(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        // Clears the server's record, so the count below covers this poll only.
        b.road->server->notifications.clear();
        awaitTask(AlertSyncServiceTestAccess::pollOnce(*b.sync));
        // A short count marks the benchmark as an error instead of reporting a misleading time.
        if (b.road->server->notifications.size() != kEvents)
            state.SkipWithError("not every alert was shown");
    }
    // For example, 50 iterations report 50000 items, giving a per-alert rate.
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_HttpReplyOf1000Alerts(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        // Cursor 0 still gets the same fixed reply; DoNotOptimize keeps the result from being
        // discarded.
        const AlertsPage page = awaitTask(b.road->repository->alerts(0));
        benchmark::DoNotOptimize(page.events.size());
    }
}

// Each call is awaited before the next, so the 1000 round trips run one after another.
QCoro::Task<> notifyMany(QDBusConnection bus, int count)
{
    for (int i = 0; i < count; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        // Arguments follow the freedesktop Notify order: app name, replaces id 0, icon, summary,
        // body, action key/label pairs, hints, expire timeout.
        call << QStringLiteral("Vantorel") << uint(0) << QString() << QStringLiteral("Bench is LIVE")
             << QStringLiteral("Live since 13:48")
             << QStringList{QStringLiteral("default"), QString(), QStringLiteral("dismiss"), QStringLiteral("Dismiss")}
             << QVariantMap() << 0;
        const QDBusMessage reply = co_await bus.asyncCall(call);
        // Any error reply throws, which ends the awaited task with a failure.
        if (reply.type() != QDBusMessage::ReplyMessage)
            throw std::runtime_error("Notify failed");
    }
}

void BM_Bare1000NotifyCalls(benchmark::State &state)
{
    Bench &b = bench();
    for (auto _ : state) {
        // Clears the list so the server's record does not grow across iterations.
        b.road->server->notifications.clear();
        awaitTask(notifyMany(b.rawClient, kEvents));
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
}  // namespace

// Real time is used because the work waits on the back end and the bus rather than on this
// thread's CPU.
BENCHMARK(BM_PollOf1000CachedAlerts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HttpReplyOf1000Alerts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Bare1000NotifyCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char **argv)
{
    // Must exist before any benchmark builds the shared fixture.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The service is released before the road because it was built from the road's repository and
    // notifications.
    bench().sync.reset();
    bench().road.reset();
    benchmark::Shutdown();
    return 0;
}
