// Material Design 3 colour schemes generated from one seed colour ("tonal spot" palettes,
// roles at fixed tones), as light and dark.
#pragma once

#include "tonal_palette.h"

#include <QRgb>

namespace tarvik::color {

// The five key palettes and the error palette derived from a seed.
struct CorePalette
{
    static CorePalette of(QRgb seed);

    TonalPalette primary;        // seed hue, chroma at least 48
    TonalPalette secondary;      // seed hue, chroma 16
    TonalPalette tertiary;       // seed hue + 60°, chroma 24
    TonalPalette neutral;        // seed hue, chroma 4
    TonalPalette neutralVariant; // seed hue, chroma 8
    TonalPalette error;          // hue 25, chroma 84
};

struct ColorScheme
{
    bool dark = false;
    QRgb primary = 0;
    QRgb onPrimary = 0;
    QRgb primaryContainer = 0;
    QRgb onPrimaryContainer = 0;
    QRgb secondary = 0;
    QRgb onSecondary = 0;
    QRgb secondaryContainer = 0;
    QRgb onSecondaryContainer = 0;
    QRgb tertiary = 0;
    QRgb onTertiary = 0;
    QRgb tertiaryContainer = 0;
    QRgb onTertiaryContainer = 0;
    QRgb error = 0;
    QRgb onError = 0;
    QRgb errorContainer = 0;
    QRgb onErrorContainer = 0;
    QRgb background = 0;
    QRgb onBackground = 0;
    QRgb surface = 0;
    QRgb onSurface = 0;
    QRgb surfaceVariant = 0;
    QRgb onSurfaceVariant = 0;
    QRgb outline = 0;
    QRgb outlineVariant = 0;
    QRgb shadow = 0;
    QRgb scrim = 0;
    QRgb inverseSurface = 0;
    QRgb onInverseSurface = 0;
    QRgb inversePrimary = 0;
    QRgb surfaceTint = 0;

    bool operator==(const ColorScheme &) const = default;
};

// The scheme of seed (alpha ignored) with light or dark brightness.
ColorScheme schemeFromSeed(QRgb seed, bool dark);
ColorScheme schemeFromCorePalette(const CorePalette &palette, bool dark);

} // namespace tarvik::color
