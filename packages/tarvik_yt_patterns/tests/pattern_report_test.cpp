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
        report.setClock(fixedPatternClock(Instant(std::chrono::hours(24 * 400)), QTimeZone::utc()));
        QVERIFY(!report.hasPattern());
        QVERIFY(report.sections().isEmpty());

        QList<PatternWindow> picked;
        report.setContent(pattern, PatternWindow::allTime, [&](PatternWindow w) { picked << w; });
        QCOMPARE(report.windowLabels(), (QStringList{"All time", "Last 30 days"}));
        const QVariantList chips = report.chips();
        QCOMPARE(chips.first().toMap().value("label").toString(), QStringLiteral("STATE"));
        QCOMPARE(chips.at(1).toMap().value("label").toString(), QStringLiteral("POLL INTERVAL"));
        QCOMPARE(chips.last().toMap().value("value").toString(), QStringLiteral("Medium"));

        QStringList kinds;
        for (const QVariant &s : report.sections())
            kinds << s.toMap().value("kind").toString();
        QCOMPARE(kinds, (QStringList{"heading", "heatmap", "rampLegend", "note", "heading", "note", "heatmap",
                                     "overlayLegend", "note", "heading", "timeline"}));
        const QVariantMap heat = report.sections().at(1).toMap();
        QCOMPARE(heat.value("counts").toList().size(), 168);
        QCOMPARE(heat.value("counts").toList().at(1).toLongLong(), 3);
        QVERIFY(heat.value("slotClasses").isNull());
        const QVariantMap overlay = report.sections().at(6).toMap();
        QCOMPARE(overlay.value("slotClasses").toList().at(0).toInt(), int(SlotClass::asleep));
        QVERIFY(overlay.value("overlay").toBool());
        const QVariantMap row = report.sections().last().toMap().value("rows").toList().first().toMap();
        QCOMPARE(row.value("text").toString(), QStringLiteral("Upload"));
        QCOMPARE(row.value("icon").toString(), QStringLiteral("upload"));
        QVERIFY(row.value("iconOutlined").toBool());
        QCOMPARE(row.value("ago").toString(), QStringLiteral("400d ago"));
        QCOMPARE(row.value("iconColor").value<QColor>(), QColor::fromRgba(0xFF2563EB));

        // Theme change rebuilds with the other colours; legends follow.
        QSignalSpy rebuilt(&report, &PatternReport::contentChanged);
        report.setDark(true);
        QCOMPARE(rebuilt.size(), 1);
        QCOMPARE(
            report.sections().last().toMap().value("rows").toList().first().toMap().value("iconColor").value<QColor>(),
            QColor::fromRgba(0xFF3B82F6));
        QCOMPARE(report.rampColors().first().value<QColor>(), QColor::fromRgba(0xFF123A5E));
        QCOMPARE(report.overlayKeys().size(), 4);
        QCOMPARE(report.overlayKeys().last().toMap().value("label").toString(),
                 QStringLiteral("Asleep \u00B7 don\u2019t poll"));
        report.setDark(true);
        QCOMPARE(rebuilt.size(), 1);

        // Picking: the other segment calls back; the selected one and bad indexes do nothing.
        report.pickWindow(0);
        report.pickWindow(7);
        QVERIFY(picked.isEmpty());
        report.pickWindow(1);
        QCOMPARE(picked, QList<PatternWindow>{PatternWindow::recent30});
        QCOMPARE(report.windowIndex(), 0);  // the owner decides
    }
};

QTEST_MAIN(PatternReportTest)
#include "pattern_report_test.moc"
