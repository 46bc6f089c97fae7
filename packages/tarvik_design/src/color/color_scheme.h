// The Material Design 3 colour scheme generated from one seed colour: the tonal-spot dynamic
// scheme at standard contrast, light or dark, with every colour role resolved.
#pragma once

#include <QRgb>

#include <span>

namespace tarvik::color {

struct ColorScheme {
    bool dark = false;

    QRgb background = 0;
    QRgb onBackground = 0;
    QRgb surface = 0;
    QRgb surfaceDim = 0;
    QRgb surfaceBright = 0;
    QRgb surfaceContainerLowest = 0;
    QRgb surfaceContainerLow = 0;
    QRgb surfaceContainer = 0;
    QRgb surfaceContainerHigh = 0;
    QRgb surfaceContainerHighest = 0;
    QRgb onSurface = 0;
    QRgb surfaceVariant = 0;
    QRgb onSurfaceVariant = 0;
    QRgb inverseSurface = 0;
    QRgb onInverseSurface = 0;
    QRgb outline = 0;
    QRgb outlineVariant = 0;
    QRgb shadow = 0;
    QRgb scrim = 0;
    QRgb surfaceTint = 0;

    QRgb primary = 0;
    QRgb onPrimary = 0;
    QRgb primaryContainer = 0;
    QRgb onPrimaryContainer = 0;
    QRgb inversePrimary = 0;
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

    QRgb primaryFixed = 0;
    QRgb primaryFixedDim = 0;
    QRgb onPrimaryFixed = 0;
    QRgb onPrimaryFixedVariant = 0;
    QRgb secondaryFixed = 0;
    QRgb secondaryFixedDim = 0;
    QRgb onSecondaryFixed = 0;
    QRgb onSecondaryFixedVariant = 0;
    QRgb tertiaryFixed = 0;
    QRgb tertiaryFixedDim = 0;
    QRgb onTertiaryFixed = 0;
    QRgb onTertiaryFixedVariant = 0;

    bool operator==(const ColorScheme &) const = default;
};

// One role of ColorScheme, by its name among the Material colour roles (camel case; the role
// on the inverse surface is "inverseOnSurface").
struct ColorRole {
    const char *name;
    QRgb ColorScheme::*member;
};

// Every role of ColorScheme, once each.
std::span<const ColorRole> colorRoles();

// The scheme of seed (alpha ignored) with light or dark brightness.
ColorScheme schemeFromSeed(QRgb seed, bool dark);
// The same at another contrast level (-1 reduced .. 0 standard .. 1 highest).
ColorScheme schemeFromSeed(QRgb seed, bool dark, double contrastLevel);

}  // namespace tarvik::color
