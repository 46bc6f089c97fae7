// The palettes and conditions a set of dynamic colours is resolved in: the "tonal spot"
// scheme of a seed colour, light or dark, at a contrast level.
#pragma once

#include "hct.h"
#include "tonal_palette.h"

#include <QRgb>

namespace tarvik::color {

class DynamicScheme
{
public:
    // Primary: the seed's hue at chroma 36; secondary: chroma 16; tertiary: hue + 60° at
    // chroma 24; neutral: chroma 6; neutral variant: chroma 8; error: hue 25 at chroma 84.
    // contrastLevel runs from -1 (reduced) through 0 (standard) to 1 (highest); values
    // outside are clamped, a non-finite one counts as 0. The seed's alpha is ignored.
    static DynamicScheme tonalSpot(QRgb seed, bool isDark, double contrastLevel = 0.0);

    const Hct &sourceColor() const { return _source; }
    bool isDark() const { return _isDark; }
    double contrastLevel() const { return _contrastLevel; }

    const TonalPalette &primaryPalette() const { return _primary; }
    const TonalPalette &secondaryPalette() const { return _secondary; }
    const TonalPalette &tertiaryPalette() const { return _tertiary; }
    const TonalPalette &neutralPalette() const { return _neutral; }
    const TonalPalette &neutralVariantPalette() const { return _neutralVariant; }
    const TonalPalette &errorPalette() const { return _error; }

private:
    DynamicScheme(const Hct &source, bool isDark, double contrastLevel);

    Hct _source;
    bool _isDark;
    double _contrastLevel;
    TonalPalette _primary;
    TonalPalette _secondary;
    TonalPalette _tertiary;
    TonalPalette _neutral;
    TonalPalette _neutralVariant;
    TonalPalette _error;
};

} // namespace tarvik::color
