#include "dynamic_scheme.h"

#include "color_math.h"

#include <algorithm>
#include <cmath>

namespace tarvik::color {

DynamicScheme::DynamicScheme(const Hct &source, bool isDark, double contrastLevel)
    : _source(source)
    , _isDark(isDark)
    , _contrastLevel(std::isfinite(contrastLevel) ? std::clamp(contrastLevel, -1.0, 1.0) : 0.0)
    , _primary(TonalPalette::fromHueAndChroma(source.hue(), 36.0))
    , _secondary(TonalPalette::fromHueAndChroma(source.hue(), 16.0))
    , _tertiary(TonalPalette::fromHueAndChroma(detail::sanitizeDegrees(source.hue() + 60.0), 24.0))
    , _neutral(TonalPalette::fromHueAndChroma(source.hue(), 6.0))
    , _neutralVariant(TonalPalette::fromHueAndChroma(source.hue(), 8.0))
    , _error(TonalPalette::fromHueAndChroma(25.0, 84.0))
{
}

DynamicScheme DynamicScheme::tonalSpot(QRgb seed, bool isDark, double contrastLevel)
{
    return DynamicScheme(Hct::fromInt(seed), isDark, contrastLevel);
}

} // namespace tarvik::color
