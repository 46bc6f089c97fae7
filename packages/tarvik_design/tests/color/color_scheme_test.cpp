// Checks the colour science against the reference library, @material/material-color-utilities
// 0.3.0, pinned exactly in ref/package.json and ref/package-lock.json. Its SchemeTonalSpot with
// MaterialDynamicColors is the scheme a seed generates today (surfaces at tone 98 / 6, the
// surface-container ladder, the fixed roles). The one later release, 0.4.0, keeps that scheme as
// its default colour spec, but its modules import each other without file extensions, so node
// cannot load the package; a version change must come with a fresh ref/reference.json.
#include "color/color_scheme.h"
#include "color/hct.h"
#include "color/tonal_palette.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tarvik::color;

namespace {

// Prints all eight hex digits, alpha first and zero-padded, so 0x0000ff00 prints as "0000ff00" and
// mismatch messages show the full ARGB value.
QString hex(QRgb argb) { return QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')); }

// An unparsable string gives 0 instead of aborting, so a bad entry shows up as an ordinary
// mismatch.
QRgb fromHex(const QJsonValue &value)
{
    bool ok = false;
    const QRgb argb = value.toString().toUInt(&ok, 16);
    return ok ? argb : 0;
}

// Folder holding reference.json, reference.mjs and the node_modules install. Its path comes from a
// preprocessor definition.
const QString kRefDir = QStringLiteral(TARVIK_COLOR_REF_DIR);

// Stops the whole run with qFatal, not just one test, because every test below reads the parsed
// reference.
QJsonObject parse(const QByteArray &bytes, const QString &from)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (!doc.isObject())
        qFatal("reference from %s is not a JSON object: %s", qPrintable(from), qPrintable(error.errorString()));
    return doc.object();
}

}  // namespace

class ColorSchemeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void committedReferenceIsCurrent();
    void schemeMatchesReference_data();
    void schemeMatchesReference();
    void solverMatchesReference();
    void hctOfColorMatchesReference();
    void solverRoundTripsColors();
    void badInputFallsBack_data();
    void badInputFallsBack();
    void seedAlphaIsIgnored();
    void contrastLevelOutOfRangeIsClamped();

private:
    // The checked-in reference.json, always loaded.
    QJsonObject m_committed;
    QJsonObject m_live;  // empty without node
    // The reference every comparison uses: the live output when node ran, otherwise the committed
    // file.
    QJsonObject m_reference;
};

// Loads the committed file first. The live run is attempted only when both a node executable and
// the installed package are present, and in that case its output replaces the committed file as
// the reference.
void ColorSchemeTest::initTestCase()
{
    QFile file(kRefDir + QStringLiteral("/reference.json"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    m_committed = parse(file.readAll(), file.fileName());

    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const bool installed = QDir(kRefDir).exists(QStringLiteral("node_modules/@material/material-color-utilities"));
    if (!node.isEmpty() && installed) {
        QProcess process;
        process.setWorkingDirectory(kRefDir);
        process.start(node, {QStringLiteral("reference.mjs")});
        // Allows the reference script up to 60 seconds. A crash or a non-zero exit fails setup,
        // with the script's stderr as the message.
        QVERIFY2(process.waitForFinished(60000), "node reference.mjs did not finish");
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 process.readAllStandardError().constData());
        m_live = parse(process.readAllStandardOutput(), QStringLiteral("node reference.mjs"));
        m_reference = m_live;
        qInfo("reference: node %s, package %s", qPrintable(node), qPrintable(m_live.value("package").toString()));
    } else {
        m_reference = m_committed;
        qInfo("reference: committed reference.json (node or ref/node_modules missing), package %s",
              qPrintable(m_committed.value("package").toString()));
    }
    // Guards against a reference that parses but holds no schemes, which would otherwise let
    // schemeMatchesReference run zero rows and pass.
    QVERIFY(!m_reference.value("schemes").toArray().isEmpty());
}

void ColorSchemeTest::committedReferenceIsCurrent()
{
    // Without a live run there is nothing to compare the committed file with.
    if (m_live.isEmpty())
        QSKIP("node or ref/node_modules missing");
    // QJsonObject equality compares the whole tree, so one changed value in any entry marks the
    // file as stale.
    QVERIFY2(m_live == m_committed, "ref/reference.json is stale: node reference.mjs > reference.json");
}

void ColorSchemeTest::schemeMatchesReference_data()
{
    QTest::addColumn<QJsonObject>("entry");
    // One data row per scheme entry, named from its fields, for example "<seed> dark contrast 0",
    // so a failing row names its case.
    for (const QJsonValue &value : m_reference.value("schemes").toArray()) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value("seed").toString()
                             + (entry.value("dark").toBool() ? QStringLiteral(" dark") : QStringLiteral(" light"))
                             + QStringLiteral(" contrast %1").arg(entry.value("contrast").toDouble());
        QTest::newRow(qPrintable(name)) << entry;
    }
}

