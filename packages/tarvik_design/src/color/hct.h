// HCT: CAM16 hue and chroma with L* as tone. Every Hct value is an sRGB colour.
#pragma once

#include <QColor>
#include <QRgb>

namespace tarvik::color {

class Hct {
public:
    // The sRGB colour closest to the request: hue and tone are kept, chroma is reduced to
    // what sRGB can show at that hue and tone. Hue is taken modulo 360; chroma below 0 and
    // tone outside 0..100 are clamped; a non-finite argument counts as 0.
    static Hct from(double hue, double chroma, double tone);
    // Alpha is ignored; the colour is stored opaque.
    static Hct fromInt(QRgb argb);

    double hue() const { return m_hue; }        // degrees, [0, 360)
    double chroma() const { return m_chroma; }  // 0 .. about 150 inside sRGB
    double tone() const { return m_tone; }      // L*, 0 (black) .. 100 (white)
    QRgb toInt() const { return m_argb; }
    QColor toColor() const { return QColor::fromRgb(m_argb); }

private:
    explicit Hct(QRgb argb);

    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
    QRgb m_argb = 0;
};

}  // namespace tarvik::color
