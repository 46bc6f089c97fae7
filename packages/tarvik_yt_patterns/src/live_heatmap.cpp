/*
 * Draws a week grid of 7 rows by 24 hours as one painted Quick item. Every setter stores its value
 * and calls refreshCells, which rebuilds one CellPainter per slot and requests a repaint only when
 * some cell differs. paint draws the hour and day labels and then the cached cells at cellRect.
 * cellRect and the slotAt hit test both take their geometry from cellSizeFor and gapFor at the
 * current width. Hover events turn the pointer position into a slot, and a single-shot timer
 * delays the tooltip until the pointer rests on one cell.
 */
#include "live_heatmap.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kDays = 7, kHours = 24;

// Text must equal one of the four names, which are looked up by the enum's integer value, and any
// other text gives unknown. Any other variant is read as an integer and kept only within
// 0..unknown, so 9 or an unreadable value also gives unknown.
SlotClass slotFromVariant(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        for (SlotClass c : {SlotClass::tight, SlotClass::defaultRate, SlotClass::relaxed, SlotClass::asleep}) {
            static const char *names[] = {"tight", "defaultRate", "relaxed", "asleep"};
            if (s == QLatin1String(names[int(c)]))
                return c;
        }
        return SlotClass::unknown;
    }
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok && i >= 0 && i <= int(SlotClass::unknown) ? SlotClass(i) : SlotClass::unknown;
}

}  // namespace

