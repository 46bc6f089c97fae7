/*
 * Exposes one channel's built report to QML. setContent, setClock and setDark feed rebuild, which
 * calls buildReportContent with the cached PatternIndex. rebuild then copies the sections into a
 * QVariantList that QML reads until the next build. Chips, ramp colours and overlay keys are
 * worked out again on every read from the stored content and the dark flag.
 */
#include "pattern_report.h"

#include "models/keyed_list_model.h"
#include "pattern_report_content.h"

using namespace tarvik_yt_patterns;

PatternReport::PatternReport(QObject *parent) : QObject(parent), m_content(std::make_unique<ReportContent>()) {}

PatternReport::~PatternReport() = default;

void PatternReport::setContent(std::shared_ptr<const ChannelPattern> pattern, PatternWindow window,
                               std::function<void(PatternWindow)> onWindowChanged)
{
    // The index is rebuilt only when the shared pointer points at a different pattern object.
    // Passing the same pattern with a new window keeps the cached event times and rotations.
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
        // Without a pattern the content is emptied, but it still carries the chosen window.
        m_content->window = m_window;
    }
    m_sections.clear();
    m_sections.reserve(m_content->sections.size());
    for (const ReportSection &s : m_content->sections)
        m_sections.append(PatternSection::of(s));
    m_sectionList = variantListOf(m_sections);
    // buildCount rises on every build, including builds with no pattern.
    ++m_buildCount;
    emit contentChanged();
}

QStringList PatternReport::windowLabels() const { return {QStringLiteral("All time"), QStringLiteral("Last 30 days")}; }

QList<PatternStatusChip> PatternReport::chips() const
{
    QList<PatternStatusChip> out;
    out.reserve(m_content->chips.size());
    for (const StatusChip &c : m_content->chips)
        out.append({c.label.toUpper(), c.value});
    return out;
}

QVariantList PatternReport::chipList() const { return variantListOf(chips()); }

QVariantList PatternReport::rampColors() const
{
    QVariantList out;
    for (const QColor &c : PatternPalette(m_dark).rampColors())
        out.append(c);
    return out;
}

QList<PatternOverlayKey> PatternReport::overlayKeys() const
{
    const PatternPalette palette(m_dark);
    QList<PatternOverlayKey> out;
    for (SlotClass c : {SlotClass::tight, SlotClass::defaultRate, SlotClass::relaxed, SlotClass::asleep})
        out.append({palette.slotColor(c), slotClassLabel(c)});
    return out;
}

QVariantList PatternReport::overlayKeyList() const { return variantListOf(overlayKeys()); }

void PatternReport::pickWindow(int index)
{
    if (index != 0 && index != 1)
        return;
    const PatternWindow picked = index == 1 ? PatternWindow::recent30 : PatternWindow::allTime;
    // m_window is not changed here. The new window takes effect only when setContent is called
    // again, so calling the callback is the only outcome, and nothing happens when no callback is
    // set.
    if (picked == m_window)
        return;
    if (m_onWindowChanged)
        m_onWindowChanged(picked);
}
