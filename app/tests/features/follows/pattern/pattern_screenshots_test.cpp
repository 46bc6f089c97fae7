// Screenshots of the channel pattern screen in the theme modes, on a real window (Xvfb), with
// patterns served by the stand-in back end on 127.0.0.1 and fetched through the repository.
// PNG files go to $VANTOREL_SCREENSHOT_DIR (default: screenshots/ in the working directory).
// Each shot is also checked for text that runs past the report's edges or is cut short, for
// heatmaps wider than their place, for empty cells that blend into the page, for status chips and
// a learning placeholder that do not stand out from the page, and for a window control whose
// outline is broken or whose selected fill is uneven.
#include "support/backend_fixture.h"
#include "support/quick_items.h"

#include "features/follows/pattern/channel_pattern_screen.h"
#include "core/api/api_client.h"
#include "core/app_dependencies.h"
#include "features/live/data/live_alert_repository.h"
#include "live_heatmap.h"
#include "pattern_palette.h"
#include "pattern_report.h"
#include "tarvik_theme.h"
#include "ui/ui_theme.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

Q_IMPORT_QML_PLUGIN(Vantorel_Follows_PatternPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_YtPatternsPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)
Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)

Q_DECLARE_METATYPE(TarvikThemeMode)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Times are milliseconds counted back from one shared `now`. A week heatmap has 168 slots, with
// slot = day * 24 + hour. For example, Thursday 20:00 is 4 * 24 + 20 = 116 and Saturday 23:00 is
// 167, the last cell.
constexpr qint64 kMinute = 60'000, kHour = 60 * kMinute, kDay = 24 * kHour;
// Each id is both the channelId posted to the back end in initTestCase and the channelId written
// into the QML of a row, so a row's screen fetches the pattern posted under that id.
const QString kBusy = u"UCdevHarborLights00000001"_s;      // a full report
const QString kRecent = u"UCdevQuietCircuit00000002"_s;    // two recent go-lives only
const QString kLearning = u"UCdevMossyPeakGames000003"_s;  // two go-lives in all

// Builds one history entry, with `at` as an absolute epoch time. The title is left out when null.
// Given a drift, the scheduled start is the actual start minus the drift, so a positive drift
// means a late start. For example, ago 25 min with drift 7 min gives actual now-25min and
// scheduled now-32min.
QJsonObject event(qint64 now, const char *kind, qint64 ago, const char *title,
                  std::optional<qint64> driftMs = std::nullopt)
{
    QJsonObject e;
    e.insert(u"kind"_s, QString::fromLatin1(kind));
    e.insert(u"at"_s, now - ago);
    if (title)
        e.insert(u"title"_s, QString::fromUtf8(title));
    if (driftMs) {
        e.insert(u"driftMs"_s, *driftMs);
        // UTC keeps both ISO strings in the same zone as the epoch value stored in `at`.
        const QDateTime actual = QDateTime::fromMSecsSinceEpoch(now - ago, QTimeZone::utc());
        e.insert(u"actualStartTime"_s, actual.toString(Qt::ISODate));
        e.insert(u"scheduledStartTime"_s, actual.addMSecs(-*driftMs).toString(Qt::ISODate));
    }
    return e;
}

