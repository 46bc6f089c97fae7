/*
 * Checks the four theme data sets TarvikThemes provides. forMode must cache one object per mode,
 * and light and dark must copy every role of the scheme built from one seed. Classic and high
 * contrast must carry their exact colours and sizes. Every text colour must reach 4.5:1 contrast
 * on the background it is drawn on. pairs collects those foreground and background couples for a
 * theme, and everyTextPairIsReadable runs them through contrastRatio, or a short list for a theme
 * placed on a fixed navy surface. contrastFormula pins the ratio at its ends and at the 4.5:1
 * boundary.
 */
#include "color/color_scheme.h"
#include "tarvik_theme.h"

#include <QTest>

Q_DECLARE_METATYPE(TarvikThemeMode)

// The four themes: exact colours and component settings, reuse, and readable text everywhere.
class ThemesTest : public QObject {
    Q_OBJECT

    struct Pair {
        QString what;
        QColor fg;
        QColor bg;
    };

    // Returns a copy of c with alpha a (0 to 1), used to build a translucent background before it
    // is composited onto the page.
    static QColor alpha(QColor c, qreal a)
    {
        // setAlphaF takes a float, hence the cast from qreal.
        c.setAlphaF(float(a));
        return c;
    }

    // Every text (and icon) colour the components draw, by the background it is drawn on.
    static QList<Pair> pairs(const UiThemeData &t)
    {
        using Texts = std::initializer_list<std::pair<const char *, QColor>>;
        // Each group names a background and lists the colours drawn on it, so the label reads
        // text/background, for example muted/card.
        const struct {
            const char *background;
            QColor color;
            Texts texts;
        } groups[] = {
            {"page",
             t.pageBackground,
             {{"onSurface", t.onSurface},
              {"muted", t.mutedText},
              {"onSurfaceVariant (footer)", t.onSurfaceVariant},
              {"primary (links, icons)", t.primary},
              {"error", t.error},
              {"outlined button", t.outlinedButtonForeground},
              {"text button", t.textButtonForeground},
              {"icons", t.iconColor},
              {"field text", t.fieldTextColor},
              {"field label", t.fieldLabelColor},
              {"field focused label", t.fieldFocusedLabelColor},
              {"field error", t.fieldErrorColor}}},
            {"surface", t.surface, {{"onSurface", t.onSurface}, {"muted", t.mutedText}, {"primary", t.primary}}},
            {"card", t.cardColor, {{"text", t.onSurface}, {"muted", t.mutedText}}},
            {"dialog",
             t.dialogBackground,
             {{"text", t.onSurface}, {"muted", t.mutedText}, {"text button", t.textButtonForeground}}},
            {"sheet", t.sheetBackground, {{"text", t.onSurface}, {"muted", t.mutedText}}},
            {"snack bar", t.snackBarBackground, {{"text", t.snackBarForeground}, {"action", t.snackBarAction}}},
            // The pattern report's chips and learning placeholder: the highest container at 40 % on the page.
            {"chip",
             composite(alpha(t.surfaceContainerHighest, 0.4), t.pageBackground),
             {{"label", t.onSurfaceVariant}, {"value", t.onSurface}}},
            {"primary", t.primary, {{"onPrimary", t.onPrimary}}},
            {"error", t.error, {{"onError", t.onError}}},
            {"app bar", t.appBarBackground, {{"foreground", t.appBarForeground}}},
            {"filled button", t.filledButtonBackground, {{"label", t.filledButtonForeground}}},
            {"tonal button", t.tonalButtonBackground, {{"label", t.tonalButtonForeground}}},
            {"fab", t.fabBackground, {{"icon", t.fabForeground}}},
            {"selected segment",
             composite(t.segmentSelectedBackground, t.pageBackground),
             {{"label", t.segmentSelectedForeground}}},
            {"check box", t.toggleActive, {{"check mark", t.toggleActiveForeground}}},
            {"avatar", t.secondaryContainer, {{"fallback", t.onSecondaryContainer}}},
            {"tooltip", composite(t.tooltipBackground, t.pageBackground), {{"text", t.tooltipForeground}}},
        };
        // Flattening the groups gives 36 pairs; the page group alone gives 12. Backgrounds built
        // with composite are measured as laid over the page colour, not as the translucent colour
        // itself.
        QList<Pair> p;
        for (const auto &group : groups) {
            for (const auto &[what, color] : group.texts)
                p.append({QStringLiteral("%1/%2").arg(QLatin1String(what), QLatin1String(group.background)), color,
                          group.color});
        }
        // Each of the ten text styles is checked on both the page and the surface, adding 20 pairs
        // for 56 per theme.
        const std::pair<const char *, UiTextStyle> styles[] = {
            {"headlineSmall", t.headlineSmall}, {"titleLarge", t.titleLarge}, {"titleMedium", t.titleMedium},
            {"titleSmall", t.titleSmall},       {"bodyLarge", t.bodyLarge},   {"bodyMedium", t.bodyMedium},
            {"bodySmall", t.bodySmall},         {"labelLarge", t.labelLarge}, {"labelMedium", t.labelMedium},
            {"labelSmall", t.labelSmall}};
        for (const auto &[name, style] : styles) {
            p.append({name, style.color, t.pageBackground});
            p.append({name, style.color, t.surface});
        }
        return p;
    }

private slots:
    void forModeReusesOneObject_data()
    {
        QTest::addColumn<TarvikThemeMode>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("light") << TarvikThemeMode::light << "light";
        QTest::newRow("dark") << TarvikThemeMode::dark << "dark";
        QTest::newRow("classic") << TarvikThemeMode::classic << "classic";
        QTest::newRow("highContrast") << TarvikThemeMode::highContrast << "highContrast";
    }
    // Both the mode's data name and the object's name() must equal the row's name string.
    void forModeReusesOneObject()
    {
        QFETCH(TarvikThemeMode, mode);
        QFETCH(QString, name);
        UiTheme *first = TarvikThemes::forMode(mode);
        QVERIFY(first);
        // The second call must return the identical pointer, so forMode hands out one UiTheme per
        // mode rather than building a new one each call.
        QCOMPARE(TarvikThemes::forMode(mode), first);
        QCOMPARE(first->data().name, name);
        QCOMPARE(first->name(), name);
    }

