// Screenshots of the channel pattern screen with sample data, dark and light:
//   xvfb-run -a -s "-screen 0 1600x1000x24" pattern_screen_shots <out-dir>
// Writes pattern-dark.png, pattern-light.png, pattern-dark-narrow.png, pattern-light-bottom.png.

#include "channel_pattern_screen.h"
#include "live_heatmap.h"
#include "tarvik_theme.h"
#include "ui_theme.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

Q_IMPORT_QML_PLUGIN(Vantorel_Follows_PatternPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_YtPatternsPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)

namespace {

// A channel that streams on Tuesday, Thursday and Saturday evenings (UTC).
QJsonObject samplePattern()
{
    // All event times below are measured back from this one instant, so every run shows recent
    // events.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QJsonArray live, scheduled, cadence;
    for (int slot = 0; slot < 168; ++slot) {
        // The 168 slots are laid out as day*24+hour. For example, slot 115 is day 4 at hour 19,
        // which gives n = 9.
        const int day = slot / 24, hour = slot % 24;
        int n = 0;
        if (day == 2 || day == 4)
            n = hour == 19 ? 9 : hour == 20 ? 6 : hour == 18 ? 2 : 0;
        if (day == 6)
            n = hour == 16 ? 4 : hour == 17 ? 7 : hour == 15 ? 1 : 0;
        if (day == 0 && hour == 13)
            n = 1;
        live.append(n);
        // Scheduled counts are 5 at hour 12 on days 2, 4 and 6, plus 2 at hour 13 on day 4, and 0
        // everywhere else.
        scheduled.append(hour == 12 && (day == 2 || day == 4 || day == 6) ? 5 : hour == 13 && day == 4 ? 2 : 0);
        // Cadence follows the live count: 4 or more is tight and 1 to 3 is default. An empty slot
        // between hours 3 and 10 is asleep, and any other empty slot is relaxed. Slot 33 (day 1,
        // hour 9) is forced to unknown.
        const char *c = n >= 4 ? "tight" : n >= 1 ? "default" : (hour >= 3 && hour < 11) ? "asleep" : "relaxed";
        cadence.append(QString::fromLatin1(day == 1 && hour == 9 ? "unknown" : c));
    }
    QJsonArray events;
    // Each event sits `ago` milliseconds before now. A null title leaves out the title field, and
    // only events given a drift get the drift and both start times.
    auto event = [&](const char *kind, qint64 ago, const char *title, std::optional<qint64> driftMs = std::nullopt) {
        QJsonObject e;
        e.insert(QStringLiteral("kind"), QString::fromLatin1(kind));
        e.insert(QStringLiteral("at"), double(now - ago));
        if (title)
            e.insert(QStringLiteral("title"), QString::fromUtf8(title));
        if (driftMs) {
            e.insert(QStringLiteral("driftMs"), double(*driftMs));
            const QDateTime actual = QDateTime::fromMSecsSinceEpoch(now - ago, Qt::UTC);
            e.insert(QStringLiteral("actualStartTime"), actual.toString(Qt::ISODate));
            // The scheduled start is the actual start minus the drift. With a 7-minute drift it
            // falls 7 minutes earlier, and the -12 minute drift below places it 12 minutes after.
            e.insert(QStringLiteral("scheduledStartTime"), actual.addMSecs(-*driftMs).toString(Qt::ISODate));
        }
        events.append(e);
    };
    // These are milliseconds per minute, hour and day, so 25 * m is 1,500,000 ms.
    const qint64 m = 60000, h = 60 * m, d = 24 * h;
    event("live", 25 * m, "Thursday night build stream — part 3", 7 * m);
    event("scheduled", 7 * h, "Thursday night build stream — part 3");
    event("upload", 2 * d, "Highlights: the week in ten minutes");
    event("live", 2 * d + 3 * h, nullptr, -12 * m);
    event("live", 5 * d, "Saturday Q&A with a very long title that goes on and on until it has to be cut short", 75 * m);
    event("scheduled", 6 * d, nullptr);
    event("live", 9 * d, "Tuesday stream", 2 * m);
    event("premiere", 12 * d, nullptr);
    QJsonObject o;
    o.insert(QStringLiteral("channelId"), QStringLiteral("UCsample"));
    o.insert(QStringLiteral("liveHistogram"), live);
    o.insert(QStringLiteral("scheduledHistogram"), scheduled);
    o.insert(QStringLiteral("liveObservations"), 64);
    o.insert(QStringLiteral("scheduledObservations"), 17);
    o.insert(QStringLiteral("driftSummary"), QJsonObject{{QStringLiteral("medianDriftMs"), 420000}, {QStringLiteral("sampleCount"), 23}});
    o.insert(QStringLiteral("slotCadence"), cadence);
    o.insert(QStringLiteral("liveStatus"), QStringLiteral("live"));
    o.insert(QStringLiteral("adminOverrideMs"), 60000);
    o.insert(QStringLiteral("effectiveBaseMs"), 4500000);
    o.insert(QStringLiteral("lastEdgeAt"), double(now - 25 * m));
    o.insert(QStringLiteral("allowQuietHours"), false);
    o.insert(QStringLiteral("events"), events);
    return o;
}

QCoro::Task<ChannelPattern> fakeFetch(QString)
{
    // The delay makes the screen pass through its loading state before the report appears.
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    co_return ChannelPattern::fromJson(samplePattern());
}

// The search is depth-first with each item before its children, and the item itself is included
// when it has type T.
template<typename T>
QList<T *> itemsOf(QQuickItem *item)
{
    QList<T *> out;
    if (auto *t = qobject_cast<T *>(item))
        out << t;
    for (QQuickItem *child : item->childItems())
        out << itemsOf<T>(child);
    return out;
}

// Runs a nested event loop for the given time, so timers, the fake fetch and rendering can
// progress before the next step.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Without an argument, the images go to the current directory. mkpath creates any missing
    // folders.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    ChannelPatternScreenState::setDefaultPatternSource(fakeFetch);

