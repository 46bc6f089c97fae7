#include "live_heatmap.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kDays = 7, kHours = 24;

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

} // namespace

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
    for (qreal x = -h; x < w; x += 4)
        painter->drawLine(QPointF(cell.left() + x, cell.top() + h), QPointF(cell.left() + x + h, cell.top()));
    painter->restore();
}

LiveHeatmap::LiveHeatmap(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAcceptHoverEvents(true);
    setAntialiasing(true);
    _toolTipTimer.setSingleShot(true);
    _toolTipTimer.setInterval(kToolTipDelayMs);
    connect(&_toolTipTimer, &QTimer::timeout, this, [this] {
        if (_hoveredSlot >= 0) {
            _toolTipVisible = true;
            emit toolTipChanged();
        }
    });
    _updateImplicitSize();
    _refreshCells();
}

qreal LiveHeatmap::cellSizeFor(qreal availableWidth)
{
    return std::clamp((availableWidth - kDayLabelWidth) / kHours, 6.0, 22.0);
}

qreal LiveHeatmap::gapFor(qreal availableWidth)
{
    const qreal room = (availableWidth - kDayLabelWidth - kHours * cellSizeFor(availableWidth)) / kHours;
    return std::clamp(room, 0.0, kGap);
}

QString LiveHeatmap::_hh(int hour)
{
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

QString LiveHeatmap::dayLabel(int day)
{
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return day >= 0 && day < kDays ? QString::fromLatin1(days[day]) : QString();
}

void LiveHeatmap::setCounts(QList<std::int64_t> counts)
{
    if (counts == _counts)
        return;
    _counts = std::move(counts);
    emit countsChanged();
    _refreshCells();
    if (_toolTipVisible)
        emit toolTipChanged();
}

void LiveHeatmap::setSlotClasses(std::optional<QList<SlotClass>> slotClasses)
{
    if (slotClasses == _slots)
        return;
    _slots = std::move(slotClasses);
    emit slotClassesChanged();
    _refreshCells();
    if (_toolTipVisible)
        emit toolTipChanged();
}

QVariantList LiveHeatmap::countsVariant() const
{
    QVariantList out;
    out.reserve(_counts.size());
    for (std::int64_t c : _counts)
        out.append(QVariant::fromValue(qlonglong(c)));
    return out;
}

void LiveHeatmap::setCountsVariant(const QVariantList &counts)
{
    QList<std::int64_t> list;
    list.reserve(counts.size());
    for (const QVariant &v : counts)
        list.append(v.toLongLong()); // anything unreadable counts as 0
    setCounts(std::move(list));
}

QVariant LiveHeatmap::slotClassesVariant() const
{
    if (!_slots)
        return {};
    QVariantList out;
    for (SlotClass s : *_slots)
        out.append(int(s));
    return out;
}

void LiveHeatmap::setSlotClassesVariant(const QVariant &slotClasses)
{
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
    if (on == _overlay)
        return;
    _overlay = on;
    emit overlayChanged();
    _refreshCells();
    if (_toolTipVisible)
        emit toolTipChanged();
}

void LiveHeatmap::setDark(bool dark)
{
    if (dark == _palette.isDark)
        return;
    _palette = PatternPalette(dark);
    emit darkChanged();
    _refreshCells();
}

void LiveHeatmap::setLabelColor(const QColor &color)
{
    if (color == _labelColor)
        return;
    _labelColor = color;
    emit labelColorChanged();
    update();
}

void LiveHeatmap::setLabelFontFamily(const QString &family)
{
    if (family == _fontFamily)
        return;
    _fontFamily = family;
    emit labelColorChanged();
    update();
}

void LiveHeatmap::setPageColor(const QColor &color)
{
    if (color == _pageColor)
        return;
    _pageColor = color;
    emit emptyOutlineChanged();
    _refreshCells();
}

void LiveHeatmap::setEmptyOutlineColor(const QColor &color)
{
    if (color == _emptyOutlineColor)
        return;
    _emptyOutlineColor = color;
    emit emptyOutlineChanged();
    _refreshCells();
}

CellPainter LiveHeatmap::_countCell(std::int64_t count, std::int64_t max) const
{
    if (const auto heat = _palette.rampColor(count, max))
        return {*heat, false};
    const bool outlined = _emptyOutlineColor.isValid() && _emptyOutlineColor.alpha() > 0
        && _palette.emptyBlendsWith(_pageColor);
    return {_palette.emptyColor(), false, outlined ? _emptyOutlineColor : QColor()};
}

std::int64_t LiveHeatmap::_max() const
{
    return _counts.isEmpty() ? 0 : *std::max_element(_counts.begin(), _counts.end());
}

CellPainter LiveHeatmap::_cell(int day, int hour) const
{
    const int slot = day * kHours + hour;
    if (_overlay && _slots && slot < _slots->size()) {
        const SlotClass c = (*_slots)[slot];
        return {_palette.slotColor(c), c == SlotClass::asleep};
    }
    return _countCell(slot < _counts.size() ? _counts[slot] : 0, _max());
}

void LiveHeatmap::_refreshCells()
{
    // One pass for the maximum, then every cell; repaint only when a cell changed.
    const std::int64_t max = _max();
    QList<CellPainter> cells;
    cells.reserve(kDays * kHours);
    for (int slot = 0; slot < kDays * kHours; ++slot) {
        if (_overlay && _slots && slot < _slots->size()) {
            const SlotClass c = (*_slots)[slot];
            cells.append({_palette.slotColor(c), c == SlotClass::asleep});
        } else {
            cells.append(_countCell(slot < _counts.size() ? _counts[slot] : 0, max));
        }
    }
    bool changed = cells.size() != _cells.size();
    for (qsizetype i = 0; !changed && i < cells.size(); ++i)
        changed = cells[i].shouldRepaint(_cells[i]);
    _cells = std::move(cells);
    if (changed)
        update();
}

QRectF LiveHeatmap::cellRect(int slot) const
{
    if (slot < 0 || slot >= kDays * kHours)
        return {};
    const qreal size = cellSize(), gap = gapFor(width());
    const int day = slot / kHours, hour = slot % kHours;
    return QRectF(kDayLabelWidth + hour * (size + gap), kHeaderHeight + kGap + day * (size + kGap), size, size);
}

int LiveHeatmap::slotAt(qreal x, qreal y) const
{
    const qreal size = cellSize(), gap = gapFor(width());
    const qreal gx = x - kDayLabelWidth, gy = y - kHeaderHeight - kGap;
    if (gx < 0 || gy < 0)
        return -1;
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
    const std::int64_t count = slot < _counts.size() ? _counts[slot] : 0;
    const QString goLives = QString::number(count) + QStringLiteral(" go-live") + (count == 1 ? QString() : QStringLiteral("s"));
    QString text = dayLabel(day) + QLatin1Char(' ') + _hh(hour) + QStringLiteral(" \u2014 ");
    if (_overlay) {
        const SlotClass c = _slots && slot < _slots->size() ? (*_slots)[slot] : SlotClass::unknown;
        text += slotClassLabel(c);
        if (count >= 1)
            text += QStringLiteral(" \u00B7 ") + goLives;
    } else {
        text += count == 0 ? QStringLiteral("never seen live") : goLives;
    }
    return text;
}

QString LiveHeatmap::toolTipText() const { return _toolTipVisible ? toolTipFor(_hoveredSlot) : QString(); }

qreal LiveHeatmap::toolTipX() const { return cellRect(_hoveredSlot).center().x(); }

qreal LiveHeatmap::toolTipY() const { return cellRect(_hoveredSlot).top(); }

void LiveHeatmap::_hover(int slot)
{
    if (slot == _hoveredSlot)
        return;
    _hoveredSlot = slot;
    _toolTipVisible = false;
    _toolTipTimer.stop();
    if (slot >= 0)
        _toolTipTimer.start();
    emit toolTipChanged();
}

void LiveHeatmap::hoverEnterEvent(QHoverEvent *event) { _hover(slotAt(event->position().x(), event->position().y())); }
void LiveHeatmap::hoverMoveEvent(QHoverEvent *event) { _hover(slotAt(event->position().x(), event->position().y())); }
void LiveHeatmap::hoverLeaveEvent(QHoverEvent *) { _hover(-1); }

void LiveHeatmap::_updateImplicitSize()
{
    setImplicitWidth(kDayLabelWidth + kHours * (22 + kGap)); // may change the width itself
    const qreal size = cellSize();
    setImplicitHeight(kHeaderHeight + kGap + kDays * (size + kGap));
}

void LiveHeatmap::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        _updateImplicitSize();
        emit layoutChanged();
        if (_hoveredSlot >= 0)
            emit toolTipChanged();
        update();
    }
}

void LiveHeatmap::paint(QPainter *painter)
{
    ++_paintCount;
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = _fontFamily.isEmpty() ? QFont() : QFont(_fontFamily);
    font.setPointSizeF(kLabelPixelSize * 72.0 / 96.0); // 9.5 px (pixel sizes are integral)
    painter->setFont(font);
    painter->setPen(_labelColor);

    const qreal size = cellSize(), gap = gapFor(width());
    for (int hour = 0; hour < kHours; hour += 6) {
        const QRectF over(kDayLabelWidth + hour * (size + gap) - 10, 0, size + 20, kHeaderHeight);
        painter->drawText(over, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(hour));
    }
    for (int day = 0; day < kDays; ++day) {
        const QRectF label(0, kHeaderHeight + kGap + day * (size + kGap), kDayLabelWidth, size);
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, dayLabel(day));
    }
    for (int slot = 0; slot < _cells.size(); ++slot)
        _cells[slot].paint(painter, cellRect(slot));
}
