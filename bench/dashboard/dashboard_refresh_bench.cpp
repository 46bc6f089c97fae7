// A refresh of the live dashboard with 500 channels on screen, in CPU time of this process (every
// thread but the one serving the reply), from the refresh to the end of the frames it causes:
// once with a reply equal to the one shown, once with one channel changed in it. Its floor, from
// the same run: the bare QJsonDocument parse of the same bytes.
//
//   dashboard_refresh_bench [--runs N] [--channels N]      (needs a display, e.g. under xvfb-run)
//
// Prints one line per run and the medians; exits non-zero when an unchanged reply costs over 5 ms
// or a changed channel reports any row but its own.
#include "support/alert_road.h"
#include "common/bench_support.h"
#include "common/screen_profile.h"

#include "async/background.h"
#include "build_settings/build_settings.h"
#include "core/app_dependencies.h"
#include "features/follows/data/follow_controller.h"
#include "live_dashboard_screen.h"
#include "settings/settings_store.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

// These lines register the statically linked QML modules, so the dashboard's QML, loaded from qrc
// below, can resolve its imports.
Q_IMPORT_QML_PLUGIN(Vantorel_LivePlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)

using namespace Qt::StringLiterals;

namespace {

// The reply of bench/perf_signed_in.py: every channel switched on, one in ten live.
QJsonObject channelsReply(int count, int changed = -1)
{
    // Unlike bench::channelsReply, every channel is switched on, live channels also carry a live
    // title, and IDs are padded to 18 digits. Only the channel at index `changed` gets a different
    // name. With the default -1 no index matches, so two calls with the same count give identical
    // bytes. For example, count 500 and changed 250 differ only in "Channel 250 (renamed)".
    QJsonArray channels;
    for (int i = 0; i < count; ++i) {
        const bool live = i % 10 == 0;
        QJsonArray videos;
        for (int v = 0; v < 3; ++v)
            videos.append(QJsonObject{{u"videoId"_s, u"vid%1_%2"_s.arg(i).arg(v)},
                                      {u"title"_s, u"Episode %1"_s.arg(v)},
                                      {u"publishedAt"_s, u"2030-05-01T18:00:00Z"_s},
                                      {u"liveState"_s, u"none"_s}});
        channels.append(
            QJsonObject{{u"channelId"_s, u"UCperf%1"_s.arg(i, 18, 10, QLatin1Char('0'))},
                        {u"enabled"_s, true},
                        {u"newVideoEnabled"_s, i % 3 == 0},
                        {u"liveStatus"_s, live ? u"live"_s : u"none"_s},
                        {u"name"_s, i == changed ? u"Channel %1 (renamed)"_s.arg(i) : u"Channel %1"_s.arg(i)},
                        {u"handle"_s, u"@channel%1"_s.arg(i)},
                        {u"thumbnailUrl"_s, QString()},
                        {u"liveVideoId"_s, live ? QJsonValue(u"live%1"_s.arg(i)) : QJsonValue()},
                        {u"liveTitle"_s, live ? QJsonValue(u"Stream %1"_s.arg(i)) : QJsonValue()},
                        {u"scheduledStartTime"_s, QJsonValue()},
                        {u"recentVideos"_s, videos}});
    }
    // The watched list stays empty, so the two replies can differ only by the renamed channel.
    return QJsonObject{{u"channels"_s, channels}, {u"watchedVideoIds"_s, QJsonArray()}};
}

// Answers every request on 127.0.0.1 with the current body, on a thread of its own.
class ReplyServer : public QObject {
public:
    // This is called on the main thread while the server thread copies `m_body` in the readyRead
    // handler, so both sides take `m_mutex`.
    void setBody(const QByteArray &body)
    {
        QMutexLocker lock(&m_mutex);
        m_body = body;
    }
    // The lambda runs on the server thread through BlockingQueuedConnection, so the caller waits
    // until `listen` has finished and the reference to `port` stays valid. Port 0 lets the system
    // pick a free port. If listening fails, 0 is returned, and main treats that as a failed start.
    quint16 start()
    {
        m_thread.start();
        moveToThread(&m_thread);
        quint16 port = 0;
        QMetaObject::invokeMethod(
            this,
            [this, &port] {
                // The server thread's ID is kept so that cpuMsExcept can leave the time spent
                // serving out of the measurement.
                m_tid = pid_t(syscall(SYS_gettid));
                // Created inside the lambda and parented to this object, so the server and its
                // sockets belong to the server thread.
                m_server = new QTcpServer(this);
                connect(m_server, &QTcpServer::newConnection, this, &ReplyServer::accept);
                if (m_server->listen(QHostAddress::LocalHost, 0))
                    port = m_server->serverPort();
            },
            Qt::BlockingQueuedConnection);
        return port;
    }
    // The QTcpServer is deleted on its own thread before that thread is quit and joined, because
    // the server belongs to that thread.
    void stop()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                delete m_server;
                m_server = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    pid_t tid() const { return m_tid; }

private:
    void accept()
    {
        // Takes every connection already queued, not just one, since a single newConnection signal
        // can stand for several.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // A buffer for each socket collects partial requests across readyRead calls; the
            // disconnected handler frees it.
            auto *pending = new QByteArray;
            connect(socket, &QTcpSocket::disconnected, socket, [socket, pending] {
                delete pending;
                socket->deleteLater();
            });
            // The handler replies once for each complete header block ending in a blank line, so
            // pipelined requests each get an answer. Only the bytes up to each blank line are
            // consumed.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                pending->append(socket->readAll());
                qsizetype end;
                while ((end = pending->indexOf("\r\n\r\n")) >= 0) {
                    pending->remove(0, end + 4);
                    QByteArray body;
                    {
                        // The body is copied under the lock and written after the lock is
                        // released, so a slow write never holds up setBody.
                        QMutexLocker lock(&m_mutex);
                        body = m_body;
                    }
                    // Content-Length lets the client find the end of the reply without the
                    // connection being closed.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                }
            });
        }
    }

    QThread m_thread;
    QMutex m_mutex;
    QByteArray m_body;
    QTcpServer *m_server = nullptr;
    // Atomic because it is written on the server thread and read by main on another thread.
    std::atomic<pid_t> m_tid{0};
};