    void lightAndDarkAreTheSeedSchemes()
    {
        for (bool dark : {false, true}) {
            // The seed is the same value classicValues calls navy; the dark flag picks which
            // variant of the scheme is built.
            const auto s = tarvik::color::schemeFromSeed(0xFF001A4D, dark);
            const UiThemeData t = dark ? TarvikThemes::darkData() : TarvikThemes::lightData();
            // t.dark must match the flag used for the scheme, and both seeded themes are Material
            // 3.
            QCOMPARE(t.dark, dark);
            QVERIFY(t.material3);
            const std::pair<QColor, QRgb> roles[] = {
                {t.primary, s.primary},
                {t.onPrimary, s.onPrimary},
                {t.primaryContainer, s.primaryContainer},
                {t.onPrimaryContainer, s.onPrimaryContainer},
                {t.secondary, s.secondary},
                {t.onSecondary, s.onSecondary},
                {t.secondaryContainer, s.secondaryContainer},
                {t.onSecondaryContainer, s.onSecondaryContainer},
                {t.tertiary, s.tertiary},
                {t.onTertiary, s.onTertiary},
                {t.tertiaryContainer, s.tertiaryContainer},
                {t.onTertiaryContainer, s.onTertiaryContainer},
                {t.error, s.error},
                {t.onError, s.onError},
                {t.errorContainer, s.errorContainer},
                {t.onErrorContainer, s.onErrorContainer},
                {t.background, s.background},
                {t.onBackground, s.onBackground},
                {t.surface, s.surface},
                {t.onSurface, s.onSurface},
                {t.surfaceVariant, s.surfaceVariant},
                {t.onSurfaceVariant, s.onSurfaceVariant},
                {t.surfaceDim, s.surfaceDim},
                {t.surfaceBright, s.surfaceBright},
                {t.surfaceContainerLowest, s.surfaceContainerLowest},
                {t.surfaceContainerLow, s.surfaceContainerLow},
                {t.surfaceContainer, s.surfaceContainer},
                {t.surfaceContainerHigh, s.surfaceContainerHigh},
                {t.surfaceContainerHighest, s.surfaceContainerHighest},
                {t.outline, s.outline},
                {t.outlineVariant, s.outlineVariant},
                {t.inverseSurface, s.inverseSurface},
                {t.onInverseSurface, s.onInverseSurface},
                {t.inversePrimary, s.inversePrimary},
                {t.shadow, s.shadow},
                {t.scrim, s.scrim},
                // The page is the scheme's surface; components take the containers of their kind.
                {t.pageBackground, s.surface},
                {t.mutedText, s.onSurfaceVariant},
                {t.cardColor, s.surfaceContainerLow},
                {t.dialogBackground, s.surfaceContainerHigh},
                {t.sheetBackground, s.surfaceContainerLow},
                {t.toggleInactiveTrack, s.surfaceContainerHighest},
            };
            // Compared as rgba, so a role that matches in colour but differs in alpha still fails.
            for (const auto &[actual, expected] : roles)
                QCOMPARE(actual.rgba(), expected);
        }
    }

