#pragma once

#include "pattern_models.h"
#include "pattern_report_content.h"

#include <QColor>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <optional>

// The kinds of the report's sections under the names QML reads: ReportSection::Kind's values.
namespace PatternSectionKind {
Q_NAMESPACE
QML_ELEMENT
enum Kind {
    Heading = int(tarvik_yt_patterns::ReportSection::Kind::heading),
    Note = int(tarvik_yt_patterns::ReportSection::Kind::note),
    Heatmap = int(tarvik_yt_patterns::ReportSection::Kind::heatmap),
    RampLegend = int(tarvik_yt_patterns::ReportSection::Kind::rampLegend),
    OverlayLegend = int(tarvik_yt_patterns::ReportSection::Kind::overlayLegend),
    Placeholder = int(tarvik_yt_patterns::ReportSection::Kind::placeholder),
    Timeline = int(tarvik_yt_patterns::ReportSection::Kind::timeline),
};
Q_ENUM_NS(Kind)
}  // namespace PatternSectionKind

// One status chip: the label upper-cased as shown, and its value.
struct PatternStatusChip {
    Q_GADGET
    QML_VALUE_TYPE(patternStatusChip)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)
public:
    QString label;
    QString value;
};

// One key of the polling-class overlay's legend.
struct PatternOverlayKey {
    Q_GADGET
    QML_VALUE_TYPE(patternOverlayKey)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QString label MEMBER label)
public:
    QColor color;
    QString label;
};

// One row of the activity timeline.
struct PatternTimelineRow {
    Q_GADGET
    QML_VALUE_TYPE(patternTimelineRow)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(bool iconOutlined MEMBER iconOutlined)
    Q_PROPERTY(QColor iconColor MEMBER iconColor)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool hasDriftLine MEMBER hasDriftLine)
    Q_PROPERTY(QString driftLine MEMBER driftLine)
    Q_PROPERTY(QString ago MEMBER ago)
public:
    QString icon;
    bool iconOutlined = false;
    QColor iconColor;
    QString text;
    bool hasDriftLine = false;
    QString driftLine;  // "" without one
    QString ago;

    static PatternTimelineRow of(const tarvik_yt_patterns::TimelineRow &row);
};

// One section of the report; which fields it fills depends on its kind (see ReportSection).
struct PatternSection {
    Q_GADGET
    QML_VALUE_TYPE(patternSection)
    Q_PROPERTY(PatternSectionKind::Kind kind MEMBER kind)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString detail MEMBER detail)
    // The heatmap's 168 counts, and its polling classes as numbers (null without an overlay).
    Q_PROPERTY(QVariantList counts READ countList)
    Q_PROPERTY(QVariant slotClasses READ slotClassList)
    Q_PROPERTY(bool overlay MEMBER overlay)
    // The timeline's rows: one patternTimelineRow each.
    Q_PROPERTY(QVariantList rows READ rowList)
public:
    PatternSectionKind::Kind kind = PatternSectionKind::Heading;
    QString text;
    QString detail;
    QList<std::int64_t> counts;
    std::optional<QList<SlotClass>> slotClasses;
    bool overlay = false;
    QList<PatternTimelineRow> rows;

    static PatternSection of(const tarvik_yt_patterns::ReportSection &section);
    QVariantList countList() const;
    QVariant slotClassList() const;
    QVariantList rowList() const;
};
