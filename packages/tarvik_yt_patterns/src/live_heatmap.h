#pragma once

// The week grid of one heatmap: 7 rows (Sunday first) of 24 hour cells, a header of hours and a
// column of day labels, drawn by one painted item with its own hit-testing. Each cell shows a
// tooltip once the pointer has rested on it for 250 ms (one tooltip per grid, placed by QML at
// toolTipX/toolTipY).

#include "pattern_models.h"
#include "pattern_palette.h"

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QVariant>

#include <cstdint>
#include <optional>

// The painter of one cell: a rounded square, with diagonal white stripes when hatched and a
// 1-pixel inner line when outline is valid.
struct CellPainter {
    QColor color;
    bool hatched = false;
    QColor outline = {};

    void paint(QPainter *painter, const QRectF &cell) const;
    bool shouldRepaint(const CellPainter &old) const
    {
        return old.color != color || old.hatched != hatched || old.outline != outline;
    }
};

class LiveHeatmap : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Counts by local slot (168 expected); numbers.
    Q_PROPERTY(QVariantList counts READ countsVariant WRITE setCountsVariant NOTIFY countsChanged)
    // Polling classes by local slot (SlotClass values as numbers or names), or null for none.
    Q_PROPERTY(QVariant slotClasses READ slotClassesVariant WRITE setSlotClassesVariant NOTIFY slotClassesChanged)
    Q_PROPERTY(bool overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(QColor labelColor READ labelColor WRITE setLabelColor NOTIFY labelColorChanged)
    Q_PROPERTY(QString labelFontFamily READ labelFontFamily WRITE setLabelFontFamily NOTIFY labelColorChanged)
    // The page behind the grid and the line that outlines empty cells where their colour blends
    // into that page (PatternPalette::emptyBlendsWith); no outlines while either is unset or transparent.
    Q_PROPERTY(QColor pageColor READ pageColor WRITE setPageColor NOTIFY emptyOutlineChanged)
    Q_PROPERTY(QColor emptyOutlineColor READ emptyOutlineColor WRITE setEmptyOutlineColor NOTIFY emptyOutlineChanged)
    Q_PROPERTY(qreal cellSize READ cellSize NOTIFY layoutChanged)
    Q_PROPERTY(int hoveredSlot READ hoveredSlot NOTIFY toolTipChanged)
    Q_PROPERTY(bool toolTipVisible READ toolTipVisible NOTIFY toolTipChanged)
    Q_PROPERTY(QString toolTipText READ toolTipText NOTIFY toolTipChanged)
    Q_PROPERTY(qreal toolTipX READ toolTipX NOTIFY toolTipChanged)
    Q_PROPERTY(qreal toolTipY READ toolTipY NOTIFY toolTipChanged)

public:
    static constexpr qreal kDayLabelWidth = 30;
    static constexpr qreal kGap = 2;
    static constexpr qreal kLabelPixelSize = 9.5;
    static constexpr qreal kHeaderHeight = 12;
    static constexpr int kToolTipDelayMs = 250;

    explicit LiveHeatmap(QQuickItem *parent = nullptr);

    // (available width - 30) / 24, clamped to 6..22.
    static qreal cellSizeFor(qreal availableWidth);
    // The horizontal gap after each cell: 2, shrunk (down to 0) where the width has no room for it.
    static qreal gapFor(qreal availableWidth);
    // "07:00".
    static QString hh(int hour);
    static QString dayLabel(int day);

    void setCounts(QList<std::int64_t> counts);
    void setSlotClasses(std::optional<QList<SlotClass>> slotClasses);
    const QList<std::int64_t> &counts() const { return m_counts; }

    // The forms QML reads: counts as numbers, polling classes as numbers (null for none).
    static QVariantList variantOf(const QList<std::int64_t> &counts);
    static QVariant variantOf(const std::optional<QList<SlotClass>> &slotClasses);

    QVariantList countsVariant() const { return variantOf(m_counts); }
    void setCountsVariant(const QVariantList &counts);
    QVariant slotClassesVariant() const { return m_slots ? variantOf(m_slots) : QVariant(); }
    void setSlotClassesVariant(const QVariant &slotClasses);
    bool overlay() const { return m_overlay; }
    void setOverlay(bool on);
    bool dark() const { return m_palette.isDark; }
    void setDark(bool dark);
    QColor labelColor() const { return m_labelColor; }
    void setLabelColor(const QColor &color);
    QString labelFontFamily() const { return m_fontFamily; }
    void setLabelFontFamily(const QString &family);
    QColor pageColor() const { return m_pageColor; }
    void setPageColor(const QColor &color);
    QColor emptyOutlineColor() const { return m_emptyOutlineColor; }
    void setEmptyOutlineColor(const QColor &color);

    qreal cellSize() const { return cellSizeFor(width()); }
    // The cell under a point of the item, as a slot (day * 24 + hour), or -1.
    Q_INVOKABLE int slotAt(qreal x, qreal y) const;
    // The cell's square in item coordinates.
    QRectF cellRect(int slot) const;
    // The cell of day d and hour h: its fill and hatch.
    CellPainter cell(int day, int hour) const;
    Q_INVOKABLE QString toolTipFor(int slot) const;

    int hoveredSlot() const { return m_hoveredSlot; }
    bool toolTipVisible() const { return m_toolTipVisible; }
    QString toolTipText() const;
    qreal toolTipX() const;
    qreal toolTipY() const;
    // Paints since construction (tests: cells repaint only when they change).
    int paintCount() const { return m_paintCount; }

    void paint(QPainter *painter) override;

signals:
    void countsChanged();
    void slotClassesChanged();
    void overlayChanged();
    void darkChanged();
    void labelColorChanged();
    void emptyOutlineChanged();
    void layoutChanged();
    void toolTipChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private:
    void refreshCells();
    void hover(int slot);
    void updateImplicitSize();
    std::int64_t maxCount() const;
    CellPainter countCell(std::int64_t count, std::int64_t max) const;

    QList<std::int64_t> m_counts;
    std::optional<QList<SlotClass>> m_slots;
    bool m_overlay = false;
    PatternPalette m_palette{false};
    QColor m_labelColor{0x44, 0x47, 0x4e};
    QString m_fontFamily;
    QColor m_pageColor, m_emptyOutlineColor;
    QList<CellPainter> m_cells;
    int m_hoveredSlot = -1;
    bool m_toolTipVisible = false;
    QTimer m_toolTipTimer;
    int m_paintCount = 0;
};