    // The explicit schemes have no surface ladder: every container is the surface but the highest,
    // the grey of their containers, so that boxes in it stand out from the page.
    void explicitSchemesSurfaceContainers()
    {
        for (const UiThemeData &t : {TarvikThemes::classicData(), TarvikThemes::highContrastData()}) {
            // Six surface roles must equal surface exactly in both explicit themes.
            for (const QColor &c : {t.surfaceDim, t.surfaceBright, t.surfaceContainerLowest, t.surfaceContainerLow,
                                    t.surfaceContainer, t.surfaceContainerHigh})
                QCOMPARE(c.rgba(), t.surface.rgba());
            // The same grey highContrastValues uses for secondaryContainer and tertiaryContainer.
            QCOMPARE(t.surfaceContainerHighest.rgba(), 0xFFE0E0E0u);
        }
    }

    void classicValues()
    {
        // Classic is light and not Material 3; navy fills the primary, app bar, filled button and
        // FAB, with white on it.
        const UiThemeData t = TarvikThemes::classicData();
        QVERIFY(!t.material3);
        QVERIFY(!t.dark);
        const QRgb navy = 0xFF001A4D, white = 0xFFFFFFFF, black = 0xFF000000;
        const std::pair<QColor, QRgb> colors[] = {
            {t.primary, navy},
            {t.pageBackground, 0xFFF5F5F5},
            {t.appBarBackground, navy},
            {t.appBarForeground, white},
            {t.filledButtonBackground, navy},
            {t.filledButtonForeground, white},
            {t.fabBackground, navy},
            {t.fabForeground, white},
            {t.fieldBorderColor, black},
            // The older style's light defaults for the rest.
            {t.surface, white},
            {t.onSurface, black},
            {t.secondary, 0xFF03DAC6},
            {t.error, 0xFFB00020},
        };
        for (const auto &[actual, expected] : colors)
            QCOMPARE(actual.rgba(), expected);
        // Sizes are compared exactly: elevation 4 for the app bar and 2 for cards, radius 4 for
        // cards, filled buttons and fields, a field border of 1 and a label gap of 4.
        const std::pair<qreal, qreal> sizes[] = {
            {t.appBarElevation, 4},  {t.cardElevation, 2}, {t.cardRadius, 4},    {t.filledButtonRadius, 4},
            {t.fieldBorderWidth, 1}, {t.fieldRadius, 4},   {t.fieldLabelGap, 4},
        };
        for (const auto &[actual, expected] : sizes)
            QCOMPARE(actual, expected);
    }

    void highContrastValues()
    {
        // Black and white cover almost every role; grey appears only in the secondary and tertiary
        // containers, and error and outlineVariant have their own values.
        const UiThemeData t = TarvikThemes::highContrastData();
        const QRgb black = 0xFF000000, white = 0xFFFFFFFF, grey = 0xFFE0E0E0;
        const std::pair<QColor, QRgb> roles[] = {
            {t.primary, black},
            {t.onPrimary, white},
            {t.primaryContainer, black},
            {t.onPrimaryContainer, white},
            {t.secondary, black},
            {t.onSecondary, white},
            {t.secondaryContainer, grey},
            {t.onSecondaryContainer, black},
            {t.tertiary, black},
            {t.onTertiary, white},
            {t.tertiaryContainer, grey},
            {t.onTertiaryContainer, black},
            {t.error, 0xFFB71C1C},
            {t.onError, white},
            {t.surface, white},
            {t.onSurface, black},
            {t.outline, black},
            {t.outlineVariant, 0xFF424242},
            {t.inverseSurface, black},
            {t.onInverseSurface, white},
            {t.inversePrimary, white},
            {t.pageBackground, white},
            {t.appBarBackground, black},
            {t.appBarForeground, white},
            {t.cardBorderColor, black},
            {t.dividerColor, black},
            {t.fieldLabelColor, black},
            {t.fieldBorderColor, black},
            {t.fieldFocusedBorderColor, black},
            {t.filledButtonBackground, black},
            {t.filledButtonForeground, white},
            {t.filledButtonBorderColor, black},
            {t.textButtonForeground, black},
            {t.fabBackground, black},
            {t.fabForeground, white},
            {t.iconColor, black},
            {t.titleLarge.color, black},
            {t.titleMedium.color, black},
            {t.bodyLarge.color, black},
            {t.bodyMedium.color, black},
        };
        for (const auto &[actual, expected] : roles)
            QCOMPARE(actual.rgba(), expected);
        QVERIFY(t.material3);
        // Both elevations are 0. The remaining checks pin border widths (1.5 for cards, 2 for
        // fields and filled buttons, 3 for a focused field), and label sizes and weights, where
        // 700 is the bold weight.
        QCOMPARE(t.appBarElevation, 0);
        QCOMPARE(t.cardElevation, 0);
        QCOMPARE(t.cardRadius, 4.0);
        QCOMPARE(t.cardBorderWidth, 1.5);
        QCOMPARE(t.dividerThickness, 1.0);
        QCOMPARE(t.fieldLabelWeight, 700);
        QCOMPARE(t.fieldRadius, 4.0);
        QCOMPARE(t.fieldLabelGap, 4.0);
        QCOMPARE(t.fieldBorderWidth, 2.0);
        QCOMPARE(t.fieldFocusedBorderWidth, 3.0);
        QCOMPARE(t.filledButtonRadius, 4.0);
        QCOMPARE(t.filledButtonBorderWidth, 2.0);
        QCOMPARE(t.filledButtonLabelSize, 15);
        QCOMPARE(t.filledButtonLabelWeight, 700);
        QCOMPARE(t.textButtonLabelSize, 15);
        QCOMPARE(t.textButtonLabelWeight, 700);
        QCOMPARE(t.titleLarge.weight, 700);
        QCOMPARE(t.titleMedium.weight, 600);
        QCOMPARE(t.bodyLarge.pixelSize, 16);
        QCOMPARE(t.bodyMedium.pixelSize, 14);
    }