void ColorSchemeTest::schemeMatchesReference()
{
    QFETCH(QJsonObject, entry);
    const bool dark = entry.value("dark").toBool();
    const ColorScheme scheme = schemeFromSeed(fromHex(entry.value("seed")), dark, entry.value("contrast").toDouble());
    QCOMPARE(scheme.dark, dark);

    // The same roles on both sides: every role the reference defines, and no other.
    const QJsonObject roles = entry.value("roles").toObject();
    // Compares sorted role names first, so a role added on either side fails here rather than
    // being skipped by the colour loop below.
    QStringList ours;
    for (const ColorRole &role : colorRoles())
        ours << QString::fromLatin1(role.name);
    QStringList theirs = roles.keys();
    ours.sort();
    theirs.sort();
    QCOMPARE(ours, theirs);

    QStringList mismatches;
    // role.member is a pointer to a ColorScheme member, so one loop reads every role's colour.
    for (const ColorRole &role : colorRoles()) {
        const QRgb expected = fromHex(roles.value(QLatin1String(role.name)));
        // Gathers every mismatch before failing, so one run lists all wrong roles instead of only
        // the first.
        if (scheme.*(role.member) != expected)
            mismatches << QStringLiteral("%1 %2 != %3")
                              .arg(QLatin1String(role.name), hex(scheme.*(role.member)), hex(expected));
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("; "))));
}

void ColorSchemeTest::solverMatchesReference()
{
    const QJsonArray rows = m_reference.value("solver").toArray();
    // Requires a table of more than 1000 rows, so a truncated or missing solver table cannot pass
    // vacuously.
    QVERIFY(rows.size() > 1000);
    QStringList mismatches;
    for (const QJsonValue &value : rows) {
        // Each row is [hue, chroma, tone, expected ARGB hex].
        const QJsonArray row = value.toArray();
        const double hue = row.at(0).toDouble();
        const double chroma = row.at(1).toDouble();
        const double tone = row.at(2).toDouble();
        const QRgb actual = Hct::from(hue, chroma, tone).toInt();
        if (actual != fromHex(row.at(3)))
            mismatches << QStringLiteral("H%1 C%2 T%3: %4 != %5")
                              .arg(hue)
                              .arg(chroma)
                              .arg(tone)
                              .arg(hex(actual), row.at(3).toString());
    }
    // Reports the mismatch count out of the total, and only the first ten cases, to keep the
    // message readable.
    QVERIFY2(mismatches.isEmpty(), qPrintable(QStringLiteral("%1 of %2: ").arg(mismatches.size()).arg(rows.size())
                                              + mismatches.mid(0, 10).join(QStringLiteral("; "))));
}

void ColorSchemeTest::hctOfColorMatchesReference()
{
    // Doubles from two maths libraries: equal up to rounding in the last digits.
    const double tolerance = 1e-9;
    for (const QJsonValue &value : m_reference.value("hct").toArray()) {
        const QJsonObject entry = value.toObject();
        const Hct hct = Hct::fromInt(fromHex(entry.value("argb")));
        const QByteArray what = entry.value("argb").toString().toLatin1();
        QVERIFY2(std::abs(hct.hue() - entry.value("hue").toDouble()) < tolerance, what);
        QVERIFY2(std::abs(hct.chroma() - entry.value("chroma").toDouble()) < tolerance, what);
        QVERIFY2(std::abs(hct.tone() - entry.value("tone").toDouble()) < tolerance, what);
    }
}

void ColorSchemeTest::solverRoundTripsColors()
{
    // Every sRGB colour is its own answer for its own hue, chroma and tone.
    QStringList failures;
    // A step of 15 gives 18 values per channel (0, 15, …, 255, both ends included), so 18³ = 5832
    // colours are checked.
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 15) {
                const QRgb argb = qRgb(r, g, b);
                const Hct hct = Hct::fromInt(argb);
                const QRgb back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toInt();
                if (back != argb)
                    failures << QStringLiteral("%1 -> %2").arg(hex(argb), hex(back));
            }
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 10).join(QStringLiteral("; "))));
}