    struct Shot { const char *name; bool dark; int width; int height; bool scrollToEnd; bool hover; };
    const Shot shots[] = {
        {"pattern-dark", true, 1000, 1000, false, true},
        {"pattern-light", false, 1000, 1000, false, true},
        {"pattern-dark-bottom", true, 1000, 1000, true, false},
        {"pattern-light-narrow", false, 420, 1000, false, false},
    };
    for (const Shot &shot : shots) {
        // Each shot gets a fresh engine and window, so no theme or scroll state carries over to
        // the next one.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.rootContext()->setContextProperty(QStringLiteral("shotTheme"),
                                                 shot.dark ? TarvikThemes::dark() : TarvikThemes::light());
        QQmlComponent component(&engine);
        // The %1 and %2 placeholders are filled with the shot's width and height. The Binding
        // makes the chosen context theme current.
        component.setData(QStringLiteral(R"(
            import QtQuick
            import Vantorel.Ui
            import Vantorel.Follows.Pattern
            Window {
                width: %1; height: %2; visible: true
                property alias screen: screen
                Binding { target: Theme; property: "current"; value: shotTheme }
                ChannelPatternScreen { id: screen; anchors.fill: parent; channelId: "UCsample"; channelName: "Night Owls Studio" }
            })").arg(shot.width).arg(shot.height).toUtf8(), QUrl());
        // The root is declared after the engine and component, so it is destroyed before them at
        // the end of each pass.
        std::unique_ptr<QObject> root(component.create());
        if (!root) {
            // Component errors are printed and the program exits with status 1.
            qWarning().noquote() << component.errorString();
            return 1;
        }
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        // 600 ms is well beyond the fake fetch's 50 ms, so the report has been loaded before
        // anything is measured or grabbed.
        settle(600);
        auto *screen = root->property("screen").value<QQuickItem *>();
        if (shot.scrollToEnd) {
            auto *view = screen->findChild<QQuickItem *>(QStringLiteral("reportView"));
            // Setting contentY to contentHeight minus the view's height scrolls to the bottom. For
            // example, 2400 − 1000 gives 1400.
            view->setProperty("contentY", view->property("contentHeight").toReal() - view->height());
            settle(200);
        }
        if (shot.hover) {
            // When the screen holds several heatmaps, the last one found in this order receives
            // the hover.
            const auto heatmaps = itemsOf<LiveHeatmap>(screen);
            if (!heatmaps.isEmpty()) {
                LiveHeatmap *h = heatmaps.last();
                // The centre of cell 116 (4*24+19+1) is mapped into scene coordinates so the event
                // lands on that cell.
                const QPointF p = h->mapToScene(h->cellRect(4 * 24 + 19 + 1).center());
                // A move with no buttons pressed acts as a hover. sendEvent delivers it
                // synchronously, and the wait below lets the hover display update.
                QMouseEvent move(QEvent::MouseMove, p, p, window->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &move);
                settle(500);
            }
        }
        const QString file = out + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png");
        // A failed save exits with status 2. Images from the earlier shots stay written.
        if (!window->grabWindow().save(file))
            return 2;
        qInfo().noquote() << file;
    }
    // Status 0 means every shot was written. Each file's path was printed as it was saved.
    return 0;
}
