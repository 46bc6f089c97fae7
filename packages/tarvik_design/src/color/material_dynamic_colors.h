// The colour roles of a Material Design 3 scheme as dynamic colours, for the tonal-spot
// scheme (DynamicScheme::tonalSpot). Each is built on first use and lives for the process.
#pragma once

#include "color/dynamic_color.h"

namespace tarvik::color::dynamic_colors {

const DynamicColor &background();
const DynamicColor &onBackground();
const DynamicColor &surface();
const DynamicColor &surfaceDim();
const DynamicColor &surfaceBright();
const DynamicColor &surfaceContainerLowest();
const DynamicColor &surfaceContainerLow();
const DynamicColor &surfaceContainer();
const DynamicColor &surfaceContainerHigh();
const DynamicColor &surfaceContainerHighest();
const DynamicColor &onSurface();
const DynamicColor &surfaceVariant();
const DynamicColor &onSurfaceVariant();
const DynamicColor &inverseSurface();
const DynamicColor &inverseOnSurface();
const DynamicColor &outline();
const DynamicColor &outlineVariant();
const DynamicColor &shadow();
const DynamicColor &scrim();
const DynamicColor &surfaceTint();

const DynamicColor &primary();
const DynamicColor &onPrimary();
const DynamicColor &primaryContainer();
const DynamicColor &onPrimaryContainer();
const DynamicColor &inversePrimary();
const DynamicColor &secondary();
const DynamicColor &onSecondary();
const DynamicColor &secondaryContainer();
const DynamicColor &onSecondaryContainer();
const DynamicColor &tertiary();
const DynamicColor &onTertiary();
const DynamicColor &tertiaryContainer();
const DynamicColor &onTertiaryContainer();
const DynamicColor &error();
const DynamicColor &onError();
const DynamicColor &errorContainer();
const DynamicColor &onErrorContainer();

const DynamicColor &primaryFixed();
const DynamicColor &primaryFixedDim();
const DynamicColor &onPrimaryFixed();
const DynamicColor &onPrimaryFixedVariant();
const DynamicColor &secondaryFixed();
const DynamicColor &secondaryFixedDim();
const DynamicColor &onSecondaryFixed();
const DynamicColor &onSecondaryFixedVariant();
const DynamicColor &tertiaryFixed();
const DynamicColor &tertiaryFixedDim();
const DynamicColor &onTertiaryFixed();
const DynamicColor &onTertiaryFixedVariant();

// The surface that text roles must read on: the brightest surface of a dark scheme, the
// dimmest of a light one.
const DynamicColor &highestSurface(const DynamicScheme &scheme);

}  // namespace tarvik::color::dynamic_colors