// A channel that streams on Tuesday, Thursday and Saturday evenings (UTC).
QJsonObject busyPattern(qint64 now)
{
    // Walks the 168 slots once, day-major, appending one live count, one scheduled count and one
    // cadence word per slot, so each array ends up exactly 168 long.
    QJsonArray live, scheduled, cadence;
    for (int slot = 0; slot < 168; ++slot) {
        const int day = slot / 24, hour = slot % 24;
        int n = 0;
        if (day == 2 || day == 4)
            n = hour == 19 ? 9 : hour == 20 ? 6 : hour == 18 ? 2 : 0;
        if (day == 6)
            n = hour == 16 ? 4 : hour == 17 ? 7 : hour == 15 ? 1 : 0;
        if (day == 0 && hour == 13)
            n = 1;
        live.append(n);
        // Scheduled counts: 5 at 12:00 on days 2, 4 and 6, and 2 at 13:00 on day 4, which sums to
        // 17, the scheduledObservations below.
        scheduled.append(hour == 12 && (day == 2 || day == 4 || day == 6) ? 5 : hour == 13 && day == 4 ? 2 : 0);
        // Cadence is derived from the live count: 4 or more gives tight (Thursday 19:00 with 9), 1
        // to 3 gives default (Thursday 18:00 with 2), and an empty slot from 03:00 to 10:59 gives
        // asleep, otherwise relaxed. Only the slot for day 1, 09:00 is overridden with unknown.
        const char *c = n >= 4 ? "tight" : n >= 1 ? "default" : (hour >= 3 && hour < 11) ? "asleep" : "relaxed";
        cadence.append(QString::fromLatin1(day == 1 && hour == 9 ? "unknown" : c));
    }
    // The events mix every kind. They include a live event with no title, one with a negative
    // drift (started 12 minutes early), and a title long enough that layoutFaults fails the row
    // unless it is elided or wrapped.
    const QJsonArray events{
        event(now, "live", 25 * kMinute, "Thursday night build stream \u2014 part 3", 7 * kMinute),
        event(now, "scheduled", 7 * kHour, "Thursday night build stream \u2014 part 3"),
        event(now, "upload", 2 * kDay, "Highlights: the week in ten minutes"),
        event(now, "live", 2 * kDay + 3 * kHour, nullptr, -12 * kMinute),
        event(now, "live", 5 * kDay,
              "Saturday Q&A with a very long title that goes on and on and on until it has to be cut short somewhere",
              75 * kMinute),
        event(now, "scheduled", 6 * kDay, nullptr),
        event(now, "live", 9 * kDay, "Tuesday stream", 2 * kMinute),
        event(now, "premiere", 12 * kDay, nullptr),
    };
    QJsonObject o;
    o.insert(u"channelId"_s, kBusy);
    o.insert(u"liveHistogram"_s, live);
    o.insert(u"scheduledHistogram"_s, scheduled);
    o.insert(u"liveObservations"_s, 64);
    o.insert(u"scheduledObservations"_s, 17);
    o.insert(u"driftSummary"_s, QJsonObject{{u"medianDriftMs"_s, 7 * kMinute}, {u"sampleCount"_s, 23}});
    o.insert(u"slotCadence"_s, cadence);
    o.insert(u"liveStatus"_s, u"live"_s);
    o.insert(u"adminOverrideMs"_s, kMinute);
    o.insert(u"effectiveBaseMs"_s, 75 * kMinute);
    o.insert(u"lastEdgeAt"_s, now - 25 * kMinute);
    o.insert(u"allowQuietHours"_s, false);
    o.insert(u"events"_s, events);
    return o;
}

// The same history, of which only two go-lives fall in the last 30 days.
QJsonObject recentPattern(qint64 now)
{
    // Starts from the busy pattern so the histograms and cadence stay identical. Only the id,
    // status, base, override and events change.
    QJsonObject o = busyPattern(now);
    o.insert(u"channelId"_s, kRecent);
    o.insert(u"liveStatus"_s, u"none"_s);
    // QJsonValue() is a JSON null, so the key is still present but carries no override, unlike the
    // busy pattern's one minute.
    o.insert(u"adminOverrideMs"_s, QJsonValue());
    o.insert(u"effectiveBaseMs"_s, 5 * kMinute);
    // Go-lives 3, 20 and 45 days ago. Only the first two fall inside a 30-day window, which is
    // what the pattern-light-fallback row looks at.
    o.insert(u"events"_s, QJsonArray{event(now, "live", 3 * kDay, "Evening stream", -3 * kMinute),
                                     event(now, "live", 20 * kDay, "Evening stream"),
                                     event(now, "live", 45 * kDay, "Evening stream")});
    return o;
}

QJsonObject learningPattern(qint64 now)
{
    // A sparse report: no scheduled data, drift summary, cadence or status. The live histogram has
    // only four entries, so slots 4 to 167 are absent rather than zero. blendingEmptyCells handles
    // this through its counts().size() check.
    QJsonObject o;
    o.insert(u"channelId"_s, kLearning);
    o.insert(u"liveObservations"_s, 2);
    o.insert(u"liveHistogram"_s, QJsonArray{0, 0, 1, 1});
    o.insert(u"effectiveBaseMs"_s, 30 * kMinute);
    o.insert(u"lastEdgeAt"_s, now - 26 * kHour);
    o.insert(u"events"_s, QJsonArray{event(now, "live", 26 * kHour, "First stream on the new channel"),
                                     event(now, "upload", 3 * kDay, nullptr), event(now, "live", 8 * kDay, nullptr)});
    return o;
}

