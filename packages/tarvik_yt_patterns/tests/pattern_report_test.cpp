/*
 * Drives PatternReport the way QML would. It builds a ChannelPattern from a small JSON document,
 * pins the report's clock, and hands the pattern over with a window callback. It then checks the
 * chips, the section kinds as QML reads them, a theme switch and window picking. The order of
 * steps matters. The clock is set before setContent so that the timeline's "ago" text is computed
 * against it. The signal spy is attached before setDark so that only the theme rebuild is counted.
 */
#include "pattern_report.h"
#include "pattern_report_content.h"

#include "support/clocks/pattern_test_clock.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace tarvik_yt_patterns;

// The QML face of the report: what QML reads, and when it is rebuilt.
class PatternReportTest : public QObject {
    Q_OBJECT
private slots:
    void exposesContent()
    {
        const auto doc = QJsonDocument::fromJson(R"({"liveObservations":4,"liveHistogram":[0,3],
            "slotCadence":["asleep"],"events":[{"kind":"upload","at":0}]})");
        auto pattern = std::make_shared<const ChannelPattern>(ChannelPattern::fromJson(doc.object()));
        PatternReport report;
        // A fixed instant 400 days after the epoch. The upload event at time 0 therefore reads as
        // "400d ago" in the timeline row below.
        report.setClock(fixedPatternClock(Instant(std::chrono::hours(24 * 400)), QTimeZone::utc()));
        // Before setContent the report holds no pattern and exposes no sections.
        QVERIFY(!report.hasPattern());
        QVERIFY(report.sections().isEmpty());

        QList<PatternWindow> picked;
        // The callback only records each window the report asks for. The report's own selected
        // index stays where it was.
        report.setContent(pattern, PatternWindow::allTime, [&](PatternWindow w) { picked << w; });
        QCOMPARE(report.windowLabels(), (QStringList{"All time", "Last 30 days"}));
        const QList<PatternStatusChip> chips = report.chips();
        QCOMPARE(chips.first().label, QStringLiteral("STATE"));
        QCOMPARE(chips.at(1).label, QStringLiteral("POLL INTERVAL"));
        QCOMPARE(chips.last().value, QStringLiteral("Medium"));
        QCOMPARE(report.chipList().size(), chips.size());
        QCOMPARE(report.chipList().first().value<PatternStatusChip>().label, QStringLiteral("STATE"));

        // The sections as QML reads them: each a patternSection whose kind QML names.
        const QMetaEnum kindNames = QMetaEnum::fromType<PatternSectionKind::Kind>();
        QStringList kinds;
        for (const QVariant &s : report.sectionList())
            kinds << QString::fromLatin1(kindNames.valueToKey(s.value<PatternSection>().kind));
        QCOMPARE(kinds, (QStringList{"Heading", "Heatmap", "RampLegend", "Note", "Heading", "Note", "Heatmap",
                                     "OverlayLegend", "Note", "Heading", "Timeline"}));
        const PatternSection heat = report.sectionList().at(1).value<PatternSection>();
        // The heatmap carries 168 counts even though the histogram gave only two values. Index 1
        // holds that histogram's 3.
        QCOMPARE(heat.countList().size(), 168);
        QCOMPARE(heat.countList().at(1).toLongLong(), 3);
        // The plain heatmap has no slot classes. Only the overlay heatmap at index 6 carries them,
        // here the single "asleep" cadence.
        QVERIFY(heat.slotClassList().isNull());
        const PatternSection overlay = report.sections().at(6);
        QCOMPARE(overlay.slotClassList().toList().at(0).toInt(), int(SlotClass::asleep));
        QVERIFY(overlay.overlay);
        const PatternTimelineRow row = report.sections().last().rowList().first().value<PatternTimelineRow>();
        QCOMPARE(row.text, QStringLiteral("Upload"));
        QCOMPARE(row.icon, QStringLiteral("upload"));
        QVERIFY(row.iconOutlined);
        QVERIFY(!row.hasDriftLine);
        QCOMPARE(row.ago, QStringLiteral("400d ago"));
        QCOMPARE(row.iconColor, QColor::fromRgba(0xFF2563EB));

        // Theme change rebuilds with the other colours; legends follow.
        QSignalSpy rebuilt(&report, &PatternReport::contentChanged);
        report.setDark(true);
        // The spy confirms that a theme switch emits exactly one rebuild.
        QCOMPARE(rebuilt.size(), 1);
        QCOMPARE(report.sections().last().rows.first().iconColor, QColor::fromRgba(0xFF3B82F6));
        QCOMPARE(report.rampColors().first().value<QColor>(), QColor::fromRgba(0xFF123A5E));
        QCOMPARE(report.overlayKeyList().size(), 4);
        QCOMPARE(report.overlayKeyList().last().value<PatternOverlayKey>().label,
                 QStringLiteral("Asleep \u00B7 don\u2019t poll"));
        report.setDark(true);
        // Setting the same theme again emits nothing more.
        QCOMPARE(rebuilt.size(), 1);

        // Picking: the other segment calls back; the selected one and bad indexes do nothing.
        report.pickWindow(0);
        // Index 0 is the window already selected and 7 is out of range, so neither call reaches
        // the callback.
        report.pickWindow(7);
        QVERIFY(picked.isEmpty());
        report.pickWindow(1);
        QCOMPARE(picked, QList<PatternWindow>{PatternWindow::recent30});
        QCOMPARE(report.windowIndex(), 0);  // the owner decides
    }
};

QTEST_MAIN(PatternReportTest)
#include "pattern_report_test.moc"
