// A hue and chroma whose colours are picked by tone.
#pragma once

#include "color/hct.h"

#include <QRgb>

namespace tarvik::color {

class TonalPalette {
public:
    static TonalPalette fromHueAndChroma(double hue, double chroma);
    // The hue and chroma of argb.
    static TonalPalette fromInt(QRgb argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    // The colour of this hue and chroma at tone (0..100), chroma reduced where sRGB has less.
    QRgb tone(double tone) const;

private:
    TonalPalette(double hue, double chroma);

    double m_hue;
    double m_chroma;
};

}  // namespace tarvik::color
