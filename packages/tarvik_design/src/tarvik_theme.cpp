#include "tarvik_theme.h"

#include "color/color_scheme.h"

#include <QJSEngine>

namespace {

QColor alpha(const QColor &c, qreal a)
{
    QColor out = c;
    out.setAlphaF(float(a));
    return out;
}

// The grey of the explicit schemes' containers (the high-contrast scheme's secondary and
// tertiary containers; grey 300 of the older style): their highest surface container, so that
// boxes drawn in it stand out from the page.
const QColor kExplicitHighestContainer(0xFFE0E0E0);

// The colour roles a scheme leaves out take their usual stand-ins. The explicit schemes have no
// surface ladder: their containers and dim and bright surfaces are the surface, except the highest
// container (kExplicitHighestContainer).
void fillMissingRoles(UiThemeData &d)
{
    auto orElse = [](QColor &c, const QColor &fallback) {
        if (!c.isValid())
            c = fallback;
    };
    orElse(d.background, d.surface);
    orElse(d.onBackground, d.onSurface);
    orElse(d.surfaceVariant, d.surface);
    orElse(d.onSurfaceVariant, d.onSurface);
    for (QColor *c : {&d.surfaceDim, &d.surfaceBright, &d.surfaceContainerLowest, &d.surfaceContainerLow,
                      &d.surfaceContainer, &d.surfaceContainerHigh})
        orElse(*c, d.surface);
    orElse(d.surfaceContainerHighest, kExplicitHighestContainer);
    orElse(d.primaryContainer, d.primary);
    orElse(d.onPrimaryContainer, d.onPrimary);
    orElse(d.secondaryContainer, d.secondary);
    orElse(d.onSecondaryContainer, d.onSecondary);
    orElse(d.tertiary, d.secondary);
    orElse(d.onTertiary, d.onSecondary);
    orElse(d.tertiaryContainer, d.tertiary);
    orElse(d.onTertiaryContainer, d.onTertiary);
    orElse(d.errorContainer, d.error);
    orElse(d.onErrorContainer, d.onError);
    orElse(d.outline, d.onBackground);
    orElse(d.outlineVariant, d.onBackground);
    orElse(d.inverseSurface, d.onSurface);
    orElse(d.onInverseSurface, d.surface);
    orElse(d.inversePrimary, d.onPrimary);
    orElse(d.shadow, QColor(Qt::black));
    orElse(d.scrim, QColor(Qt::black));
}

// Component settings of the Material Design 3 style, from the colour roles.
void material3Components(UiThemeData &d)
{
    d.material3 = true;
    d.pageBackground = d.surface;
    d.mutedText = d.onSurfaceVariant;
    d.appBarBackground = d.surface;
    d.appBarForeground = d.onSurface;
    d.appBarElevation = 0;
    d.cardColor = d.surfaceContainerLow;
    d.cardBorderColor = QColor(Qt::transparent);
    d.cardElevation = 1;
    d.cardRadius = 12;
    d.cardBorderWidth = 0;
    d.dividerColor = d.outlineVariant;
    d.dividerThickness = 1;
    d.fieldBorderColor = d.outline;
    d.fieldFocusedBorderColor = d.primary;
    d.fieldLabelColor = d.onSurfaceVariant;
    d.fieldFocusedLabelColor = d.primary;
    d.fieldTextColor = d.onSurface;
    d.fieldErrorColor = d.error;
    d.fieldBorderWidth = 1;
    d.fieldFocusedBorderWidth = 2;
    d.fieldRadius = 4;
    d.fieldLabelGap = 4;
    d.fieldLabelWeight = 400;
    d.filledButtonBackground = d.primary;
    d.filledButtonForeground = d.onPrimary;
    d.filledButtonBorderColor = QColor(Qt::transparent);
    d.filledButtonRadius = 20;
    d.filledButtonBorderWidth = 0;
    d.filledButtonLabelSize = 14;
    d.filledButtonLabelWeight = 500;
    d.tonalButtonBackground = d.secondaryContainer;
    d.tonalButtonForeground = d.onSecondaryContainer;
    d.outlinedButtonForeground = d.primary;
    d.outlinedButtonBorderColor = d.outline;
    d.outlinedButtonBorderWidth = 1;
    d.textButtonForeground = d.primary;
    d.textButtonLabelSize = 14;
    d.textButtonLabelWeight = 500;
    d.buttonRadius = 20;
    d.disabledForeground = alpha(d.onSurface, 0.38);
    d.disabledBackground = alpha(d.onSurface, 0.12);
    d.fabBackground = d.primaryContainer;
    d.fabForeground = d.onPrimaryContainer;
    d.fabRadius = 16;
    d.iconColor = d.onSurface;
    d.toggleActive = d.primary;
    d.toggleActiveForeground = d.onPrimary;
    d.toggleInactiveTrack = d.surfaceContainerHighest;
    d.toggleInactiveBorder = d.outline;
    d.segmentSelectedBackground = d.secondaryContainer;
    d.segmentSelectedForeground = d.onSecondaryContainer;
    d.segmentBorderColor = d.outline;
    d.snackBarBackground = d.inverseSurface;
    d.snackBarForeground = d.onInverseSurface;
    d.snackBarAction = d.inversePrimary;
    d.tooltipBackground = d.inverseSurface;
    d.tooltipForeground = d.onInverseSurface;
    d.dialogBackground = d.surfaceContainerHigh;
    d.sheetBackground = d.surfaceContainerLow;
    d.dragHandleColor = alpha(d.onSurfaceVariant, 0.4);
    d.dialogRadius = 28;
    d.sheetRadius = 28;
    d.focusRing = d.primary;
    const QColor t = d.onSurface;
    d.headlineSmall = {24, 400, t};
    d.titleLarge = {22, 400, t};
    d.titleMedium = {16, 500, t, 0.15};
    d.titleSmall = {14, 500, t, 0.1};
    d.bodyLarge = {16, 400, t, 0.5};
    d.bodyMedium = {14, 400, t, 0.25};
    d.bodySmall = {12, 400, t, 0.4};
    d.labelLarge = {14, 500, t, 0.1};
    d.labelMedium = {12, 500, t, 0.5};
    d.labelSmall = {11, 500, t, 0.5};
}

UiThemeData fromScheme(const tarvik::color::ColorScheme &s, const QString &name)
{
    UiThemeData d;
    d.name = name;
    d.dark = s.dark;
    auto c = [](QRgb v) { return QColor::fromRgba(v); };
    d.primary = c(s.primary);
    d.onPrimary = c(s.onPrimary);
    d.primaryContainer = c(s.primaryContainer);
    d.onPrimaryContainer = c(s.onPrimaryContainer);
    d.secondary = c(s.secondary);
    d.onSecondary = c(s.onSecondary);
    d.secondaryContainer = c(s.secondaryContainer);
    d.onSecondaryContainer = c(s.onSecondaryContainer);
    d.tertiary = c(s.tertiary);
    d.onTertiary = c(s.onTertiary);
    d.tertiaryContainer = c(s.tertiaryContainer);
    d.onTertiaryContainer = c(s.onTertiaryContainer);
    d.error = c(s.error);
    d.onError = c(s.onError);
    d.errorContainer = c(s.errorContainer);
    d.onErrorContainer = c(s.onErrorContainer);
    d.background = c(s.background);
    d.onBackground = c(s.onBackground);
    d.surface = c(s.surface);
    d.onSurface = c(s.onSurface);
    d.surfaceDim = c(s.surfaceDim);
    d.surfaceBright = c(s.surfaceBright);
    d.surfaceContainerLowest = c(s.surfaceContainerLowest);
    d.surfaceContainerLow = c(s.surfaceContainerLow);
    d.surfaceContainer = c(s.surfaceContainer);
    d.surfaceContainerHigh = c(s.surfaceContainerHigh);
    d.surfaceContainerHighest = c(s.surfaceContainerHighest);
    d.surfaceVariant = c(s.surfaceVariant);
    d.onSurfaceVariant = c(s.onSurfaceVariant);
    d.outline = c(s.outline);
    d.outlineVariant = c(s.outlineVariant);
    d.shadow = c(s.shadow);
    d.scrim = c(s.scrim);
    d.inverseSurface = c(s.inverseSurface);
    d.onInverseSurface = c(s.onInverseSurface);
    d.inversePrimary = c(s.inversePrimary);
    fillMissingRoles(d);
    material3Components(d);
    return d;
}

UiTheme *keep(UiThemeData data)
{
    auto *theme = new UiTheme(std::move(data));
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

}  // namespace

UiThemeData TarvikThemes::lightData()
{
    return fromScheme(tarvik::color::schemeFromSeed(seed, false), QStringLiteral("light"));
}

UiThemeData TarvikThemes::darkData()
{
    return fromScheme(tarvik::color::schemeFromSeed(seed, true), QStringLiteral("dark"));
}

UiThemeData TarvikThemes::classicData()
{
    const QColor navy(0xFF001A4D), white(0xFFFFFFFF), black(0xFF000000);
    UiThemeData d;
    d.name = QStringLiteral("classic");
    d.material3 = false;
    // The light colours of the older style, with the navy primary.
    d.primary = navy;
    d.onPrimary = white;
    d.secondary = QColor::fromRgba(0xFF03DAC6);
    d.onSecondary = black;
    d.surface = white;
    d.onSurface = black;
    d.background = white;
    d.onBackground = black;
    d.error = QColor::fromRgba(0xFFB00020);
    d.onError = white;
    fillMissingRoles(d);
    d.pageBackground = QColor::fromRgba(0xFFF5F5F5);
    d.mutedText = d.onSurfaceVariant;
    d.appBarBackground = navy;
    d.appBarForeground = white;
    d.appBarElevation = 4;
    d.cardColor = white;
    d.cardBorderColor = QColor(Qt::transparent);
    d.cardElevation = 2;
    d.cardRadius = 4;
    d.cardBorderWidth = 0;
    d.dividerColor = QColor::fromRgba(0x1F000000);
    d.dividerThickness = 1;
    d.fieldBorderColor = black;
    d.fieldBorderWidth = 1;
    d.fieldRadius = 4;
    d.fieldLabelGap = 4;
    d.fieldFocusedBorderColor = navy;
    d.fieldFocusedBorderWidth = 2;
    d.fieldLabelColor = QColor::fromRgba(0x99000000);
    d.fieldFocusedLabelColor = navy;
    d.fieldLabelWeight = 400;
    d.fieldTextColor = QColor::fromRgba(0xDD000000);
    d.fieldErrorColor = d.error;
    d.filledButtonBackground = navy;
    d.filledButtonForeground = white;
    d.filledButtonRadius = 4;
    d.filledButtonBorderColor = QColor(Qt::transparent);
    d.filledButtonBorderWidth = 0;
    d.filledButtonLabelSize = 14;
    d.filledButtonLabelWeight = 500;
    d.tonalButtonBackground = d.secondaryContainer;
    d.tonalButtonForeground = d.onSecondaryContainer;
    d.outlinedButtonForeground = navy;
    d.outlinedButtonBorderColor = QColor::fromRgba(0x1F000000);
    d.outlinedButtonBorderWidth = 1;
    d.textButtonForeground = navy;
    d.textButtonLabelSize = 14;
    d.textButtonLabelWeight = 500;
    d.buttonRadius = 4;
    d.disabledForeground = QColor::fromRgba(0x61000000);
    d.disabledBackground = QColor::fromRgba(0x1F000000);
    d.fabBackground = navy;
    d.fabForeground = white;
    d.fabRadius = 28;
    d.iconColor = QColor::fromRgba(0xDD000000);
    d.toggleActive = d.secondary;
    d.toggleActiveForeground = d.onSecondary;
    d.toggleInactiveTrack = QColor::fromRgba(0x52000000);
    d.toggleInactiveBorder = QColor::fromRgba(0xFF757575);
    d.segmentSelectedBackground = QColor::fromRgba(0x1F001A4D);
    d.segmentSelectedForeground = navy;
    d.segmentBorderColor = QColor::fromRgba(0x61000000);
    d.snackBarBackground = QColor::fromRgba(0xFF323232);
    d.snackBarForeground = white;
    d.snackBarAction = d.secondary;
    d.tooltipBackground = QColor::fromRgba(0xE6616161);
    d.tooltipForeground = white;
    d.dialogBackground = white;
    d.sheetBackground = white;
    d.dragHandleColor = QColor::fromRgba(0x66000000);
    d.dialogRadius = 4;
    d.sheetRadius = 0;
    d.focusRing = navy;
    const QColor t(0xDD000000), caption(0x8A000000);
    d.headlineSmall = {24, 400, t};
    d.titleLarge = {20, 500, t, 0.15};
    d.titleMedium = {16, 400, t, 0.15};
    d.titleSmall = {14, 500, t, 0.1};
    d.bodyLarge = {16, 400, t, 0.5};
    d.bodyMedium = {14, 400, t, 0.25};
    d.bodySmall = {12, 400, caption, 0.4};
    d.labelLarge = {14, 500, t, 1.25};
    d.labelMedium = {12, 400, t};
    d.labelSmall = {10, 400, t, 1.5};
    return d;
}

UiThemeData TarvikThemes::highContrastData()
{
    const QColor black(0xFF000000), white(0xFFFFFFFF), grey(0xFFE0E0E0);
    UiThemeData d;
    d.name = QStringLiteral("highContrast");
    d.primary = black;
    d.onPrimary = white;
    d.primaryContainer = black;
    d.onPrimaryContainer = white;
    d.secondary = black;
    d.onSecondary = white;
    d.secondaryContainer = grey;
    d.onSecondaryContainer = black;
    d.tertiary = black;
    d.onTertiary = white;
    d.tertiaryContainer = grey;
    d.onTertiaryContainer = black;
    d.error = QColor::fromRgba(0xFFB71C1C);
    d.onError = white;
    d.surface = white;
    d.onSurface = black;
    d.outline = black;
    d.outlineVariant = QColor::fromRgba(0xFF424242);
    d.inverseSurface = black;
    d.onInverseSurface = white;
    d.inversePrimary = white;
    fillMissingRoles(d);
    material3Components(d);
    d.pageBackground = white;
    d.appBarBackground = black;
    d.appBarForeground = white;
    d.appBarElevation = 0;
    d.cardElevation = 0;
    d.cardRadius = 4;
    d.cardBorderColor = black;
    d.cardBorderWidth = 1.5;
    d.dividerColor = black;
    d.dividerThickness = 1;
    d.fieldLabelColor = black;
    d.fieldFocusedLabelColor = black;
    d.fieldLabelWeight = 700;
    d.fieldRadius = 4;
    d.fieldLabelGap = 4;
    d.fieldBorderColor = black;
    d.fieldBorderWidth = 2;
    d.fieldFocusedBorderColor = black;
    d.fieldFocusedBorderWidth = 3;
    d.filledButtonBackground = black;
    d.filledButtonForeground = white;
    d.filledButtonRadius = 4;
    d.filledButtonBorderColor = black;
    d.filledButtonBorderWidth = 2;
    d.filledButtonLabelSize = 15;
    d.filledButtonLabelWeight = 700;
    d.textButtonForeground = black;
    d.textButtonLabelSize = 15;
    d.textButtonLabelWeight = 700;
    d.fabBackground = black;
    d.fabForeground = white;
    d.iconColor = black;
    d.titleLarge.color = black;
    d.titleLarge.weight = 700;
    d.titleMedium.color = black;
    d.titleMedium.weight = 600;
    d.bodyLarge.color = black;
    d.bodyLarge.pixelSize = 16;
    d.bodyMedium.color = black;
    d.bodyMedium.pixelSize = 14;
    return d;
}

UiTheme *TarvikThemes::light()
{
    static UiTheme *theme = keep(lightData());
    return theme;
}

UiTheme *TarvikThemes::dark()
{
    static UiTheme *theme = keep(darkData());
    return theme;
}

UiTheme *TarvikThemes::classic()
{
    static UiTheme *theme = keep(classicData());
    return theme;
}

UiTheme *TarvikThemes::highContrast()
{
    static UiTheme *theme = keep(highContrastData());
    return theme;
}

UiTheme *TarvikThemes::forMode(TarvikThemeMode mode)
{
    switch (mode) {
    case TarvikThemeMode::light:
        return light();
    case TarvikThemeMode::dark:
        return dark();
    case TarvikThemeMode::classic:
        return classic();
    case TarvikThemeMode::highContrast:
        return highContrast();
    }
    return light();
}
