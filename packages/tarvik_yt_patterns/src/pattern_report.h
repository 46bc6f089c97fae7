#pragma once

#include "pattern_clock.h"
#include "pattern_window.h"
#include "pattern_models.h"
#include "pattern_report_rows.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include <functional>
#include <memory>

namespace tarvik_yt_patterns {
struct ReportContent;
class PatternIndex;
}

// The full report of one channel's pattern as QML lays it out. It is given the pattern, the
// chosen window and the callback for a change of window; every build reads the clock and the
// UTC offset afresh (on a new pattern or window and on a change of theme, never on a resize).
// What never changes for one pattern (event times per kind, rotated all-time histograms) is
// kept until the next pattern so that a rebuild stays cheap.
class PatternReport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(bool hasPattern READ hasPattern NOTIFY contentChanged)
    // 0 = "All time", 1 = "Last 30 days".
    Q_PROPERTY(int windowIndex READ windowIndex NOTIFY contentChanged)
    Q_PROPERTY(QStringList windowLabels READ windowLabels CONSTANT)
    // patternStatusChip values.
    Q_PROPERTY(QVariantList chips READ chipList NOTIFY contentChanged)
    // patternSection values, in the order shown.
    Q_PROPERTY(QVariantList sections READ sectionList NOTIFY contentChanged)
    Q_PROPERTY(QVariantList rampColors READ rampColors NOTIFY contentChanged)
    Q_PROPERTY(QString rampFewerText READ rampFewerText CONSTANT)
    Q_PROPERTY(QString rampMoreText READ rampMoreText CONSTANT)
    // patternOverlayKey values for tight, defaultRate, relaxed, asleep.
    Q_PROPERTY(QVariantList overlayKeys READ overlayKeyList NOTIFY contentChanged)
    Q_PROPERTY(int buildCount READ buildCount NOTIFY contentChanged)

public:
    explicit PatternReport(QObject *parent = nullptr);
    ~PatternReport() override;

    void setContent(std::shared_ptr<const ChannelPattern> pattern, PatternWindow window,
                    std::function<void(PatternWindow)> onWindowChanged);
    void setClock(tarvik_yt_patterns::PatternClock clock);

    const tarvik_yt_patterns::ReportContent &content() const { return *m_content; }
    PatternWindow window() const { return m_window; }

    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool hasPattern() const { return bool(m_pattern); }
    int windowIndex() const { return m_window == PatternWindow::recent30 ? 1 : 0; }
    QStringList windowLabels() const;
    QList<PatternStatusChip> chips() const;
    QVariantList chipList() const;
    const QList<PatternSection> &sections() const { return m_sections; }
    QVariantList sectionList() const { return m_sectionList; }
    QVariantList rampColors() const;
    QString rampFewerText() const { return QStringLiteral("Fewer"); }
    QString rampMoreText() const { return QStringLiteral("More go-lives"); }
    QList<PatternOverlayKey> overlayKeys() const;
    QVariantList overlayKeyList() const;
    int buildCount() const { return m_buildCount; }

    // The user picked a segment; picking the selected one does nothing.
    Q_INVOKABLE void pickWindow(int index);
    // Builds again now (reads the clock afresh).
    Q_INVOKABLE void rebuild();

signals:
    void darkChanged();
    void contentChanged();

private:
    std::shared_ptr<const ChannelPattern> m_pattern;
    std::unique_ptr<tarvik_yt_patterns::PatternIndex> m_index;
    PatternWindow m_window = PatternWindow::allTime;
    std::function<void(PatternWindow)> m_onWindowChanged;
    tarvik_yt_patterns::PatternClock m_clock;
    std::unique_ptr<tarvik_yt_patterns::ReportContent> m_content;
    QList<PatternSection> m_sections;
    QVariantList m_sectionList;  // m_sections as QML reads them
    bool m_dark = false;
    int m_buildCount = 0;
};
