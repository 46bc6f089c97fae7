/*
 * Tests the heatmap, seven day rows of 24 hourly cells. It checks how counts map onto the
 * palette's six ramp steps, the palette's colours and labels, cell sizes for a given width, each
 * cell's colour and hatching with and without the polling-class overlay, tooltip texts, hit
 * testing and the painted image. One test loads the view through QML in a real window to check
 * that the tooltip follows the pointer after a delay.
 */
#include "live_heatmap.h"
#include "pattern_palette.h"
#include "support/quick_items.h"

#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// Registers the statically linked QML module so that the QML source in hoverShowsToolTip can
// import Tarvik.YtPatterns.
Q_IMPORT_QML_PLUGIN(Tarvik_YtPatternsPlugin)

namespace {

QList<std::int64_t> countsWith(std::initializer_list<std::pair<int, std::int64_t>> entries)
{
    QList<std::int64_t> c(168, 0);
    for (auto [slot, n] : entries)
        c[slot] = n;
    return c;
}

// Days run Sunday first, so slotOf(2, 19) is 67, Tuesday 19:00, as the tooltip rows confirm.
int slotOf(int day, int hour) { return day * 24 + hour; }

}  // namespace

class LiveHeatmapTest : public QObject {
    Q_OBJECT
private slots:
    void rampSteps_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<int>("step");  // -1: none
        // Steps run from 0 to 5, and a count of zero or less gets none. A count at or above max,
        // or a max of 0, takes the top step. 1 of 11 is small enough to fall to step 0, while 1 of
        // 10 is step 1.
        QTest::newRow("1/10") << 1LL << 10LL << 1;
        QTest::newRow("3/10") << 3LL << 10LL << 2;
        QTest::newRow("2/4") << 2LL << 4LL << 3;
        QTest::newRow("1/4") << 1LL << 4LL << 1;
        QTest::newRow("1/11 gives step 0") << 1LL << 11LL << 0;
        QTest::newRow("1/7") << 1LL << 7LL << 1;
        QTest::newRow("7/7") << 7LL << 7LL << 5;
        QTest::newRow("max 0") << 5LL << 0LL << 5;
        QTest::newRow("above max") << 9LL << 3LL << 5;
        QTest::newRow("0") << 0LL << 10LL << -1;
        QTest::newRow("negative") << -2LL << 10LL << -1;
        // Both values at the largest qint64 must still give the top step, so the step arithmetic
        // is checked at the very edge of the range.
        QTest::newRow("huge") << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max() << 5;
    }
    void rampSteps()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, max);
        QFETCH(int, step);
        QCOMPARE(PatternPalette::rampStep(count, max).value_or(-1), step);
        // rampColor must agree with rampStep in both themes: no colour exactly when there is no
        // step, and otherwise ramp(step).
        for (bool dark : {false, true}) {
            const PatternPalette p(dark);
            const auto color = p.rampColor(count, max);
            QCOMPARE(color.has_value(), step >= 0);
            if (color)
                QCOMPARE(*color, p.ramp(step));
        }
    }

    void paletteColours()
    {
        const PatternPalette dark(true), light(false);
        // These are the exact ARGB values each theme must return: six ramp steps and the empty
        // cell, then for each slot class its dark colour, light colour and label. Tight and
        // relaxed share one colour across both themes.
        const QList<QRgb> rampDark = {0xFF123A5E, 0xFF0E5A86, 0xFF0E79AB, 0xFF22A3D4, 0xFF4FC3F0, 0xFF8FDCFF};
        const QList<QRgb> rampLight = {0xFFC5E4F5, 0xFF8FCCEC, 0xFF56AEDC, 0xFF2E90C6, 0xFF1E6FA0, 0xFF124F76};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(dark.rampColors()[i].rgba(), rampDark[i]);
            QCOMPARE(light.rampColors()[i].rgba(), rampLight[i]);
        }
        QCOMPARE(dark.emptyColor().rgba(), 0xFF1A222Bu);
        QCOMPARE(light.emptyColor().rgba(), 0xFFF1F4F8u);
        const QList<std::tuple<SlotClass, QRgb, QRgb, QString>> slotClasses = {
            {SlotClass::tight, 0xFFF59E0B, 0xFFF59E0B, QStringLiteral("Tight \u00B7 ~1 min")},
            {SlotClass::defaultRate, 0xFF60A5FA, 0xFF3B82F6, QStringLiteral("Default \u00B7 ~5 min")},
            {SlotClass::relaxed, 0xFF34D399, 0xFF34D399, QStringLiteral("Relaxed \u00B7 ~30 min")},
            {SlotClass::asleep, 0xFF5B6470, 0xFF9AA4B2, QStringLiteral("Asleep \u00B7 don\u2019t poll")},
            {SlotClass::unknown, 0xFF3A424C, 0xFFD5DBE2, QStringLiteral("Learning\u2026")},
        };
        for (const auto &[slot, d, l, label] : slotClasses) {
            QCOMPARE(dark.slotColor(slot).rgba(), d);
            QCOMPARE(light.slotColor(slot).rgba(), l);
            QCOMPARE(slotClassLabel(slot), label);
        }
    }

    void sizes()
    {
        // The expected values fit a 30-px day-label column plus 24 columns of cell and gap, with
        // the cell capped at 22 and floored at 6: 30 + 24 × (22 + 2) = 606, 30 + 24 × (22 + 1) =
        // 582, and 30 + 24 × 10 = 270 with no gap.
        QCOMPARE(LiveHeatmap::cellSizeFor(606), 22.0);
        QCOMPARE(LiveHeatmap::cellSizeFor(558), 22.0);
        QCOMPARE(LiveHeatmap::cellSizeFor(2000), 22.0);
        QCOMPARE(LiveHeatmap::cellSizeFor(270), 10.0);
        QCOMPARE(LiveHeatmap::cellSizeFor(174), 6.0);
        QCOMPARE(LiveHeatmap::cellSizeFor(50), 6.0);
        QCOMPARE(LiveHeatmap::gapFor(606), 2.0);
        QCOMPARE(LiveHeatmap::gapFor(582), 1.0);
        QCOMPARE(LiveHeatmap::gapFor(270), 0.0);
        QCOMPARE(LiveHeatmap::hh(0), QStringLiteral("00:00"));
        QCOMPARE(LiveHeatmap::hh(7), QStringLiteral("07:00"));
        QCOMPARE(LiveHeatmap::hh(23), QStringLiteral("23:00"));
    }

    void cells()
    {
        LiveHeatmap h;
        h.setDark(true);
        const PatternPalette dark(true), light(false);
        // All zero: every cell empty.
        h.setCounts(QList<std::int64_t>(168, 0));
        for (int d = 0; d < 7; ++d)
            for (int hr = 0; hr < 24; ++hr)
                QCOMPARE(h.cell(d, hr).color, dark.emptyColor());
        // One busy hour of 7 and one of 1.
        h.setCounts(countsWith({{slotOf(2, 19), 7}, {slotOf(0, 7), 1}}));
        // With 7 as the busiest count, 7 of 7 takes the top step 5 and 1 of 7 takes step 1, as in
        // rampSteps.
        QCOMPARE(h.cell(2, 19).color, dark.ramp(5));
        QCOMPARE(h.cell(0, 7).color, dark.ramp(1));
        QCOMPARE(h.cell(0, 8).color, dark.emptyColor());
        // Short counts: missing slotClasses are 0.
        h.setCounts({4, 1, 2});
        // The busiest of {4, 1, 2} is 4, so slot 1 is 1 of 4, giving step 1, and slot 2 is 2 of 4,
        // giving step 3.
        QCOMPARE(h.cell(0, 1).color, dark.ramp(1));
        QCOMPARE(h.cell(0, 2).color, dark.ramp(3));
        QCOMPARE(h.cell(6, 23).color, dark.emptyColor());
        // Overlay with slots: slot colour; only asleep is hatched.
        QList<SlotClass> slotClasses(168, SlotClass::relaxed);
        slotClasses[slotOf(3, 3)] = SlotClass::asleep;
        h.setSlotClasses(slotClasses);
        QCOMPARE(h.cell(0, 1).color, dark.ramp(1));  // overlay still off
        h.setOverlay(true);
        QCOMPARE(h.cell(3, 3).color.rgba(), 0xFF5B6470u);
        QVERIFY(h.cell(3, 3).hatched);
        QCOMPARE(h.cell(0, 1).color, dark.slotColor(SlotClass::relaxed));
        QVERIFY(!h.cell(0, 1).hatched);
        // A theme change recolours the overlay: the same asleep cell now gives the light theme's
        // colour.
        h.setDark(false);
        QCOMPARE(h.cell(3, 3).color.rgba(), 0xFF9AA4B2u);
        // Overlay with too few slots: the rest by the ramp, never hatched.
        h.setSlotClasses(QList<SlotClass>(2, SlotClass::asleep));
        QVERIFY(h.cell(0, 1).hatched);
        QCOMPARE(h.cell(0, 2).color, light.ramp(3));
        QVERIFY(!h.cell(0, 2).hatched);
        // Overlay without slots: the ramp.
        h.setSlotClasses(std::nullopt);
        QCOMPARE(h.cell(0, 1).color, light.ramp(1));
        QVERIFY(!h.cell(0, 1).hatched);
    }

    void toolTips_data()
    {
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<bool>("withSlots");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("text");
        // Each text is the day, the hour and an em dash. Without the overlay the count follows,
        // with "never seen live" for none and a singular "go-live" for one. With the overlay the
        // class label comes first, and the asleep slot with no go-lives shows only its label.
        QTest::newRow("never seen") << false << false << slotOf(1, 4) << "Mon 04:00 \u2014 never seen live";
        QTest::newRow("one") << false << false << slotOf(0, 7) << "Sun 07:00 \u2014 1 go-live";
        QTest::newRow("two, Saturday 23:00") << false << false << slotOf(6, 23) << "Sat 23:00 \u2014 2 go-lives";
        QTest::newRow("overlay, tight, three")
            << true << true << slotOf(2, 19) << "Tue 19:00 \u2014 Tight \u00B7 ~1 min \u00B7 3 go-lives";
        QTest::newRow("overlay, asleep, none")
            << true << true << slotOf(3, 3) << "Wed 03:00 \u2014 Asleep \u00B7 don\u2019t poll";
        QTest::newRow("overlay, one") << true << true << slotOf(0, 7)
                                      << "Sun 07:00 \u2014 Relaxed \u00B7 ~30 min \u00B7 1 go-live";
        QTest::newRow("overlay, no slotClasses")
            << true << false << slotOf(2, 19) << "Tue 19:00 \u2014 Learning\u2026 \u00B7 3 go-lives";
        // The class list is 167 long, so Saturday 23:00, slot 167, lies past its end and reads as
        // Learning….
        QTest::newRow("overlay, past the slotClasses")
            << true << true << slotOf(6, 23) << "Sat 23:00 \u2014 Learning\u2026 \u00B7 2 go-lives";
        // Slot classes alone leave the text unchanged; the overlay flag has to be on too.
        QTest::newRow("slotClasses without overlay")
            << false << true << slotOf(3, 3) << "Wed 03:00 \u2014 never seen live";
    }
    void toolTips()
    {
        QFETCH(bool, overlay);
        QFETCH(bool, withSlots);
        QFETCH(int, slot);
        QFETCH(QString, text);
        LiveHeatmap h;
        h.setCounts(countsWith({{slotOf(0, 7), 1}, {slotOf(6, 23), 2}, {slotOf(2, 19), 3}}));
        QList<SlotClass> slotClasses(167, SlotClass::relaxed);  // one short of a week
        slotClasses[slotOf(2, 19)] = SlotClass::tight;
        slotClasses[slotOf(3, 3)] = SlotClass::asleep;
        if (withSlots)
            h.setSlotClasses(slotClasses);
        h.setOverlay(overlay);
        QCOMPARE(h.toolTipFor(slot), text);
    }

    void hitTesting_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::newRow("606") << 606.0;
        QTest::newRow("800") << 800.0;
        QTest::newRow("400") << 400.0;
        QTest::newRow("270") << 270.0;
        QTest::newRow("120") << 120.0;
    }
    void hitTesting()
    {
        QFETCH(qreal, width);
        LiveHeatmap h;
        h.setWidth(width);
        h.setHeight(h.implicitHeight());
        const qreal size = LiveHeatmap::cellSizeFor(width);
        // For each cell, the rect is cellSizeFor wide, its centre and points 0.01 inside two
        // corners hit that slot, and half a pixel below it is gap.
        for (int slot = 0; slot < 168; ++slot) {
            const QRectF r = h.cellRect(slot);
            QCOMPARE(r.width(), size);
            QCOMPARE(h.slotAt(r.center().x(), r.center().y()), slot);
            QCOMPARE(h.slotAt(r.left() + 0.01, r.top() + 0.01), slot);
            QCOMPARE(h.slotAt(r.right() - 0.01, r.bottom() - 0.01), slot);
            QCOMPARE(h.slotAt(r.center().x(), r.bottom() + 0.5), -1);  // the gap below
        }
        // The grid starts below a 14-px hour header and to the right of a 30-px day-label column,
        // and points in either area hit no slot.
        QCOMPARE(h.cellRect(0).topLeft(), QPointF(30, 14));
        QCOMPARE(h.slotAt(10, 30), -1);  // day labels
        QCOMPARE(h.slotAt(40, 5), -1);   // hour header
        QCOMPARE(h.slotAt(h.cellRect(167).right() + 1, h.cellRect(167).center().y()), -1);
        QCOMPARE(h.slotAt(40, h.cellRect(167).bottom() + 5), -1);
        // Rows step by the cell size plus 2 px at every width, so at 606 the height is 14 + 7 × 24
        // = 182.
        QCOMPARE(h.implicitHeight(), 14 + 7 * (size + 2));
        if (width >= 606)
            QCOMPARE(h.cellRect(1).left() - h.cellRect(0).right(), 2.0);
    }

    // One item, one tooltip: shown once the pointer rests 250 ms on a cell, hidden on a move.
    void hoverShowsToolTip()
    {
        QQmlEngine engine;
        const std::unique_ptr<QObject> root = createFromQml(engine, R"(
            import QtQuick
            import Tarvik.YtPatterns
            Window {
                width: 640; height: 240; visible: true
                property alias view: view
                LiveHeatmapView { id: view; x: 10; y: 40; width: 606 }
            })");
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *view = root->property("view").value<QQuickItem *>();
        auto *heat = view->property("heatmap").value<LiveHeatmap *>();
        QVERIFY(heat);
        heat->setCounts(countsWith({{slotOf(2, 19), 3}}));
        // The view holds exactly one LiveHeatmap, so the single tooltip checked here is that
        // heatmap's.
        QCOMPARE(view->findChildren<LiveHeatmap *>().size(), 1);

        // cellRect is in the heatmap's own coordinates, so the cell is mapped to the scene before
        // the pointer moves; the view's offset of (10, 40) keeps the two apart.
        auto centreOf = [&](int slot) { return heat->mapToScene(heat->cellRect(slot).center()).toPoint(); };
        QTest::mouseMove(window, centreOf(slotOf(2, 19)));
        // Hovering sets the slot at once but the tooltip waits, and QTRY_VERIFY polls until it
        // shows.
        QCOMPARE(heat->hoveredSlot(), slotOf(2, 19));
        QVERIFY(!heat->toolTipVisible());
        QTRY_VERIFY(heat->toolTipVisible());
        QCOMPARE(heat->toolTipText(), QStringLiteral("Tue 19:00 \u2014 3 go-lives"));
        // The tooltip sits at the hovered cell's centre x, in the heatmap's coordinates.
        QCOMPARE(heat->toolTipX(), heat->cellRect(slotOf(2, 19)).center().x());

        QTest::mouseMove(window, centreOf(slotOf(5, 2)));
        // Moving to another cell hides the tooltip at once, and QTRY_COMPARE waits for the text to
        // follow to the Friday cell.
        QVERIFY(!heat->toolTipVisible());
        QTRY_COMPARE(heat->toolTipText(), QStringLiteral("Fri 02:00 \u2014 never seen live"));

        QTest::mouseMove(window, QPoint(2, 2));  // off the grid
        QCOMPARE(heat->hoveredSlot(), -1);
        QVERIFY(!heat->toolTipVisible());
    }

    // The painted grid: each cell filled with its colour at its place; asleep cells striped.
    void painting()
    {
        // The heatmap paints straight into an image with no window, so each cell's colour can be
        // read back at its centre pixel.
        LiveHeatmap h;
        h.setWidth(606);
        h.setHeight(h.implicitHeight());
        h.setDark(true);
        h.setCounts(countsWith({{slotOf(2, 19), 7}, {slotOf(0, 7), 1}}));
        QList<SlotClass> slotClasses(168, SlotClass::tight);
        slotClasses[slotOf(4, 10)] = SlotClass::asleep;
        QImage image(606, int(h.implicitHeight()), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            h.paint(&p);
        }
        const PatternPalette dark(true);
        auto pixel = [&](int slot) { return image.pixelColor(h.cellRect(slot).center().toPoint()); };
        QCOMPARE(pixel(slotOf(2, 19)), dark.ramp(5));
        QCOMPARE(pixel(slotOf(0, 7)), dark.ramp(1));
        QCOMPARE(pixel(slotOf(6, 0)), dark.emptyColor());
        // The image starts transparent, so a zero alpha just right of cell 0 shows that the gap is
        // left unpainted.
        QCOMPARE(image.pixelColor(h.cellRect(0).right() + 1, h.cellRect(0).center().y()).alpha(), 0);  // gap

        h.setSlotClasses(slotClasses);
        h.setOverlay(true);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            h.paint(&p);
        }
        QCOMPARE(pixel(slotOf(2, 19)), dark.slotColor(SlotClass::tight));
        // The rect is inset by 2 px on each side so that the count reads only pixels inside the
        // asleep cell.
        const QRect asleep = h.cellRect(slotOf(4, 10)).toRect().adjusted(2, 2, -2, -2);
        // Pixels in the plain asleep colour count as plain and all others as stripe, and both
        // kinds must occur.
        int plain = 0, striped = 0;
        for (int y = asleep.top(); y <= asleep.bottom(); ++y)
            for (int x = asleep.left(); x <= asleep.right(); ++x)
                (image.pixelColor(x, y) == dark.slotColor(SlotClass::asleep) ? plain : striped)++;
        QVERIFY(plain > 0);
        QVERIFY(striped > 0);
        for (int y = asleep.top(); y <= asleep.bottom(); ++y)  // stripes are lighter, never darker
            QVERIFY(image.pixelColor(asleep.left(), y).lightness() >= dark.slotColor(SlotClass::asleep).lightness());

        // Cell painters ask for a repaint only when their look changes.
        const CellPainter a{dark.ramp(1), false};
        QVERIFY(!a.shouldRepaint(CellPainter{dark.ramp(1), false}));
        QVERIFY(a.shouldRepaint(CellPainter{dark.ramp(2), false}));
        QVERIFY(a.shouldRepaint(CellPainter{dark.ramp(1), true}));
    }
};

// Unlike the histogram test, this one runs with an application object, which the window and
// painting tests rely on.
QTEST_MAIN(LiveHeatmapTest)
#include "live_heatmap_test.moc"
