/*
 * Checks how ChannelPattern::fromJson turns a JSON object into a pattern. It covers defaults for
 * absent or null keys, truncation of fractions toward zero, exact 64-bit integers, bounds on
 * instants, and which error kind and key a malformed value raises. Fixtures go through obj(),
 * which aborts on bad JSON, and readOutcome(), which turns the two thrown error types into a
 * comparable pair. The slot and conflict text mappers and the PatternEvent kind predicates are
 * checked on their own with exact strings. Each X_data slot feeds rows to the slot X, which
 * QFETCHes its columns.
 */
#include "pattern_models.h"

#include <QJsonDocument>
#include <QtTest>

using namespace std::chrono_literals;
using tarvik_yt_patterns::Instant;

namespace {

// A syntax error or a non-object top level calls qFatal, which stops the whole test binary rather
// than failing one row, so every fixture here must be a well-formed JSON object.
QJsonObject obj(const QByteArray &json)
{
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture: %s", json.constData());
    return doc.object();
}

// "" when the read succeeds, else "TypeError" / "RangeError" plus the error text.
QPair<QString, QString> readOutcome(const QByteArray &json)
{
    try {
        // The parsed pattern is discarded; callers care only whether the read throws, and how.
        ChannelPattern::fromJson(obj(json));
        return {QString(), QString()};
    } catch (const RangeError &e) {
        return {QStringLiteral("RangeError"), e.toString()};
    } catch (const TypeError &e) {
        return {QStringLiteral("TypeError"), e.toString()};
    }
}

}  // namespace

class PatternModelsTest : public QObject {
    Q_OBJECT
private slots:
    // An empty object must give zero counts, empty lists, no median drift, liveStatus "none", no
    // override and no last edge. The second half proves that null under every known key reads
    // exactly like a missing key, using ChannelPattern's operator==.
    void emptyObjectGivesDefaults()
    {
        const ChannelPattern p = ChannelPattern::fromJson(QJsonObject());
        QVERIFY(p.liveHistogram.isEmpty());
        QVERIFY(p.scheduledHistogram.isEmpty());
        QVERIFY(p.slotCadence.isEmpty());
        QCOMPARE(p.liveObservations, 0);
        QCOMPARE(p.scheduledObservations, 0);
        QVERIFY(!p.medianDrift);
        QCOMPARE(p.driftSampleCount, 0);
        QCOMPARE(p.liveStatus, QStringLiteral("none"));
        QVERIFY(!p.adminOverrideMs);
        QCOMPARE(p.effectiveBaseMs, 0);
        QVERIFY(!p.lastEdgeAt);
        QCOMPARE(p.allowQuietHours, false);
        QVERIFY(p.events.isEmpty());
        // Every key null reads the same as every key absent.
        const ChannelPattern n = ChannelPattern::fromJson(obj(R"({
            "channelId": null, "title": null, "liveHistogram": null, "uploadHistogram": null,
            "scheduledHistogram": null, "liveObservations": null, "uploadObservations": null,
            "scheduledObservations": null, "driftSummary": null, "slotCadence": null,
            "pollingProposal": null, "proposalConflicts": null, "liveStatus": null,
            "scheduledStartTime": null, "adminOverrideMs": null, "effectiveBaseMs": null,
            "lastEdgeAt": null, "allowQuietHours": null, "events": null})"));
        QVERIFY(n == p);
    }