    void everyTextPairIsReadable_data()
    {
        // Rows 0 to 3 are the base themes in the order of bases below; rows 4 to 7 reuse them
        // through which % 4 on the navy card, so row 6 gives 6 % 4 = 2, classic.
        QTest::addColumn<int>("which");
        QTest::newRow("light") << 0;
        QTest::newRow("dark") << 1;
        QTest::newRow("classic") << 2;
        QTest::newRow("highContrast") << 3;
        QTest::newRow("light on navy card") << 4;
        QTest::newRow("dark on navy card") << 5;
        QTest::newRow("classic on navy card") << 6;
        QTest::newRow("highContrast on navy card") << 7;
    }
    void everyTextPairIsReadable()
    {
        QFETCH(int, which);
        const UiThemeData bases[] = {TarvikThemes::lightData(), TarvikThemes::darkData(), TarvikThemes::classicData(),
                                     TarvikThemes::highContrastData()};
        // Copied by value, so onFixedSurface works from a copy and bases stays as returned.
        UiThemeData t = bases[which % 4];
        QList<Pair> list;
        // On the card, every pair uses the derived theme's surface as background except the filled
        // button, which keeps its own background.
        if (which >= 4) {
            // Inside the surface card only the texts drawn on the card itself matter.
            t = UiThemeData::onFixedSurface(t, QColor::fromRgba(0xFF052156));
            list = {{"card onSurface", t.onSurface, t.surface},
                    {"card muted", t.mutedText, t.surface},
                    {"card primary", t.primary, t.surface},
                    {"card error", t.error, t.surface},
                    {"card outlined button", t.outlinedButtonForeground, t.surface},
                    {"card text button", t.textButtonForeground, t.surface},
                    {"card icons", t.iconColor, t.surface},
                    {"card bodySmall", t.bodySmall.color, t.surface},
                    {"card titleMedium", t.titleMedium.color, t.surface},
                    {"card filled button", t.filledButtonForeground, t.filledButtonBackground}};
        } else {
            list = pairs(t);
        }
        for (const Pair &p : list) {
            // A pair below 4.5:1 is logged with both colours in hex ARGB before QVERIFY2 stops the
            // row, since the failure message carries only the label and the ratio.
            const qreal ratio = contrastRatio(p.fg, p.bg);
            if (ratio < 4.5)
                qInfo("%s: %s %s on %s = %.2f:1", qPrintable(t.name), qPrintable(p.what),
                      qPrintable(p.fg.name(QColor::HexArgb)), qPrintable(p.bg.name(QColor::HexArgb)), ratio);
            QVERIFY2(ratio >= 4.5, qPrintable(QString("%1: %2 is %3:1").arg(t.name, p.what).arg(ratio, 0, 'f', 2)));
        }
    }

    void contrastFormula()
    {
        // Scaled by 100 and rounded so the real-valued ratio compares as an integer: black on
        // white is 21:1, giving 2100, and a colour on itself is 1:1, giving 100.
        QCOMPARE(qRound(contrastRatio(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(qRound(contrastRatio(Qt::white, Qt::white) * 100), 100);
        // #767676 is the lightest grey with 4.5:1 on white.
        QVERIFY(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white) >= 4.5);
        // #777777 falls just below, so the 4.5 floor lies between these two neighbouring greys.
        QVERIFY(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white) < 4.5);
    }
};

QTEST_MAIN(ThemesTest)
#include "themes_test.moc"
