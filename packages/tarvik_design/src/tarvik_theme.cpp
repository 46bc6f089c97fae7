/*
 * Builds the app's four UiTheme objects: light and dark from a Material scheme generated from the
 * seed, plus the hand-set classic and highContrast schemes. Each data function sets the roles it
 * knows, lets fillMissingRoles fill the rest, applies a component style, and then sets chosen
 * component fields. Those fields come after the style so that the style does not overwrite them.
 * Each theme object is made on first request, owned by C++ rather than by the QML engine, and kept
 * for the life of the process; forMode maps a TarvikThemeMode to one of them.
 */
#include "tarvik_theme.h"

#include "color/color_scheme.h"
#include "ui/ui_component_style.h"

#include <QJSEngine>

namespace {

// The grey of the explicit schemes' containers (the high-contrast scheme's secondary and
// tertiary containers; grey 300 of the older style): their highest surface container, so that
// boxes drawn in it stand out from the page.
const QColor kExplicitHighestContainer(0xFFE0E0E0);

// The colour roles a scheme leaves out take their usual stand-ins. The explicit schemes have no
// surface ladder: their containers and dim and bright surfaces are the surface, except the highest
// container (kExplicitHighestContainer).
void fillMissingRoles(UiThemeData &d)
{
    // Only roles that are still invalid, as a default-constructed QColor is, get filled; roles
    // already set are never changed.
    auto orElse = [](QColor &c, const QColor &fallback) {
        if (!c.isValid())
            c = fallback;
    };
    // Order matters, because later fallbacks read roles filled above. In classic, onBackground is
    // set, so outline and outlineVariant both become black, and tertiary takes secondary
    // (0xFF03DAC6) before tertiaryContainer takes that same tertiary.
    orElse(d.background, d.surface);
    orElse(d.onBackground, d.onSurface);
    orElse(d.surfaceVariant, d.surface);
    orElse(d.onSurfaceVariant, d.onSurface);
    for (QColor *c : {&d.surfaceDim, &d.surfaceBright, &d.surfaceContainerLowest, &d.surfaceContainerLow,
                      &d.surfaceContainer, &d.surfaceContainerHigh})
        orElse(*c, d.surface);
    // In classic this leaves surfaceContainerHigh white and surfaceContainerHighest at 0xFFE0E0E0.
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

UiThemeData fromScheme(const tarvik::color::ColorScheme &s, const QString &name)
{
    UiThemeData d;
    d.name = name;
    d.dark = s.dark;
    // fromRgba keeps the alpha byte of each QRgb, so every role copied below is a valid QColor.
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
    applyComponentStyle(d, UiComponentStyle::material3);
    return d;
}

UiTheme *keep(UiThemeData data)
{
    // CppOwnership keeps the QML engine's garbage collector from deleting a theme handed to
    // JavaScript, and nothing deletes it afterwards.
    auto *theme = new UiTheme(std::move(data));
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

// The theme object built from `make` the first time it is asked for.
template <UiThemeData (*make)()>
UiTheme *once()
{
    // Each make function gets its own instantiation and so its own static. The theme is built
    // thread-safely on the first call, and the same pointer is returned after that.
    static UiTheme *const theme = keep(make());
    return theme;
}

}  // namespace

UiThemeData TarvikThemes::lightData()
{
    // The second argument of schemeFromSeed is the dark flag; both schemes come from the same seed
    // and pass through fromScheme.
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
    // Roles are filled before the style is applied, so applyComponentStyle receives a theme with
    // every role set; here tertiary, the containers and the outlines all come from
    // fillMissingRoles.
    fillMissingRoles(d);
    applyComponentStyle(d, UiComponentStyle::material2);
    // What the classic theme does differently from the older style's rules.
    d.pageBackground = QColor::fromRgba(0xFFF5F5F5);
    d.cardElevation = 2;
    d.fieldBorderColor = black;
    // Text and icons are black with alpha 0xDD, and the selected segment below is navy with alpha
    // 0x1F.
    d.fieldTextColor = d.iconColor = QColor::fromRgba(0xDD000000);
    d.fabBackground = navy;
    d.fabForeground = white;
    d.toggleInactiveBorder = QColor::fromRgba(0xFF757575);
    d.segmentSelectedBackground = QColor::fromRgba(0x1F001A4D);
    d.segmentSelectedForeground = navy;
    d.segmentBorderColor = QColor::fromRgba(0x61000000);
    d.snackBarBackground = QColor::fromRgba(0xFF323232);
    d.snackBarAction = d.secondary;
    // Its captions are as dark as the rest of the text.
    const QColor t = d.onSurface;
    d.headlineSmall = {24, 400, t};
    d.titleLarge = {20, 500, t, 0.15};
    d.titleMedium = {16, 400, t, 0.15};
    d.titleSmall = {14, 500, t, 0.1};
    d.bodyLarge = {16, 400, t, 0.5};
    d.bodyMedium = {14, 400, t, 0.25};
    d.bodySmall = {12, 400, t, 0.4};
    d.labelLarge = {14, 500, t, 1.25};
    d.labelMedium = {12, 400, t};
    d.labelSmall = {10, 400, t, 1.5};
    return d;
}

UiThemeData TarvikThemes::highContrastData()
{
    // The grey equals kExplicitHighestContainer, so the grey containers match the highest surface
    // container that fillMissingRoles fills in.
    const QColor black(0xFF000000), white(0xFFFFFFFF), grey(0xFFE0E0E0);
    UiThemeData d;
    d.name = QStringLiteral("highContrast");
    // Black on white, white on black; grey containers.
    for (QColor *c : {&d.primary, &d.primaryContainer, &d.secondary, &d.onSecondaryContainer, &d.tertiary,
                      &d.onTertiaryContainer, &d.onSurface, &d.outline, &d.inverseSurface})
        *c = black;
    for (QColor *c : {&d.onPrimary, &d.onPrimaryContainer, &d.onSecondary, &d.onTertiary, &d.onError, &d.surface,
                      &d.onInverseSurface, &d.inversePrimary})
        *c = white;
    d.secondaryContainer = d.tertiaryContainer = grey;
    d.error = QColor::fromRgba(0xFFB71C1C);
    d.outlineVariant = QColor::fromRgba(0xFF424242);
    // This fills the unset roles: background white from surface, onBackground black from
    // onSurface, errorContainer 0xFFB71C1C from error with white text on it, and shadow and scrim
    // black.
    fillMissingRoles(d);
    applyComponentStyle(d, UiComponentStyle::material3);
    // Black bars and outlines, wider borders, bolder labels.
    d.appBarBackground = d.cardBorderColor = d.dividerColor = d.filledButtonBorderColor = black;
    d.appBarForeground = white;
    d.cardElevation = 0;
    d.cardRadius = d.filledButtonRadius = 4;
    d.cardBorderWidth = 1.5;
    d.fieldBorderWidth = d.filledButtonBorderWidth = 2;
    d.fieldFocusedBorderWidth = 3;
    d.filledButtonLabelSize = d.textButtonLabelSize = 15;
    d.fieldLabelWeight = d.filledButtonLabelWeight = d.textButtonLabelWeight = d.titleLarge.weight = 700;
    d.titleMedium.weight = 600;
    return d;
}

UiTheme *TarvikThemes::light() { return once<&TarvikThemes::lightData>(); }
UiTheme *TarvikThemes::dark() { return once<&TarvikThemes::darkData>(); }
UiTheme *TarvikThemes::classic() { return once<&TarvikThemes::classicData>(); }
UiTheme *TarvikThemes::highContrast() { return once<&TarvikThemes::highContrastData>(); }

UiTheme *TarvikThemes::forMode(TarvikThemeMode mode)
{
    // Every enumerator returns inside the switch, so the final return is reached only by a value
    // outside them, and such a value falls back to light.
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