// CPU time of every thread of this process but `skip`, in ms.
double cpuMsExcept(pid_t skip)
{
    // Adds up the first field of each thread's schedstat, its on-CPU time in nanoseconds. If
    // /proc/self/task cannot be opened it returns 0, and every difference taken from it is then 0.
    double total = 0;
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return 0;
    while (dirent *entry = readdir(dir)) {
        // Entries "." and ".." parse to 0 and are skipped by the `tid <= 0` check.
        const int tid = atoi(entry->d_name);
        if (tid <= 0 || tid == skip)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", tid);
        if (FILE *f = std::fopen(path, "r")) {
            unsigned long long ns = 0;
            if (std::fscanf(f, "%llu", &ns) == 1)
                total += double(ns) / 1e6;
            std::fclose(f);
        }
    }
    closedir(dir);
    return total;
}

// Only the calling thread's CPU time, so the bare parse floor counts no other thread's work.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Ends `loop` once the refresh has completed (parameters, not lambda captures: they live as long
// as the coroutine).
QCoro::Task<> refreshThenQuit(FollowController &follows, QEventLoop &loop)
{
    // Quitting through a zero-delay timer makes the quit run inside `loop.exec()`. Calling quit
    // directly before exec has started, if refresh completes at once, would leave the loop
    // running.
    co_await follows.refresh();
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
}