// Depth-first collection of drawn text items. A hidden or fully transparent item prunes its whole
// subtree, since nothing below it is painted. Matching is by class name through inherits, so Text
// subclasses count too.
void visibleTexts(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || item->opacity() == 0)
        return;
    if (item->inherits("QQuickText"))
        out << item;
    for (QQuickItem *child : item->childItems())
        visibleTexts(child, out);
}

// Text of the report that runs past its left or right edge, or is cut without an ellipsis;
// heatmap grids wider than their item.
QStringList layoutFaults(QQuickItem *report)
{
    // Checks only visible, non-empty texts under the report, then each heatmap. Every fault line
    // carries the text, so a failure names what overflowed.
    QStringList faults;
    QList<QQuickItem *> texts;
    visibleTexts(report, texts);
    for (QQuickItem *t : texts) {
        const QString text = t->property("text").toString();
        if (text.isEmpty())
            continue;
        // An unelided text can paint wider than its item, so the span tested is the larger of
        // width and contentWidth. The half-pixel slack below absorbs fractional mapping.
        const qreal used = std::max(t->width(), t->property("contentWidth").toReal());
        const QRectF r = t->mapRectToItem(report, QRectF(0, 0, used, t->height()));
        if (r.left() < -0.5 || r.right() > report->width() + 0.5)
            faults << u"past the edge (%1..%2 of %3): %4"_s.arg(r.left()).arg(r.right()).arg(report->width()).arg(text);
        // An elide value of 0 means no elision. In that case truncated can only mean lines were
        // dropped or cut, so only unelided texts are flagged as cut.
        const bool elides = t->property("elide").toInt() != 0;
        if (!elides && t->property("truncated").toBool())
            faults << u"cut: "_s + text;
        // Taller content is a fault only when clip is on. Without clipping, the overflow stays
        // visible and is judged by the other checks.
        if (t->property("contentHeight").toReal() > t->height() + 0.5 && t->property("clip").toBool())
            faults << u"clipped below: "_s + text;
    }
    for (LiveHeatmap *h : itemsOf<LiveHeatmap>(report)) {
        // Cell 167 is the bottom-right cell of the week, so its right edge is the grid's full
        // width. A value past the item's width means the grid is drawn wider than its place.
        const QRectF last = h->cellRect(167);
        if (last.right() > h->width() + 0.5)
            faults << u"heatmap grid %1 wide in %2"_s.arg(last.right()).arg(h->width());
    }
    return faults;
}

// Non-overlay heatmaps whose first empty cell in view shows no pixel that stands out from the page.
QStringList blendingEmptyCells(const QImage &image, QQuickItem *view, QQuickItem *report, const QColor &page)
{
    QStringList faults;
    // The view's scene rectangle is clamped to the image, so every pixel read below stays inside
    // the grab.
    const QRect inView = view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).toRect() & image.rect();
    for (LiveHeatmap *h : itemsOf<LiveHeatmap>(report)) {
        if (h->overlay())
            continue;
        for (int slot = 0; slot < 168; ++slot) {
            // A slot counts as empty when its count is zero or when the histogram is too short to
            // hold it.
            if (slot < h->counts().size() && h->counts()[slot] > 0)
                continue;
            const QRect cell = h->mapRectToScene(h->cellRect(slot)).toAlignedRect();
            // Only a cell lying wholly inside the visible part of the view is sampled. Cells
            // scrolled out or cut by the view edge are passed over in favour of the next empty
            // one.
            if (!inView.contains(cell))
                continue;
            bool seen = false;
            // One pixel distinguishable from the page is enough, for example a border, and it
            // stops the scan early.
            for (int y = cell.top(); y <= cell.bottom() && !seen; ++y)
                for (int x = cell.left(); x <= cell.right() && !seen; ++x)
                    seen = PatternPalette::distinguishable(image.pixelColor(x, y), page);
            if (!seen)
                faults << u"empty cell %1 blends into the page %2"_s.arg(slot).arg(page.name());
            // Only the first qualifying empty cell of each heatmap is judged. A heatmap with no
            // empty cell in view adds no fault.
            break;
        }
    }
    return faults;
}

