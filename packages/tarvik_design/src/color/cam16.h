// CAM16 colour appearance of an sRGB colour.
#pragma once

#include "color/viewing_conditions.h"

#include <QRgb>

namespace tarvik::color {

class Cam16 {
public:
    // The appearance of argb (alpha ignored) in the standard viewing conditions.
    static Cam16 fromInt(QRgb argb);
    static Cam16 fromInt(QRgb argb, const ViewingConditions &conditions);
    // xyz with Y on the 0..100 scale.
    static Cam16 fromXyz(double x, double y, double z, const ViewingConditions &conditions);

    double hue() const { return m_hue; }  // degrees, [0, 360)
    double chroma() const { return m_chroma; }
    double j() const { return m_j; }          // lightness
    double q() const { return m_q; }          // brightness
    double m() const { return m_m; }          // colourfulness
    double s() const { return m_s; }          // saturation
    double jstar() const { return m_jstar; }  // CAM16-UCS coordinates
    double astar() const { return m_astar; }
    double bstar() const { return m_bstar; }

private:
    Cam16() = default;

    double m_hue = 0;
    double m_chroma = 0;
    double m_j = 0;
    double m_q = 0;
    double m_m = 0;
    double m_s = 0;
    double m_jstar = 0;
    double m_astar = 0;
    double m_bstar = 0;
};

}  // namespace tarvik::color