void ColorSchemeTest::badInputFallsBack_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");
    QTest::addColumn<QRgb>("expected");

    // Both hue rows expect the same colour as hue 250: 970 − 2·360 = 250 and −110 + 360 = 250, so
    // hue must wrap modulo 360.
    const QRgb blue50 = Hct::from(250, 40, 50).toInt();
    QTest::newRow("hue past 360") << 970.0 << 40.0 << 50.0 << blue50;
    QTest::newRow("negative hue") << -110.0 << 40.0 << 50.0 << blue50;
    QTest::newRow("NaN hue reads 0") << nan << 40.0 << 50.0 << Hct::from(0, 40, 50).toInt();
    QTest::newRow("negative chroma reads 0") << 250.0 << -5.0 << 50.0 << Hct::from(0, 0, 50).toInt();
    QTest::newRow("infinite chroma reads 0") << 250.0 << inf << 50.0 << Hct::from(0, 0, 50).toInt();
    // Expects the same colour as chroma 200, so a chroma of 1e300 is limited rather than
    // overflowing.
    QTest::newRow("huge chroma is the gamut limit") << 250.0 << 1e300 << 50.0 << Hct::from(250, 200, 50).toInt();
    QTest::newRow("tone above 100 is white") << 250.0 << 40.0 << 150.0 << qRgb(255, 255, 255);
    QTest::newRow("tone below 0 is black") << 250.0 << 40.0 << -3.0 << qRgb(0, 0, 0);
    QTest::newRow("NaN tone is black") << 250.0 << 40.0 << nan << qRgb(0, 0, 0);
}

void ColorSchemeTest::badInputFallsBack()
{
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);
    QFETCH(QRgb, expected);
    // Each bad input is checked through two paths: Hct::from directly and a TonalPalette built
    // from the same hue and chroma. It also checks that the Hct components come out finite, not
    // NaN or infinity.
    const Hct hct = Hct::from(hue, chroma, tone);
    QCOMPARE(hex(hct.toInt()), hex(expected));
    QVERIFY(std::isfinite(hct.hue()) && std::isfinite(hct.chroma()) && std::isfinite(hct.tone()));
    QCOMPARE(hex(TonalPalette::fromHueAndChroma(hue, chroma).tone(tone)), hex(expected));
}

void ColorSchemeTest::seedAlphaIsIgnored()
{
    // Seeds with alpha 0x00 and 0x80 must give exactly the scheme of the opaque seed, in both
    // light and dark.
    for (const bool dark : {false, true}) {
        const ColorScheme opaque = schemeFromSeed(0xff001a4d, dark);
        QVERIFY(schemeFromSeed(0x00001a4d, dark) == opaque);
        QVERIFY(schemeFromSeed(0x80001a4d, dark) == opaque);
        // Whatever the seed's alpha, every role colour comes out fully opaque.
        for (const ColorRole &role : colorRoles())
            QVERIFY2(qAlpha(opaque.*(role.member)) == 255, role.name);
    }
}

void ColorSchemeTest::contrastLevelOutOfRangeIsClamped()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const bool dark : {false, true}) {
        // Contrast is clamped to −1..1, so 7 behaves as 1 and −3 as −1. NaN gives the default
        // scheme.
        QVERIFY(schemeFromSeed(0xff001a4d, dark, 7.0) == schemeFromSeed(0xff001a4d, dark, 1.0));
        QVERIFY(schemeFromSeed(0xff001a4d, dark, -3.0) == schemeFromSeed(0xff001a4d, dark, -1.0));
        QVERIFY(schemeFromSeed(0xff001a4d, dark, nan) == schemeFromSeed(0xff001a4d, dark));
        // This check proves that contrast 1 actually changes the scheme, so the clamping checks
        // above are not trivially equal.
        QVERIFY(schemeFromSeed(0xff001a4d, dark, 1.0) != schemeFromSeed(0xff001a4d, dark));
    }
}

// The colour tests need no GUI, so a plain core application drives them.
QTEST_GUILESS_MAIN(ColorSchemeTest)
#include "color_scheme_test.moc"