    // Sets every known key at once, plus an unknown key that must be ignored rather than rejected.
    void fullObject()
    {
        const ChannelPattern p = ChannelPattern::fromJson(obj(R"({
            "channelId": "UC1", "title": "T", "liveHistogram": [1.9, 2, -3.7],
            "uploadHistogram": [4], "scheduledHistogram": [0, 5],
            "liveObservations": 4.7, "uploadObservations": 1, "scheduledObservations": 12,
            "driftSummary": {"medianDriftMs": 90000.9, "sampleCount": 7},
            "slotCadence": ["tight", "Default", null, "asleep", "default", "relaxed", "x"],
            "pollingProposal": ["relaxed"], "proposalConflicts": ["overPoll", null, "ok"],
            "liveStatus": "upcoming", "scheduledStartTime": "2024-01-01T00:00:00Z",
            "adminOverrideMs": 60000, "effectiveBaseMs": 300000.5, "lastEdgeAt": 1700000000123,
            "allowQuietHours": true, "unknownKey": {"anything": [1, "x"]},
            "events": [
              {"kind": "scheduled", "videoId": "v", "title": "Show", "at": 1000.9,
               "actualStartTime": "2024-01-01T18:07:00Z", "scheduledStartTime": "2024-01-01T18:00:00Z",
               "driftMs": -300000},
              {}
            ]})"));
        // Fractions truncate toward zero rather than round: 1.9 becomes 1 and -3.7 becomes -3.
        QCOMPARE(p.liveHistogram, (QList<std::int64_t>{1, 2, -3}));
        QCOMPARE(p.scheduledHistogram, (QList<std::int64_t>{0, 5}));
        QCOMPARE(p.liveObservations, 4);
        QCOMPARE(p.scheduledObservations, 12);
        // A median of 90000.9 ms truncates to exactly 90000 ms.
        QVERIFY(p.medianDrift == 90000ms);
        QCOMPARE(p.driftSampleCount, 7);
        // Slot texts match case-sensitively: "Default", null and "x" become unknown, while
        // lowercase "default" maps to defaultRate. A null element is tolerated here, though a
        // number element is a TypeError in failures().
        QCOMPARE(p.slotCadence,
                 (QList<SlotClass>{SlotClass::tight, SlotClass::unknown, SlotClass::unknown, SlotClass::asleep,
                                   SlotClass::defaultRate, SlotClass::relaxed, SlotClass::unknown}));
        QCOMPARE(p.liveStatus, QStringLiteral("upcoming"));
        QVERIFY(p.adminOverrideMs == 60000);
        QCOMPARE(p.effectiveBaseMs, 300000);
        QVERIFY(p.lastEdgeAt == Instant(1700000000123ms));
        QCOMPARE(p.allowQuietHours, true);
        QCOMPARE(p.events.size(), 2);

        const PatternEvent &e = p.events[0];
        QCOMPARE(e.kind, QStringLiteral("scheduled"));
        QVERIFY(e.isScheduled() && !e.isUpload());
        QCOMPARE(e.title, std::optional<QString>(QStringLiteral("Show")));
        // Event times truncate too: 1000.9 becomes 1000 ms.
        QVERIFY(e.at == Instant(1000ms));
        QCOMPARE(e.actualStartTime, std::optional<QString>(QStringLiteral("2024-01-01T18:07:00Z")));
        QCOMPARE(e.scheduledStartTime, std::optional<QString>(QStringLiteral("2024-01-01T18:00:00Z")));
        // driftMs -300000 is a signed duration of -5 minutes.
        QVERIFY(e.drift == -5min);

        const PatternEvent &d = p.events[1];
        // An empty event object defaults its kind to "live", so neither predicate holds, and its
        // time to the epoch, Instant{}.
        QCOMPARE(d.kind, QStringLiteral("live"));
        QVERIFY(!d.isScheduled() && !d.isUpload());
        QVERIFY(!d.title && !d.actualStartTime && !d.scheduledStartTime && !d.drift);
        QVERIFY(d.at == Instant{});
    }

