#include "pattern_report.h"

#include "pattern_report_content.h"

using namespace tarvik_yt_patterns;

namespace {

QString kindName(ReportSection::Kind kind)
{
    switch (kind) {
    case ReportSection::Kind::heading:
        return QStringLiteral("heading");
    case ReportSection::Kind::note:
        return QStringLiteral("note");
    case ReportSection::Kind::heatmap:
        return QStringLiteral("heatmap");
    case ReportSection::Kind::rampLegend:
        return QStringLiteral("rampLegend");
    case ReportSection::Kind::overlayLegend:
        return QStringLiteral("overlayLegend");
    case ReportSection::Kind::placeholder:
        return QStringLiteral("placeholder");
    case ReportSection::Kind::timeline:
        break;
    }
    return QStringLiteral("timeline");
}

QVariantList toVariant(const QList<std::int64_t> &counts)
{
    QVariantList out;
    out.reserve(counts.size());
    for (std::int64_t c : counts)
        out.append(QVariant::fromValue(qlonglong(c)));
    return out;
}

QVariantMap toVariant(const ReportSection &s)
{
    QVariantMap m;
    m.insert(QStringLiteral("kind"), kindName(s.kind));
    m.insert(QStringLiteral("text"), s.text);
    m.insert(QStringLiteral("detail"), s.detail);
    if (s.kind == ReportSection::Kind::heatmap) {
        m.insert(QStringLiteral("counts"), toVariant(s.counts));
        if (s.slotClasses) {
            QVariantList slotClasses;
            for (SlotClass c : *s.slotClasses)
                slotClasses.append(int(c));
            m.insert(QStringLiteral("slotClasses"), slotClasses);
        } else {
            m.insert(QStringLiteral("slotClasses"), QVariant::fromValue(nullptr));
        }
        m.insert(QStringLiteral("overlay"), s.overlay);
    }
    if (s.kind == ReportSection::Kind::timeline) {
        QVariantList rows;
        for (const TimelineRow &r : s.rows) {
            QVariantMap row;
            row.insert(QStringLiteral("icon"), r.iconName);
            row.insert(QStringLiteral("glyph"), QString(r.iconGlyph));
            row.insert(QStringLiteral("iconOutlined"), r.iconOutlined);
            row.insert(QStringLiteral("iconColor"), r.iconColor);
            row.insert(QStringLiteral("text"), r.text);
            row.insert(QStringLiteral("hasDriftLine"), r.driftLine.has_value());
            row.insert(QStringLiteral("driftLine"), r.driftLine.value_or(QString()));
            row.insert(QStringLiteral("ago"), r.ago);
            rows.append(row);
        }
        m.insert(QStringLiteral("rows"), rows);
    }
    return m;
}

}  // namespace

PatternReport::PatternReport(QObject *parent) : QObject(parent), m_content(std::make_unique<ReportContent>()) {}

PatternReport::~PatternReport() = default;

void PatternReport::setContent(std::shared_ptr<const ChannelPattern> pattern, PatternWindow window,
                               std::function<void(PatternWindow)> onWindowChanged)
{
    if (pattern != m_pattern)
        m_index = pattern ? std::make_unique<PatternIndex>(*pattern) : nullptr;
    m_pattern = std::move(pattern);
    m_window = window;
    m_onWindowChanged = std::move(onWindowChanged);
    rebuild();
}

void PatternReport::setClock(PatternClock clock)
{
    m_clock = std::move(clock);
    rebuild();
}

void PatternReport::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
    rebuild();
}

void PatternReport::rebuild()
{
    if (m_pattern) {
        *m_content = buildReportContent(*m_pattern, *m_index, m_window, m_clock, PatternPalette(m_dark));
    } else {
        *m_content = ReportContent{};
        m_content->window = m_window;
    }
    m_sections.clear();
    m_sections.reserve(m_content->sections.size());
    for (const ReportSection &s : m_content->sections)
        m_sections.append(toVariant(s));
    ++m_buildCount;
    emit contentChanged();
}

QStringList PatternReport::windowLabels() const { return {QStringLiteral("All time"), QStringLiteral("Last 30 days")}; }

QVariantList PatternReport::chips() const
{
    QVariantList out;
    for (const StatusChip &c : m_content->chips) {
        QVariantMap m;
        m.insert(QStringLiteral("label"), c.label.toUpper());
        m.insert(QStringLiteral("value"), c.value);
        out.append(m);
    }
    return out;
}

QVariantList PatternReport::rampColors() const
{
    QVariantList out;
    for (const QColor &c : PatternPalette(m_dark).rampColors())
        out.append(c);
    return out;
}

QVariantList PatternReport::overlayKeys() const
{
    const PatternPalette palette(m_dark);
    QVariantList out;
    for (SlotClass c : {SlotClass::tight, SlotClass::defaultRate, SlotClass::relaxed, SlotClass::asleep}) {
        QVariantMap m;
        m.insert(QStringLiteral("color"), palette.slotColor(c));
        m.insert(QStringLiteral("label"), slotClassLabel(c));
        out.append(m);
    }
    return out;
}

void PatternReport::pickWindow(int index)
{
    if (index != 0 && index != 1)
        return;
    const PatternWindow picked = index == 1 ? PatternWindow::recent30 : PatternWindow::allTime;
    if (picked == m_window)
        return;
    if (m_onWindowChanged)
        m_onWindowChanged(picked);
}