// The outline is inset by half a pixel so that the 1-pixel line stays inside the square. The
// stripes are clipped to the same rounded shape that was filled.
void CellPainter::paint(QPainter *painter, const QRectF &cell) const
{
    QPainterPath shape;
    shape.addRoundedRect(cell, 2, 2);
    painter->fillPath(shape, color);
    if (outline.isValid()) {
        painter->save();
        painter->setPen(QPen(outline, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
        painter->restore();
    }
    if (!hatched)
        return;
    painter->save();
    painter->setClipPath(shape, Qt::IntersectClip);
    QColor stripe(Qt::white);
    stripe.setAlphaF(0.22f);
    painter->setPen(QPen(stripe, 1));
    const qreal w = cell.width(), h = cell.height();
    // Each stripe runs at 45° from (x, bottom) to (x + h, top), spaced 4 px apart. Starting at x =
    // -h covers the lower-left corner, and the clip trims the overhang. For a 10×10 cell, x takes
    // the values -10, -6, -2, 2 and 6.
    for (qreal x = -h; x < w; x += 4)
        painter->drawLine(QPointF(cell.left() + x, cell.top() + h), QPointF(cell.left() + x + h, cell.top()));
    painter->restore();
}

// The timer sets the tooltip visible only if a cell is still hovered when it fires. refreshCells
// fills m_cells here so that the first paint already has all 168 cells.
LiveHeatmap::LiveHeatmap(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptHoverEvents(true);
    setAntialiasing(true);
    m_toolTipTimer.setSingleShot(true);
    m_toolTipTimer.setInterval(kToolTipDelayMs);
    connect(&m_toolTipTimer, &QTimer::timeout, this, [this] {
        if (m_hoveredSlot >= 0) {
            m_toolTipVisible = true;
            emit toolTipChanged();
        }
    });
    updateImplicitSize();
    refreshCells();
}

qreal LiveHeatmap::cellSizeFor(qreal availableWidth)
{
    // For example, a width of 300 gives (300 - 30) / 24 = 11.25, and any width of 558 or more is
    // capped at 22.
    return std::clamp((availableWidth - kDayLabelWidth) / kHours, 6.0, 22.0);
}

qreal LiveHeatmap::gapFor(qreal availableWidth)
{
    // The gap gets only the width left over after the cells. Because the cells keep growing until
    // they reach 22, room is positive only beyond that cap. A width of 606 gives (606 - 30 - 528)
    // / 24 = 2, and a width of 300 gives 0.
    const qreal room = (availableWidth - kDayLabelWidth - kHours * cellSizeFor(availableWidth)) / kHours;
    return std::clamp(room, 0.0, kGap);
}

QString LiveHeatmap::hh(int hour) { return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')); }

QString LiveHeatmap::dayLabel(int day)
{
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return day >= 0 && day < kDays ? QString::fromLatin1(days[day]) : QString();
}

void LiveHeatmap::setCounts(QList<std::int64_t> counts)
{
    // Equal input skips the signals and the rebuild. The tooltip is re-announced because its text
    // includes the slot's count.
    if (counts == m_counts)
        return;
    m_counts = std::move(counts);
    emit countsChanged();
    refreshCells();
    if (m_toolTipVisible)
        emit toolTipChanged();
}

void LiveHeatmap::setSlotClasses(std::optional<QList<SlotClass>> slotClasses)
{
    if (slotClasses == m_slots)
        return;
    m_slots = std::move(slotClasses);
    emit slotClassesChanged();
    refreshCells();
    if (m_toolTipVisible)
        emit toolTipChanged();
}

QVariantList LiveHeatmap::variantOf(const QList<std::int64_t> &counts)
{
    QVariantList out;
    out.reserve(counts.size());
    for (std::int64_t c : counts)
        out.append(QVariant::fromValue(qlonglong(c)));
    return out;
}

QVariant LiveHeatmap::variantOf(const std::optional<QList<SlotClass>> &slotClasses)
{
    // QML sees an explicit null here rather than an empty list.
    if (!slotClasses)
        return QVariant::fromValue(nullptr);
    QVariantList out;
    out.reserve(slotClasses->size());
    for (SlotClass s : *slotClasses)
        out.append(int(s));
    return out;
}

void LiveHeatmap::setCountsVariant(const QVariantList &counts)
{
    QList<std::int64_t> list;
    list.reserve(counts.size());
    for (const QVariant &v : counts)
        list.append(v.toLongLong());  // anything unreadable counts as 0
    setCounts(std::move(list));
}

void LiveHeatmap::setSlotClassesVariant(const QVariant &slotClasses)
{
    // Anything that cannot be read as a list clears the classes. Inside a list, each element goes
    // through slotFromVariant, so a bad entry becomes unknown instead of rejecting the whole list.
    if (slotClasses.isNull() || !slotClasses.isValid() || !slotClasses.canConvert<QVariantList>()) {
        setSlotClasses(std::nullopt);
        return;
    }
    QList<SlotClass> list;
    for (const QVariant &v : slotClasses.toList())
        list.append(slotFromVariant(v));
    setSlotClasses(std::move(list));
}

void LiveHeatmap::setOverlay(bool on)
{
    if (on == m_overlay)
        return;
    m_overlay = on;
    emit overlayChanged();
    refreshCells();
    if (m_toolTipVisible)
        emit toolTipChanged();
}

void LiveHeatmap::setDark(bool dark)
{
    if (dark == m_palette.isDark)
        return;
    // The palette is rebuilt for the new mode. No tooltip signal is needed, because the tooltip
    // text does not depend on colours.
    m_palette = PatternPalette(dark);
    emit darkChanged();
    refreshCells();
}

void LiveHeatmap::setLabelColor(const QColor &color)
{
    if (color == m_labelColor)
        return;
    m_labelColor = color;
    emit labelColorChanged();
    // Label colour affects only the painted text, not the cells, so a repaint is enough.
    update();
}

void LiveHeatmap::setLabelFontFamily(const QString &family)
{
    if (family == m_fontFamily)
        return;
    m_fontFamily = family;
    emit labelColorChanged();
    update();
}

void LiveHeatmap::setPageColor(const QColor &color)
{
    if (color == m_pageColor)
        return;
    m_pageColor = color;
    emit emptyOutlineChanged();
    refreshCells();
}

void LiveHeatmap::setEmptyOutlineColor(const QColor &color)
{
    if (color == m_emptyOutlineColor)
        return;
    m_emptyOutlineColor = color;
    emit emptyOutlineChanged();
    refreshCells();
}

// A colour from rampColor wins. When rampColor gives none, the cell takes the palette's empty
// colour, with an outline only if the outline colour is valid and not fully transparent and the
// palette reports that the empty colour blends with the page.
CellPainter LiveHeatmap::countCell(std::int64_t count, std::int64_t max) const
{
    if (const auto heat = m_palette.rampColor(count, max))
        return {*heat, false};
    const bool outlined =
        m_emptyOutlineColor.isValid() && m_emptyOutlineColor.alpha() > 0 && m_palette.emptyBlendsWith(m_pageColor);
    return {m_palette.emptyColor(), false, outlined ? m_emptyOutlineColor : QColor()};
}

std::int64_t LiveHeatmap::maxCount() const
{
    // With no counts the maximum is 0.
    return m_counts.isEmpty() ? 0 : *std::max_element(m_counts.begin(), m_counts.end());
}

// This repeats the per-slot choice made in refreshCells and must be kept in step with it. It also
// recomputes maxCount on every call.
CellPainter LiveHeatmap::cell(int day, int hour) const
{
    const int slot = day * kHours + hour;
    // Classes replace counts only while overlay is on and the class list reaches this slot. Slots
    // beyond the count list read as 0.
    if (m_overlay && m_slots && slot < m_slots->size()) {
        const SlotClass c = (*m_slots)[slot];
        return {m_palette.slotColor(c), c == SlotClass::asleep};
    }
    return countCell(slot < m_counts.size() ? m_counts[slot] : 0, maxCount());
}

void LiveHeatmap::refreshCells()
{
    // One pass for the maximum, then every cell; repaint only when a cell changed.
    const std::int64_t max = maxCount();
    QList<CellPainter> cells;
    cells.reserve(kDays * kHours);
    for (int slot = 0; slot < kDays * kHours; ++slot) {
        if (m_overlay && m_slots && slot < m_slots->size()) {
            const SlotClass c = (*m_slots)[slot];
            cells.append({m_palette.slotColor(c), c == SlotClass::asleep});
        } else {
            cells.append(countCell(slot < m_counts.size() ? m_counts[slot] : 0, max));
        }
    }
    // On the first call m_cells is empty, so the size mismatch alone triggers a repaint.
    bool changed = cells.size() != m_cells.size();
    for (qsizetype i = 0; !changed && i < cells.size(); ++i)
        changed = cells[i].shouldRepaint(m_cells[i]);
    m_cells = std::move(cells);
    if (changed)
        update();
}

QRectF LiveHeatmap::cellRect(int slot) const
{
    if (slot < 0 || slot >= kDays * kHours)
        return {};
    // For example, at width 606 the cells are 22 px with a 2 px gap. Slot 25 (Monday 01:00) then
    // gets x = 30 + 1 × 24 = 54 and y = 12 + 2 + 1 × 24 = 38.
    const qreal size = cellSize(), gap = gapFor(width());
    const int day = slot / kHours, hour = slot % kHours;
    return QRectF(kDayLabelWidth + hour * (size + gap), kHeaderHeight + kGap + day * (size + kGap), size, size);
}

// Columns are spaced with gapFor, while rows always use kGap, matching cellRect.
int LiveHeatmap::slotAt(qreal x, qreal y) const
{
    const qreal size = cellSize(), gap = gapFor(width());
    const qreal gx = x - kDayLabelWidth, gy = y - kHeaderHeight - kGap;
    if (gx < 0 || gy < 0)
        return -1;
    // gx and gy are non-negative here, so truncation works as floor.
    const int hour = int(gx / (size + gap)), day = int(gy / (size + kGap));
    if (hour >= kHours || day >= kDays)
        return -1;
    // Only the square itself, not the gap after it.
    if (gx - hour * (size + gap) >= size || gy - day * (size + kGap) >= size)
        return -1;
    return day * kHours + hour;
}

QString LiveHeatmap::toolTipFor(int slot) const
{
    if (slot < 0 || slot >= kDays * kHours)
        return {};
    const int day = slot / kHours, hour = slot % kHours;
    const std::int64_t count = slot < m_counts.size() ? m_counts[slot] : 0;
    // This yields "1 go-live" but "0 go-lives" and "2 go-lives".
    const QString goLives =
        QString::number(count) + QStringLiteral(" go-live") + (count == 1 ? QString() : QStringLiteral("s"));
    QString text = dayLabel(day) + QLatin1Char(' ') + hh(hour) + QStringLiteral(" \u2014 ");
    // With overlay on, the class label comes first and the count is appended only from 1 upward.
    // Without overlay, a zero count reads "never seen live".
    if (m_overlay) {
        const SlotClass c = m_slots && slot < m_slots->size() ? (*m_slots)[slot] : SlotClass::unknown;
        text += slotClassLabel(c);
        if (count >= 1)
            text += QStringLiteral(" \u00B7 ") + goLives;
    } else {
        text += count == 0 ? QStringLiteral("never seen live") : goLives;
    }
    return text;
}

QString LiveHeatmap::toolTipText() const { return m_toolTipVisible ? toolTipFor(m_hoveredSlot) : QString(); }

// cellRect returns an empty rectangle for -1, so both coordinates are 0 while nothing is hovered.
qreal LiveHeatmap::toolTipX() const { return cellRect(m_hoveredSlot).center().x(); }

qreal LiveHeatmap::toolTipY() const { return cellRect(m_hoveredSlot).top(); }

void LiveHeatmap::hover(int slot)
{
    // A move within the same cell returns here, so the delay is not restarted.
    if (slot == m_hoveredSlot)
        return;
    m_hoveredSlot = slot;
    // Moving to another cell hides the tooltip and restarts the 250 ms wait. Leaving the grid (-1)
    // only hides it.
    m_toolTipVisible = false;
    m_toolTipTimer.stop();
    if (slot >= 0)
        m_toolTipTimer.start();
    emit toolTipChanged();
}

void LiveHeatmap::hoverEnterEvent(QHoverEvent *event) { hover(slotAt(event->position().x(), event->position().y())); }
void LiveHeatmap::hoverMoveEvent(QHoverEvent *event) { hover(slotAt(event->position().x(), event->position().y())); }
void LiveHeatmap::hoverLeaveEvent(QHoverEvent *) { hover(-1); }

void LiveHeatmap::updateImplicitSize()
{
    // 30 + 24 × (22 + 2) = 606 fits the largest cells with full gaps. The height is computed after
    // the width because setting the width may change cellSize.
    setImplicitWidth(kDayLabelWidth + kHours * (22 + kGap));  // may change the width itself
    const qreal size = cellSize();
    // At width 606 this gives 12 + 2 + 7 × 24 = 182.
    setImplicitHeight(kHeaderHeight + kGap + kDays * (size + kGap));
}

void LiveHeatmap::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only width drives the layout, so height changes are ignored. The tooltip is re-announced
    // because its position moves with the cells.
    if (newGeometry.width() != oldGeometry.width()) {
        updateImplicitSize();
        emit layoutChanged();
        if (m_hoveredSlot >= 0)
            emit toolTipChanged();
        update();
    }
}

void LiveHeatmap::paint(QPainter *painter)
{
    ++m_paintCount;
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = m_fontFamily.isEmpty() ? QFont() : QFont(m_fontFamily);
    // 9.5 × 72 / 96 = 7.125 points.
    font.setPointSizeF(kLabelPixelSize * 72.0 / 96.0);  // 9.5 px (pixel sizes are integral)
    painter->setFont(font);
    painter->setPen(m_labelColor);

    const qreal size = cellSize(), gap = gapFor(width());
    // Labels appear at hours 0, 6, 12 and 18. Each label box is widened by 10 px on each side of
    // its cell so that two-digit numbers are not clipped.
    for (int hour = 0; hour < kHours; hour += 6) {
        const QRectF over(kDayLabelWidth + hour * (size + gap) - 10, 0, size + 20, kHeaderHeight);
        painter->drawText(over, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(hour));
    }
    for (int day = 0; day < kDays; ++day) {
        const QRectF label(0, kHeaderHeight + kGap + day * (size + kGap), kDayLabelWidth, size);
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, dayLabel(day));
    }
    // Cells are painted from the cache built by refreshCells, not recomputed here.
    for (int slot = 0; slot < m_cells.size(); ++slot)
        m_cells[slot].paint(painter, cellRect(slot));
}