// Status chips and the learning placeholder in view whose fill (measured beside the left edge,
// halfway down, where the box holds no text) differs from the page by less than a just noticeable
// colour difference.
QStringList boxesBlendingIntoPage(const QImage &image, QQuickItem *view, QQuickItem *report, const QColor &page,
                                  int *measured)
{
    QStringList faults;
    const QRect inView = view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).toRect() & image.rect();
    // Walks every item under the report and keeps visible ones named statusChip or
    // learningPlaceholder that lie wholly in view.
    for (QQuickItem *box : itemsOf<QQuickItem>(report)) {
        const QString name = box->objectName();
        if ((name != "statusChip"_L1 && name != "learningPlaceholder"_L1) || !box->isVisible())
            continue;
        const QRect r = box->mapRectToScene(QRectF(0, 0, box->width(), box->height())).toAlignedRect();
        if (!inView.contains(r))
            continue;
        // Four pixels in from the left edge at the vertical centre, a spot that avoids the text
        // inside the box.
        const QColor fill = image.pixelColor(r.left() + 4, r.center().y());
        const qreal difference = colorDifference(fill, page);
        // The caller must pass a valid counter. It is raised for each box actually sampled, so the
        // caller can tell that no chip was in view apart from every chip passing.
        ++*measured;
        if (difference < kJustNoticeableDifference)
            faults << u"%1 %2 on the page %3: colour difference %4 (at least %5)"_s.arg(name, fill.name(), page.name())
                          .arg(difference, 0, 'f', 2)
                          .arg(kJustNoticeableDifference);
    }
    return faults;
}

// The window control: its outline runs unbroken along the top edge, over the selected segment
// too, and the selected segment's fill is even from its rounded end to the divider.
QStringList segmentFaults(const QImage &image, QQuickItem *screen)
{
    // If several items carry the same segment name, the last one found in item order is used.
    QQuickItem *first = nullptr, *second = nullptr;
    for (QQuickItem *item : itemsOf<QQuickItem>(screen)) {
        if (item->objectName() == "segment0"_L1)
            first = item;
        else if (item->objectName() == "segment1"_L1)
            second = item;
    }
    // A missing control, or a hidden first segment, yields a fault, so the row fails rather than
    // passing unchecked.
    if (!first || !second || !first->isVisible())
        return {u"no window control"_s};
    const QRect a = first->mapRectToScene(QRectF(0, 0, first->width(), first->height())).toRect();
    const QRect b = second->mapRectToScene(QRectF(0, 0, second->width(), second->height())).toRect();
    // When either segment lies partly outside the grab, no check is made and no fault is reported.
    if (!image.rect().contains(a) || !image.rect().contains(b))
        return {};
    QStringList faults;
    // The radius skips the rounded ends, where the edge curves away from the top row. fillRow, 5
    // px below the top, samples the inside. For example, a 32 px tall control gives radius 16, so
    // the scan runs from a.left+16 to b.right-16.
    const int radius = a.height() / 2, fillRow = a.top() + 5;
    // At each column, the top-edge pixel must differ from the interior pixel below it. The divider
    // column at the first segment's right edge is skipped, since its colour is not the outline.
    for (int x = a.left() + radius; x < b.right() - radius; ++x)
        if (x != a.right() /* the divider */
            && !PatternPalette::distinguishable(image.pixelColor(x, a.top()), image.pixelColor(x, fillRow)))
            faults << u"no outline at x %1"_s.arg(x);
    // The fill just past the rounded end is the reference. Every pixel up to two before the
    // divider must match it exactly, so any gradient or seam shows up as a fault.
    const QColor fill = image.pixelColor(a.left() + radius, fillRow);
    for (int x = a.left() + radius; x < a.right() - 1; ++x)
        if (image.pixelColor(x, fillRow) != fill)
            faults << u"selected fill changes at x %1: %2 after %3"_s.arg(x).arg(image.pixelColor(x, fillRow).name(),
                                                                                 fill.name());
    return faults;
}

}  // namespace

// Rows share one back end, one output directory and one dependency set. All three are built in
// initTestCase and released in cleanupTestCase.
class PatternScreenshotsTest : public QObject {
    Q_OBJECT

