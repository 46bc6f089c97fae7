// A "/channels" reply of 10,000 channels, from the request to the channels screen's list on
// screen (the first presented frame whose list has every row), against its floors measured in
// the same run: the bare QJsonDocument parse of the same bytes, and the plain HTTP fetch of the
// same reply from the same stand-in back end. "Reply to screen" is the whole time less the plain
// fetch, so the back end's own work and the transfer are not counted.
//
//   channels_screen_bench [--runs N] [--channels N]      (needs a display, e.g. under xvfb-run)
//
// Prints one line per run and a summary; exits non-zero when reply-to-screen is over 3x the parse.
#include "support/alert_road.h"
#include "common/bench_support.h"
#include "common/channels_reply.h"
#include "common/screen_profile.h"

#include "async/background.h"
#include "build_settings/build_settings.h"
#include "core/app_dependencies.h"
#include "features/follows/data/follow_controller.h"
#include "follows_screen.h"
#include "settings/settings_store.h"
#include "support/await.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Vantorel_FollowsPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_LivePlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)

using namespace Qt::StringLiterals;

namespace {

// No avatar addresses: the measure is the list, not image downloads.
QJsonObject channelsReply(int count) { return bench::channelsReply(count, count / 5, false); }

// Whether the view shows the list with `rows` rows (checked while the GUI thread waits for the
// synchronisation, so the frame swapped next is the one that shows it).
bool showsList(const QQuickView &view, int rows)
{
    for (const QQuickItem *item : view.findChildren<QQuickItem *>(u"channelList"_s)) {
        if (item->isVisible() && item->property("count").toInt() >= rows)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char *argv[])
{
    const std::optional<bench::RunsAndChannels> options =
        bench::readRunsAndChannels(argc, argv, {7, 10000}, "channels_screen_bench");
    if (!options)
        return 2;
    const int runs = options->runs, count = options->channels;
    QGuiApplication app(argc, argv);
    const bench::ScreenProfile profile;

    AlertRoad road(u"channels-bench"_s);
    if (!road.isReady()) {
        std::fprintf(stderr, "channels_screen_bench: the stand-in back end or the private bus did not start\n");
        return 1;
    }
    const QJsonObject reply = channelsReply(count);
    const QByteArray replyBytes = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    // The same reply to every "/channels" request.
    road.backend->addFault({{"method", "GET"}, {"path", "/channels"}, {"count", 0}, {"json", reply}});

    FollowController follows(*road.notifications, *road.repository);
    AppDependencies dependencies(road.repository.get(), &follows, nullptr, nullptr);

    // Where the time goes: the list stored (connected before the screen, so before its rebuild),
    // the screen's rebuild done (connected after it), the frame with the list synchronised.
    QElapsedTimer clock;
    clock.start();
    std::atomic_int state{2};
    qint64 storedNs = 0, rebuiltNs = 0;
    std::atomic<qint64> syncNs{0};
    QObject::connect(&follows, &FollowController::channelsChanged, &follows, [&] {
        if (state.load() == 0)
            storedNs = clock.nsecsElapsed();
    });

    QQuickView view;
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    dependencies.installOn(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 720);
    view.setSource(QUrl(u"qrc:/qt/qml/Vantorel/Follows/FollowsScreen.qml"_s));
    if (!view.rootObject()) {
        for (const QQmlError &e : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    view.show();
    QObject::connect(&follows, &FollowController::channelsChanged, &follows, [&] {
        if (state.load() == 0)
            rebuiltNs = clock.nsecsElapsed();
    });

    // state 0: waiting, 1: the list is in the frame being synchronised, 2: that frame was presented.
    std::atomic<qint64> presentedNs{0};
    QObject::connect(
        &view, &QQuickWindow::beforeSynchronizing, &view,
        [&] {
            if (state.load() == 0 && showsList(view, count)) {
                syncNs.store(clock.nsecsElapsed());
                state.store(1);
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            int shown = 1;
            if (state.compare_exchange_strong(shown, 2))
                presentedNs.store(clock.nsecsElapsed());
        },
        Qt::DirectConnection);

    using bench::median;
    using bench::waitUntil;

    QNetworkAccessManager plain;
    const QUrl channelsUrl(road.backend->baseUrl() + u"/channels"_s);
    std::vector<double> toScreen, fetch, parse, read, stored, rebuilt, synced;
    std::printf("channels_screen_bench: %d channels, %d runs (reply %.1f MiB)\n", count, runs,
                double(replyBytes.size()) / (1024.0 * 1024.0));
    for (int run = -1; run < runs; ++run) {
        // Empty screen first.
        follows.clear();
        if (!waitUntil([&] { return !showsList(view, 1); }, 10000)) {
            std::fprintf(stderr, "channels_screen_bench: the list did not empty\n");
            return 1;
        }
        QElapsedTimer settle;
        settle.start();
        waitUntil([&] { return settle.elapsed() >= 100; }, 1000);
        // The list the screen's Loader let go of is deleted later, which processEvents() alone
        // never does here (no event loop runs); the application's loop would have deleted it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Request to list on screen.
        state.store(0);
        const qint64 started = clock.nsecsElapsed();
        runDetached(follows.load());
        if (!waitUntil([&] { return state.load() == 2; }, 60000)) {
            std::fprintf(stderr, "channels_screen_bench: the list was not shown within 60 s\n");
            return 1;
        }
        const double screenMs = double(presentedNs.load() - started) / 1e6;

        // The plain fetch of the same reply.
        QNetworkRequest request(channelsUrl);
        request.setRawHeader("Authorization", "Bearer " + road.identity.token.toUtf8());
        QElapsedTimer f;
        f.start();
        std::unique_ptr<QNetworkReply> r(plain.get(request));
        if (!waitUntil([&] { return r->isFinished(); }, 60000) || r->readAll().size() < replyBytes.size() / 2) {
            std::fprintf(stderr, "channels_screen_bench: the plain fetch failed: %s\n", qPrintable(r->errorString()));
            return 1;
        }
        const double fetchMs = double(f.nsecsElapsed()) / 1e6;

        // The bare parse.
        QElapsedTimer p;
        p.start();
        const QJsonDocument parsed = QJsonDocument::fromJson(replyBytes);
        const double parseMs = double(p.nsecsElapsed()) / 1e6;
        if (!parsed.isObject())
            return 1;
        // The reading of the parsed reply into channels.
        QElapsedTimer rd;
        rd.start();
        const ChannelsPage page = LiveAlertRepository::readChannels(parsed.object());
        const double readMs = double(rd.nsecsElapsed()) / 1e6;
        if (page.channels.size() != count)
            return 1;
        const auto since = [&](qint64 ns) { return double(ns - started) / 1e6; };

        if (run >= 0) {
            toScreen.push_back(screenMs);
            fetch.push_back(fetchMs);
            parse.push_back(parseMs);
            read.push_back(readMs);
            stored.push_back(since(storedNs));
            rebuilt.push_back(since(rebuiltNs));
            synced.push_back(since(syncNs.load()));
            std::printf("  run %d  request to screen %8.1f ms  plain fetch %8.1f ms  bare parse %7.1f ms\n", run + 1,
                        screenMs, fetchMs, parseMs);
        }
    }
    const double screenMs = median(toScreen), fetchMs = median(fetch), parseMs = median(parse);
    const double replyToScreen = std::max(0.0, screenMs - fetchMs);
    std::printf("\nmedians: request to screen %.1f ms, plain fetch %.1f ms, bare parse %.1f ms\n", screenMs, fetchMs,
                parseMs);
    std::printf("reply to screen %.1f ms = %.2fx the bare parse (limit 3x)\n", replyToScreen, replyToScreen / parseMs);
    std::printf("breakdown (medians from the request): list stored %.1f ms, screen rebuilt %.1f ms, frame synchronised "
                "%.1f ms, presented %.1f ms; reading the parsed reply alone %.1f ms\n",
                median(stored), median(rebuilt), median(synced), screenMs, median(read));
    return replyToScreen / parseMs <= 3.0 ? 0 : 1;
}
