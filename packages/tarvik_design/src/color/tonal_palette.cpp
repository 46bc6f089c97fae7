/*
 * Keeps a hue and chroma, and tone() builds each colour through Hct::from at the requested tone,
 * so every tone of a palette shares its hue and chroma.
 */
#include "color/tonal_palette.h"

namespace tarvik::color {

TonalPalette::TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}

TonalPalette TonalPalette::fromHueAndChroma(double hue, double chroma) { return TonalPalette(hue, chroma); }

TonalPalette TonalPalette::fromInt(QRgb argb)
{
    const Hct hct = Hct::fromInt(argb);
    return TonalPalette(hct.hue(), hct.chroma());
}

QRgb TonalPalette::tone(double tone) const { return Hct::from(m_hue, m_chroma, tone).toInt(); }

}  // namespace tarvik::color
