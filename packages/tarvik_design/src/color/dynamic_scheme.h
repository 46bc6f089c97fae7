// The palettes and conditions a set of dynamic colours is resolved in: the "tonal spot"
// scheme of a seed colour, light or dark, at a contrast level.
#pragma once

#include "color/hct.h"
#include "color/tonal_palette.h"

#include <QRgb>

namespace tarvik::color {

class DynamicScheme {
public:
    // Primary: the seed's hue at chroma 36; secondary: chroma 16; tertiary: hue + 60° at
    // chroma 24; neutral: chroma 6; neutral variant: chroma 8; error: hue 25 at chroma 84.
    // contrastLevel runs from -1 (reduced) through 0 (standard) to 1 (highest); values
    // outside are clamped, a non-finite one counts as 0. The seed's alpha is ignored.
    static DynamicScheme tonalSpot(QRgb seed, bool isDark, double contrastLevel = 0.0);

    const Hct &sourceColor() const { return m_source; }
    bool isDark() const { return m_isDark; }
    double contrastLevel() const { return m_contrastLevel; }

    const TonalPalette &primaryPalette() const { return m_primary; }
    const TonalPalette &secondaryPalette() const { return m_secondary; }
    const TonalPalette &tertiaryPalette() const { return m_tertiary; }
    const TonalPalette &neutralPalette() const { return m_neutral; }
    const TonalPalette &neutralVariantPalette() const { return m_neutralVariant; }
    const TonalPalette &errorPalette() const { return m_error; }

private:
    DynamicScheme(const Hct &source, bool isDark, double contrastLevel);

    Hct m_source;
    bool m_isDark;
    double m_contrastLevel;
    TonalPalette m_primary;
    TonalPalette m_secondary;
    TonalPalette m_tertiary;
    TonalPalette m_neutral;
    TonalPalette m_neutralVariant;
    TonalPalette m_error;
};

}  // namespace tarvik::color
