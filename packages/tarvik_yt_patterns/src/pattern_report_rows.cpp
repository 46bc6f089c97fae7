/*
 * Turns the report's plain section and timeline-row data into the QML value types by copying field
 * by field, and hands the heatmap counts, slot classes and rows to QML as variants.
 */
#include "pattern_report_rows.h"

#include "live_heatmap.h"
#include "models/keyed_list_model.h"

using namespace tarvik_yt_patterns;

PatternTimelineRow PatternTimelineRow::of(const TimelineRow &row)
{
    PatternTimelineRow out;
    out.icon = row.iconName;
    out.iconOutlined = row.iconOutlined;
    out.iconColor = row.iconColor;
    out.text = row.text;
    // QML gets no optional here, so a missing drift line becomes hasDriftLine false with an empty
    // driftLine.
    out.hasDriftLine = row.driftLine.has_value();
    out.driftLine = row.driftLine.value_or(QString());
    out.ago = row.ago;
    return out;
}

PatternSection PatternSection::of(const ReportSection &section)
{
    PatternSection out;
    // The cast holds because each PatternSectionKind value is defined as the int of the
    // ReportSection::Kind of the same name.
    out.kind = PatternSectionKind::Kind(section.kind);
    out.text = section.text;
    out.detail = section.detail;
    out.counts = section.counts;
    out.slotClasses = section.slotClasses;
    out.overlay = section.overlay;
    out.rows.reserve(section.rows.size());
    for (const TimelineRow &row : section.rows)
        out.rows.append(PatternTimelineRow::of(row));
    return out;
}

QVariantList PatternSection::countList() const { return LiveHeatmap::variantOf(counts); }

QVariant PatternSection::slotClassList() const { return LiveHeatmap::variantOf(slotClasses); }

QVariantList PatternSection::rowList() const { return variantListOf(rows); }
