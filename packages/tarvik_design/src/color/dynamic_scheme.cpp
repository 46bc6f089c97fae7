/*
 * Builds the tonal-spot palettes from the seed's HCT hue, each palette at its own fixed chroma.
 * The scheme also stores the sanitised contrast level that dynamic colours read.
 */
#include "color/dynamic_scheme.h"

#include "color/color_math.h"

#include <algorithm>
#include <cmath>

namespace tarvik::color {

DynamicScheme::DynamicScheme(const Hct &source, bool isDark, double contrastLevel)
    : m_source(source), m_isDark(isDark),
      m_contrastLevel(std::isfinite(contrastLevel) ? std::clamp(contrastLevel, -1.0, 1.0) : 0.0),
      m_primary(TonalPalette::fromHueAndChroma(source.hue(), 36.0)),
      m_secondary(TonalPalette::fromHueAndChroma(source.hue(), 16.0)),
      m_tertiary(TonalPalette::fromHueAndChroma(detail::sanitizeDegrees(source.hue() + 60.0), 24.0)),
      m_neutral(TonalPalette::fromHueAndChroma(source.hue(), 6.0)),
      m_neutralVariant(TonalPalette::fromHueAndChroma(source.hue(), 8.0)),
      m_error(TonalPalette::fromHueAndChroma(25.0, 84.0))
{
}

DynamicScheme DynamicScheme::tonalSpot(QRgb seed, bool isDark, double contrastLevel)
{
    return DynamicScheme(Hct::fromInt(seed), isDark, contrastLevel);
}

}  // namespace tarvik::color