    // The presence of the summary object, not of its fields, decides whether a median exists.
    // Absent or null gives none, but any object, even {} or one with a null median, gives 0 ms
    // with the listed sample count.
    void driftSummary_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("hasMedian");
        QTest::addColumn<qint64>("medianMs");
        QTest::addColumn<qint64>("samples");
        QTest::newRow("absent") << QByteArray("{}") << false << 0LL << 0LL;
        QTest::newRow("null") << QByteArray(R"({"driftSummary": null})") << false << 0LL << 0LL;
        QTest::newRow("empty object") << QByteArray(R"({"driftSummary": {}})") << true << 0LL << 0LL;
        QTest::newRow("null median") << QByteArray(R"({"driftSummary": {"medianDriftMs": null, "sampleCount": 3}})")
                                     << true << 0LL << 3LL;
        // Both fields truncate toward zero: -1500.9 becomes -1500, and a sample count of 2.9
        // becomes 2.
        QTest::newRow("negative, truncated")
            << QByteArray(R"({"driftSummary": {"medianDriftMs": -1500.9, "sampleCount": 2.9}})") << true << -1500LL
            << 2LL;
    }
    void driftSummary()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, hasMedian);
        QFETCH(qint64, medianMs);
        QFETCH(qint64, samples);
        const ChannelPattern p = ChannelPattern::fromJson(obj(json));
        QCOMPARE(p.medianDrift.has_value(), hasMedian);
        // An empty optional has no count to compare, so the median is dereferenced only when one
        // is expected.
        if (hasMedian)
            QCOMPARE(p.medianDrift->count(), medianMs);
        QCOMPARE(p.driftSampleCount, samples);
    }

    // Each number is read both as a count and as a histogram element, so both paths must agree.
    // -4.7 gives -4, 0.99 gives 0 and 1.5e3 gives 1500. 2^53+1 and the int64 limits must come back
    // exact, which a read through a double alone cannot give, since 9007199254740993 has no exact
    // double.
    void integers_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("4.7") << QByteArray("4.7") << 4LL;
        QTest::newRow("-4.7") << QByteArray("-4.7") << -4LL;
        QTest::newRow("0.99") << QByteArray("0.99") << 0LL;
        QTest::newRow("exponent") << QByteArray("1.5e3") << 1500LL;
        QTest::newRow("2^53+1 exact") << QByteArray("9007199254740993") << 9007199254740993LL;
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << std::numeric_limits<qint64>::max();
        QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min();
    }
    void integers()
    {
        QFETCH(QByteArray, number);
        QFETCH(qint64, expected);
        const ChannelPattern p = ChannelPattern::fromJson(
            obj("{\"liveObservations\": " + number + ", \"liveHistogram\": [" + number + "]}"));
        QCOMPARE(p.liveObservations, expected);
        QCOMPARE(p.liveHistogram, QList<std::int64_t>{expected});
    }

    // Valid instants run from -8640000000000000 to 8640000000000000 ms inclusive, 100 million days
    // either side of the epoch. A fraction past the top bound still passes, but a whole
    // millisecond past either end, or 1e300, raises RangeError.
    void instants_data()
    {
        QTest::addColumn<QByteArray>("ms");
        QTest::addColumn<bool>("ok");
        QTest::newRow("max") << QByteArray("8640000000000000") << true;
        QTest::newRow("min") << QByteArray("-8640000000000000") << true;
        QTest::newRow("max fraction") << QByteArray("8640000000000000.5") << true;
        QTest::newRow("max + 1") << QByteArray("8640000000000001") << false;
        QTest::newRow("min - 1") << QByteArray("-8640000000000001") << false;
        QTest::newRow("huge") << QByteArray("1e300") << false;
    }
    void instants()
    {
        QFETCH(QByteArray, ms);
        QFETCH(bool, ok);
        // Each bound is tried in both places an instant is read: the pattern's lastEdgeAt and an
        // event's at.
        for (const QByteArray &json : {"{\"lastEdgeAt\": " + ms + "}", "{\"events\": [{\"at\": " + ms + "}]}"}) {
            const auto [kind, text] = readOutcome(json);
            QCOMPARE(kind, ok ? QString() : QStringLiteral("RangeError"));
        }
    }

    // Every failing shape, with the error kind and a piece of its text (the first bad key).
    void failures_data()
    {
        // Wrong types or shapes raise TypeError, and numbers outside int64 raise RangeError: 1e19,
        // -1e19, or 9223372036854775808, one past int64 max. A bad array element is named with its
        // index, as liveHistogram[1].
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("where");
        const QString T = QStringLiteral("TypeError"), R = QStringLiteral("RangeError");
        QTest::newRow("numeric channelId") << QByteArray(R"({"channelId": 5})") << T << "\"channelId\"";
        QTest::newRow("title object") << QByteArray(R"({"title": {}})") << T << "\"title\"";
        QTest::newRow("histogram object") << QByteArray(R"({"liveHistogram": {}})") << T << "\"liveHistogram\"";
        QTest::newRow("histogram null element")
            << QByteArray(R"({"liveHistogram": [1, null, 2]})") << T << "\"liveHistogram[1]\"";
        QTest::newRow("histogram text element")
            << QByteArray(R"({"scheduledHistogram": ["1"]})") << T << "\"scheduledHistogram[0]\"";
        // Nothing in these tests reads uploadHistogram or uploadObservations back, yet a bad value
        // under either still fails the read.
        QTest::newRow("dropped histogram")
            << QByteArray(R"({"uploadHistogram": [true]})") << T << "\"uploadHistogram[0]\"";
        QTest::newRow("histogram huge element")
            << QByteArray(R"({"liveHistogram": [1e19]})") << R << "\"liveHistogram[0]\"";
        QTest::newRow("count as text") << QByteArray(R"({"liveObservations": "4"})") << T << "\"liveObservations\"";
        QTest::newRow("count huge") << QByteArray(R"({"liveObservations": 9223372036854775808})") << R
                                    << "\"liveObservations\"";
        QTest::newRow("count -huge") << QByteArray(R"({"scheduledObservations": -1e19})") << R
                                     << "\"scheduledObservations\"";
        QTest::newRow("dropped count") << QByteArray(R"({"uploadObservations": []})") << T << "\"uploadObservations\"";
        QTest::newRow("driftSummary array") << QByteArray(R"({"driftSummary": []})") << T << "\"driftSummary\"";
        // For keys inside driftSummary, the expected piece is the bare name, without the quotes
        // the other rows require.
        QTest::newRow("median text") << QByteArray(R"({"driftSummary": {"medianDriftMs": "1"}})") << T
                                     << "medianDriftMs";
        QTest::newRow("sampleCount bool")
            << QByteArray(R"({"driftSummary": {"sampleCount": true}})") << T << "sampleCount";
        QTest::newRow("cadence number") << QByteArray(R"({"slotCadence": ["tight", 1]})") << T << "\"slotCadence[1]\"";
        QTest::newRow("cadence text") << QByteArray(R"({"slotCadence": "tight"})") << T << "\"slotCadence\"";
        QTest::newRow("proposal object") << QByteArray(R"({"pollingProposal": [{}]})") << T << "\"pollingProposal[0]\"";
        QTest::newRow("conflicts number")
            << QByteArray(R"({"proposalConflicts": ["overPoll", 3]})") << T << "\"proposalConflicts[1]\"";
        QTest::newRow("liveStatus bool") << QByteArray(R"({"liveStatus": false})") << T << "\"liveStatus\"";
        QTest::newRow("scheduledStartTime number")
            << QByteArray(R"({"scheduledStartTime": 0})") << T << "\"scheduledStartTime\"";
        QTest::newRow("override text") << QByteArray(R"({"adminOverrideMs": "60000"})") << T << "\"adminOverrideMs\"";
        QTest::newRow("base array") << QByteArray(R"({"effectiveBaseMs": [1]})") << T << "\"effectiveBaseMs\"";
        QTest::newRow("lastEdgeAt text") << QByteArray(R"({"lastEdgeAt": "2024"})") << T << "\"lastEdgeAt\"";
        QTest::newRow("quiet hours text") << QByteArray(R"({"allowQuietHours": "true"})") << T << "\"allowQuietHours\"";
        // allowQuietHours must be a JSON boolean; neither the text "true" nor the number 1 is
        // coerced.
        QTest::newRow("quiet hours number") << QByteArray(R"({"allowQuietHours": 1})") << T << "\"allowQuietHours\"";
        QTest::newRow("events object") << QByteArray(R"({"events": {}})") << T << "\"events\"";
        QTest::newRow("event text element") << QByteArray(R"({"events": [{}, "x"]})") << T << "\"events[1]\"";
        // Keys inside an event are expected by their own quoted name; these rows do not require
        // the events index to appear in the text.
        QTest::newRow("event kind number") << QByteArray(R"({"events": [{"kind": 1}]})") << T << "\"kind\"";
        QTest::newRow("event videoId number") << QByteArray(R"({"events": [{"videoId": 1}]})") << T << "\"videoId\"";
        QTest::newRow("event at text") << QByteArray(R"({"events": [{"at": "0"}]})") << T << "\"at\"";
        QTest::newRow("event start number")
            << QByteArray(R"({"events": [{"actualStartTime": 1}]})") << T << "\"actualStartTime\"";
        QTest::newRow("event drift text") << QByteArray(R"({"events": [{"driftMs": "1"}]})") << T << "\"driftMs\"";
        QTest::newRow("event drift huge") << QByteArray(R"({"events": [{"driftMs": 1e30}]})") << R << "\"driftMs\"";
        // The first bad value in reading order wins, whatever the key order of the text.
        QTest::newRow("reading order") << QByteArray(R"({"events": 5, "allowQuietHours": 1, "channelId": 3})") << T
                                       << "\"channelId\"";
        // With channelId valid, allowQuietHours is reported ahead of the bad events value, so
        // allowQuietHours is checked before events.
        QTest::newRow("reading order 2") << QByteArray(R"({"events": 5, "allowQuietHours": 1})") << T
                                         << "\"allowQuietHours\"";
    }
    // QVERIFY2 prints the full message when the expected key is missing from it, so a mismatch
    // shows what was actually reported.
    void failures()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, kind);
        QFETCH(QString, where);
        const auto [gotKind, text] = readOutcome(json);
        QCOMPARE(gotKind, kind);
        QVERIFY2(text.contains(where), qPrintable(text));
        QVERIFY(text.startsWith(kind + QStringLiteral(": ")));
    }

    // Both mappers are exact and case-sensitive and never fail. An unrecognized slot text gives
    // unknown, and an unrecognized conflict text, including "overpoll" and the empty string, gives
    // ok. defaultRate comes from "default", not from the enumerator's own name.
    void slotTexts()
    {
        QCOMPARE(slotClassFromText(QStringLiteral("tight")), SlotClass::tight);
        QCOMPARE(slotClassFromText(QStringLiteral("default")), SlotClass::defaultRate);
        QCOMPARE(slotClassFromText(QStringLiteral("relaxed")), SlotClass::relaxed);
        QCOMPARE(slotClassFromText(QStringLiteral("asleep")), SlotClass::asleep);
        QCOMPARE(slotClassFromText(QStringLiteral("Asleep")), SlotClass::unknown);
        QCOMPARE(slotClassFromText(QStringLiteral("defaultRate")), SlotClass::unknown);
        QCOMPARE(slotClassFromText(QString()), SlotClass::unknown);
        QCOMPARE(slotConflictFromText(QStringLiteral("underPoll")), SlotConflict::underPoll);
        QCOMPARE(slotConflictFromText(QStringLiteral("overPoll")), SlotConflict::overPoll);
        QCOMPARE(slotConflictFromText(QStringLiteral("overpoll")), SlotConflict::ok);
        QCOMPARE(slotConflictFromText(QString()), SlotConflict::ok);
    }

    // kind is stored verbatim whatever its text, while isUpload and isScheduled match only the
    // exact lowercase words; "Upload" and "premiere" satisfy neither.
    void eventKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("scheduled");
        QTest::newRow("live") << "live" << false << false;
        QTest::newRow("upload") << "upload" << true << false;
        QTest::newRow("scheduled") << "scheduled" << false << true;
        QTest::newRow("Upload") << "Upload" << false << false;
        QTest::newRow("other") << "premiere" << false << false;
    }
    void eventKinds()
    {
        QFETCH(QString, kind);
        QFETCH(bool, upload);
        QFETCH(bool, scheduled);
        QJsonObject o;
        o.insert(QStringLiteral("kind"), kind);
        // PatternEvent::fromJson is used directly here, outside any pattern.
        const PatternEvent e = PatternEvent::fromJson(o);
        QCOMPARE(e.kind, kind);
        QCOMPARE(e.isUpload(), upload);
        QCOMPARE(e.isScheduled(), scheduled);
    }
};

// No application object is created, which these tests do not need.
QTEST_APPLESS_MAIN(PatternModelsTest)
#include "pattern_models_test.moc"