// Lets the frames a change caused be drawn, sleeping in the event loop meanwhile.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char *argv[])
{
    // Defaults are 15 runs and 500 channels. readRunsAndChannels raises runs below 1 to 1 and
    // channels below 10 to 10. An unknown argument exits with 2.
    const std::optional<bench::RunsAndChannels> options =
        bench::readRunsAndChannels(argc, argv, {15, 500}, "dashboard_refresh_bench");
    if (!options)
        return 2;
    const int runs = options->runs, count = options->channels;
    QGuiApplication app(argc, argv);
    // The profile is created before anything uses the settings store or the build settings it
    // installs.
    const bench::ScreenProfile profile;

    AlertRoad road(u"dashboard-bench"_s);
    ReplyServer server;
    const quint16 port = server.start();
    // Both must be ready; a port of 0 means the reply server could not listen.
    if (!road.isReady() || port == 0) {
        std::fprintf(stderr, "dashboard_refresh_bench: the private bus or the reply server did not start\n");
        return 1;
    }
    // Compact JSON of both replies is built once. `changed` renames the middle channel, e.g.
    // channel 250 of 500.
    const QByteArray same = QJsonDocument(channelsReply(count)).toJson(QJsonDocument::Compact);
    const QByteArray changed = QJsonDocument(channelsReply(count, count / 2)).toJson(QJsonDocument::Compact);
    // The screen's first load is served `same`, so each run below starts from that state.
    server.setBody(same);

    ApiClient::Options apiOptions;
    apiOptions.baseUrl = QUrl(u"http://127.0.0.1:%1"_s.arg(port));
    apiOptions.identity = &road.identity.identity();
    ApiClient api(apiOptions);
    LiveAlertRepository repository(api);
    FollowController follows(*road.notifications, repository);
    AppDependencies dependencies(&repository, &follows, nullptr, nullptr);

    QQuickView view;
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    dependencies.installOn(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 720);
    view.setSource(QUrl(u"qrc:/qt/qml/Vantorel/Live/LiveDashboardScreen.qml"_s));
    // A null root object means the QML failed to load; its errors are printed before exiting.
    if (!view.rootObject()) {
        for (const QQmlError &e : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    auto *state = view.rootObject()->property("screenState").value<LiveDashboardScreenState *>();
    if (!state) {
        std::fprintf(stderr, "dashboard_refresh_bench: the dashboard has no state\n");
        return 1;
    }
    view.show();
    DashboardListModel *items = state->items();
    // Waits up to 60 s for the screen's first load to fill the model with every channel.
    bench::waitUntil([&] { return items->count() >= count; }, 60000);
    if (items->count() < count) {
        std::fprintf(stderr, "dashboard_refresh_bench: the dashboard did not show %d channels\n", count);
        return 1;
    }
    // Lets the first frames finish so they are not counted in the first measurement.
    settle(500);

    int reportedRows = 0;
    // Adds the size of every reported range, summed over all emissions. A single emission for rows
    // 250..250 adds 1.
    QObject::connect(
        items, &QAbstractItemModel::dataChanged, items,
        [&](const QModelIndex &from, const QModelIndex &to) { reportedRows += to.row() - from.row() + 1; });
    // The CPU difference covers the refresh plus 200 ms of settling, so the frames it causes are
    // counted. It also includes background activity over that time, which idleCpu measures
    // separately.
    const auto refreshCpu = [&](const QByteArray &body) {
        server.setBody(body);
        const double before = cpuMsExcept(server.tid());
        QEventLoop loop;
        runDetached(refreshThenQuit(follows, loop));
        loop.exec();
        settle(200);
        return cpuMsExcept(server.tid()) - before;
    };
    // The same 200 ms settle with no refresh, used as the baseline that is subtracted from both
    // refresh measurements.
    const auto idleCpu = [&] {
        const double before = cpuMsExcept(server.tid());
        settle(200);
        return cpuMsExcept(server.tid()) - before;
    };

    std::vector<double> unchangedMs, changedMs, idleMs, parseMs;
    std::vector<int> changedRows, unchangedRows;
    std::printf("dashboard_refresh_bench: %d channels, %d runs (reply %.0f KiB)\n", count, runs,
                double(same.size()) / 1024.0);
    // Run -1 is a warm-up; its numbers are dropped at the `continue` below.
    for (int run = -1; run < runs; ++run) {
        // The reply with one channel changed, then the same one again (unchanged), then back.
        reportedRows = 0;
        const double changedCpu = refreshCpu(changed);
        const int changedReported = reportedRows;
        reportedRows = 0;
        // The second `changed` reply equals what is already shown, so it should report no rows.
        const double unchangedCpu = refreshCpu(changed);
        const int unchangedReported = reportedRows;
        // Restores `same` so the next run's first refresh again differs by one channel; this
        // refresh is not measured.
        refreshCpu(same);
        const double idle = idleCpu();
        const double p0 = threadCpuMs();
        const QJsonDocument parsed = QJsonDocument::fromJson(same);
        const double parse = threadCpuMs() - p0;
        // A parse that fails ends the benchmark with 1 before anything is printed for that run.
        if (!parsed.isObject())
            return 1;
        if (run < 0)
            continue;
        // The idle baseline is subtracted, e.g. a 3.1 ms refresh with 0.4 ms idle records 2.7 ms.
        unchangedMs.push_back(unchangedCpu - idle);
        changedMs.push_back(changedCpu - idle);
        idleMs.push_back(idle);
        parseMs.push_back(parse);
        changedRows.push_back(changedReported);
        unchangedRows.push_back(unchangedReported);
        std::printf("  run %2d  unchanged %6.2f ms  one changed %6.2f ms (%d row reported)  idle %5.2f ms  bare parse "
                    "%6.2f ms\n",
                    run + 1, unchangedCpu - idle, changedCpu - idle, changedReported, idle, parse);
    }
    server.stop();
    const double unchanged = bench::median(unchangedMs), one = bench::median(changedMs), parse = bench::median(parseMs);
    // Holds only when every measured changed refresh reported exactly one row and every unchanged
    // one reported none.
    const bool rowsRight = std::all_of(changedRows.begin(), changedRows.end(), [](int n) { return n == 1; })
                           && std::all_of(unchangedRows.begin(), unchangedRows.end(), [](int n) { return n == 0; });
    std::printf("\nmedians: unchanged reply %.2f ms CPU, one channel changed %.2f ms CPU, bare parse %.2f ms; "
                "rows reported: %s\n",
                unchanged, one, parse, rowsRight ? "the changed one only" : "OTHER ROWS TOO");
    // Only the unchanged median and the row counts decide the exit code; the changed and parse
    // medians are just printed.
    return unchanged <= 5.0 && rowsRight ? 0 : 1;
}