    QDir m_out;
    std::unique_ptr<BackendStack> m_stack;
    std::unique_ptr<AppDependencies> m_dependencies;

private slots:
    void initTestCase()
    {
        // Without the variable, the directory is relative to the working directory. mkpath(".")
        // creates it if needed and must succeed before any shot is saved.
        m_out = QDir(qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR", u"screenshots"_s));
        QVERIFY(m_out.mkpath(u"."_s));
        m_stack = std::make_unique<BackendStack>(3s);
        QVERIFY(m_stack->start());
        // The dependencies wrap only the stack's repository, with the other three arguments null.
        // They hold a pointer into m_stack, which is why cleanup resets them first.
        m_dependencies = std::make_unique<AppDependencies>(m_stack->repository.get(), nullptr, nullptr, nullptr);

        // One `now` for all three patterns keeps their relative times consistent with each other.
        // They are relative to when initTestCase ran, not to each shot.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Each pattern is posted under its own channelId, and the control reply must report ok
        // before any row runs.
        for (const QJsonObject &p : {busyPattern(now), recentPattern(now), learningPattern(now)}) {
            const QJsonObject reply =
                m_stack->control->call("POST", u"/_control/pattern"_s,
                                       QJsonObject{{u"channelId"_s, p.value(u"channelId"_s)}, {u"pattern"_s, p}});
            QVERIFY(reply.value(u"ok"_s).toBool());
        }
    }

    void cleanupTestCase()
    {
        // Dependencies go before the stack because they point at the stack's repository.
        m_dependencies.reset();
        m_stack.reset();
    }

    void shot_data()
    {
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<TarvikThemeMode>("mode");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("last30Days");
        QTest::addColumn<QString>("scroll");  // "top" or "end"
        // Slots follow the day * 24 + hour numbering used by the pattern builders.
        QTest::addColumn<int>("hoverSlot");   // a cell of the last heatmap to rest on, -1 for none

        const int thursday20 = 4 * 24 + 20, saturday23 = 6 * 24 + 23;
        // The four theme modes are shown at the top with a tooltip open. Then come
        // scrolled-to-end, 30-day, fallback and learning rows, and two narrow widths (420 and 360)
        // for wrapping.
        QTest::newRow("pattern-dark") << kBusy << TarvikThemeMode::dark << 1000 << false << u"top"_s << thursday20;
        QTest::newRow("pattern-light") << kBusy << TarvikThemeMode::light << 1000 << false << u"top"_s << thursday20;
        QTest::newRow("pattern-classic") << kBusy << TarvikThemeMode::classic << 1000 << false << u"top"_s
                                         << thursday20;
        QTest::newRow("pattern-highContrast")
            << kBusy << TarvikThemeMode::highContrast << 1000 << false << u"top"_s << thursday20;
        QTest::newRow("pattern-dark-bottom") << kBusy << TarvikThemeMode::dark << 1000 << false << u"end"_s << -1;
        QTest::newRow("pattern-light-bottom") << kBusy << TarvikThemeMode::light << 1000 << false << u"end"_s << -1;
        QTest::newRow("pattern-dark-30-days") << kBusy << TarvikThemeMode::dark << 1000 << true << u"top"_s << -1;
        QTest::newRow("pattern-light-fallback") << kRecent << TarvikThemeMode::light << 1000 << true << u"top"_s << -1;
        QTest::newRow("pattern-dark-learning") << kLearning << TarvikThemeMode::dark << 1000 << false << u"top"_s << -1;
        QTest::newRow("pattern-light-learning")
            << kLearning << TarvikThemeMode::light << 1000 << false << u"top"_s << -1;
        QTest::newRow("pattern-classic-learning")
            << kLearning << TarvikThemeMode::classic << 1000 << false << u"top"_s << -1;
        QTest::newRow("pattern-highContrast-learning")
            << kLearning << TarvikThemeMode::highContrast << 1000 << false << u"top"_s << -1;
        QTest::newRow("pattern-light-narrow")
            << kBusy << TarvikThemeMode::light << 420 << false << u"top"_s << saturday23;
        QTest::newRow("pattern-dark-narrow-bottom") << kBusy << TarvikThemeMode::dark << 360 << false << u"end"_s << -1;
    }

    void shot()
    {
        QFETCH(QString, channelId);
        QFETCH(TarvikThemeMode, mode);
        QFETCH(int, width);
        QFETCH(bool, last30Days);
        QFETCH(QString, scroll);
        QFETCH(int, hoverSlot);
        // Height is fixed, and the grab is later compared against width by this height.
        const int height = 1000;

        // A fresh engine per row keeps the theme binding and created components from carrying over
        // between rows.
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        m_dependencies->installOn(&engine);
        // The theme object reaches QML as the context property shotTheme. The Binding in the QML
        // copies it into Theme.current.
        engine.rootContext()->setContextProperty(u"shotTheme"_s, TarvikThemes::forMode(mode));
        QQmlComponent component(&engine);
        // The channel id is pasted into a QML string literal, and width and height into the
        // window's size.
        component.setData(QStringLiteral(R"(
            import QtQuick
            import Vantorel.Ui
            import Vantorel.Follows.Pattern
            Window {
                width: %1; height: %2; visible: true
                property alias screen: screen
                Binding { target: Theme; property: "current"; value: shotTheme }
                ChannelPatternScreen { id: screen; anchors.fill: parent; channelId: "%3"; channelName: "Night Owls Studio" }
            })")
                              .arg(width)
                              .arg(height)
                              .arg(channelId)
                              .toUtf8(),
                          QUrl());
        // Declared after the engine and component, root is destroyed first at the end of the row,
        // while its engine still exists.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *screen = root->property("screen").value<QQuickItem *>();
        // The screen exposes its state object through state_. Waiting for body to become "report"
        // means the pattern was fetched and the report is shown.
        auto *state = screen->property("state_").value<ChannelPatternScreenState *>();
        QTRY_COMPARE(state->body(), u"report"_s);
        // Rows flagged last30Days call pickWindow(1) on the report before anything is measured.
        if (last30Days)
            state->report()->pickWindow(1);

        auto *view = screen->findChild<QQuickItem *>(u"reportView"_s);
        QVERIFY(view);
        QTest::qWait(200);  // layout settles
        // The end position is clamped at 0, so content shorter than the view stays at the top.
        if (scroll == "end"_L1)
            view->setProperty("contentY", std::max(0.0, view->property("contentHeight").toReal() - view->height()));

        // The pointer rests on the app bar's title unless a cell is to show its tooltip.
        QTest::mouseMove(window, QPoint(width / 2, 30));
        if (hoverSlot >= 0) {
            // The last heatmap under the screen is the one hovered, so hoverSlot indexes that
            // map's cells.
            const QList<LiveHeatmap *> maps = itemsOf<LiveHeatmap>(screen);
            QVERIFY(!maps.isEmpty());
            LiveHeatmap *map = maps.last();
            // Under load the layout may still move: keep resting on the cell (nudging the pointer by a
            // pixel so that every move is a hover event) until its tooltip shows.
            int nudge = 0;
            const auto hoverCell = [&] {
                // XOR toggles nudge between 1 and 0, so consecutive moves alternate between two
                // adjacent pixels and never repeat the same point.
                const QPoint at = map->mapToScene(map->cellRect(hoverSlot).center()).toPoint() + QPoint(nudge ^= 1, 0);
                QTest::mouseMove(window, at);
                return map->property("toolTipVisible").toBool();
            };
            // The lambda is re-evaluated until the tooltip shows, for up to 15 seconds, re-aiming
            // at the cell each time in case the layout moved.
            QTRY_VERIFY_WITH_TIMEOUT(hoverCell(), 15000);
            QTest::qWait(700);  // the tooltip's fade-in
        } else {
            QTest::qWait(200);
        }

        // The column is the child of the view's content item that carries a PatternReport. If
        // several match, the last one wins.
        QQuickItem *column = nullptr;
        for (QQuickItem *child : view->property("contentItem").value<QQuickItem *>()->childItems())
            if (child->property("report").value<PatternReport *>())
                column = child;
        QVERIFY(column);
        // Layout is checked on the items before the grab, so a layout fault fails the row without
        // saving a picture.
        const QStringList faults = layoutFaults(column);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        const QImage image = window->grabWindow();
        QCOMPARE(image.size(), QSize(width, height));
        // Something was drawn: more than the page colour.
        const QRgb page = image.pixel(width - 2, height - 2);
        int other = 0;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                other += image.pixel(x, y) != page;
        QVERIFY(other > 200);
        // The contrast checks use the theme's declared page colour, not the sampled pixel.
        const QColor pageColour = TarvikThemes::forMode(mode)->data().pageBackground;
        int boxes = 0;
        // All three look checks run and their faults are collected. They are reported only after
        // the image is saved.
        const QStringList looks = blendingEmptyCells(image, view, column, pageColour) + segmentFaults(image, screen)
                                  + boxesBlendingIntoPage(image, view, column, pageColour, &boxes);
        // At the top of the report, at least one chip or placeholder must have been measured. Rows
        // scrolled to the end skip this check.
        if (scroll == "top"_L1)
            QVERIFY(boxes > 0);  // the chips are in view
        // The file is named after the row, for example pattern-dark.png. It is saved before the
        // look faults are asserted, so failing shots are still kept.
        const QString file = m_out.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".png"_s);
        QVERIFY(image.save(file));
        qInfo().noquote() << file;
        QVERIFY2(looks.isEmpty(), qPrintable(looks.join(u'\n')));
    }
};

// QTEST_MAIN supplies main and runs the slots in order. The moc include is needed because this
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(PatternScreenshotsTest)
#include "pattern_screenshots_test.moc"
