#include "color_scheme.h"

#include <algorithm>

namespace tarvik::color {

CorePalette CorePalette::of(QRgb seed)
{
    const Hct hct = Hct::fromInt(seed);
    const double hue = hct.hue();
    return CorePalette{
        TonalPalette::fromHueAndChroma(hue, std::max(48.0, hct.chroma())),
        TonalPalette::fromHueAndChroma(hue, 16.0),
        TonalPalette::fromHueAndChroma(hue + 60.0, 24.0),
        TonalPalette::fromHueAndChroma(hue, 4.0),
        TonalPalette::fromHueAndChroma(hue, 8.0),
        TonalPalette::fromHueAndChroma(25.0, 84.0),
    };
}

ColorScheme schemeFromCorePalette(const CorePalette &p, bool dark)
{
    ColorScheme s;
    s.dark = dark;
    // Accent roles: {role, on role, container, on container} tones.
    const double accent[4] = {dark ? 80.0 : 40.0, dark ? 20.0 : 100.0, dark ? 30.0 : 90.0,
                              dark ? 90.0 : 10.0};
    s.primary = p.primary.tone(accent[0]);
    s.onPrimary = p.primary.tone(accent[1]);
    s.primaryContainer = p.primary.tone(accent[2]);
    s.onPrimaryContainer = p.primary.tone(accent[3]);
    s.secondary = p.secondary.tone(accent[0]);
    s.onSecondary = p.secondary.tone(accent[1]);
    s.secondaryContainer = p.secondary.tone(accent[2]);
    s.onSecondaryContainer = p.secondary.tone(accent[3]);
    s.tertiary = p.tertiary.tone(accent[0]);
    s.onTertiary = p.tertiary.tone(accent[1]);
    s.tertiaryContainer = p.tertiary.tone(accent[2]);
    s.onTertiaryContainer = p.tertiary.tone(accent[3]);
    s.error = p.error.tone(accent[0]);
    s.onError = p.error.tone(accent[1]);
    s.errorContainer = p.error.tone(accent[2]);
    // The dark scheme of this generation puts text on the error container at tone 80.
    s.onErrorContainer = p.error.tone(dark ? 80.0 : 10.0);

    s.background = p.neutral.tone(dark ? 10.0 : 99.0);
    s.onBackground = p.neutral.tone(dark ? 90.0 : 10.0);
    s.surface = s.background;
    s.onSurface = s.onBackground;
    s.surfaceVariant = p.neutralVariant.tone(dark ? 30.0 : 90.0);
    s.onSurfaceVariant = p.neutralVariant.tone(dark ? 80.0 : 30.0);
    s.outline = p.neutralVariant.tone(dark ? 60.0 : 50.0);
    s.outlineVariant = p.neutralVariant.tone(dark ? 30.0 : 80.0);
    s.shadow = p.neutral.tone(0.0);
    s.scrim = s.shadow;
    s.inverseSurface = p.neutral.tone(dark ? 90.0 : 20.0);
    s.onInverseSurface = p.neutral.tone(dark ? 20.0 : 95.0);
    s.inversePrimary = p.primary.tone(dark ? 40.0 : 80.0);
    s.surfaceTint = s.primary;
    return s;
}

ColorScheme schemeFromSeed(QRgb seed, bool dark)
{
    return schemeFromCorePalette(CorePalette::of(seed), dark);
}

} // namespace tarvik::color
