// CAM16 colour appearance of an sRGB colour.
#pragma once

#include "viewing_conditions.h"

#include <QRgb>

namespace tarvik::color {

class Cam16
{
public:
    // The appearance of argb (alpha ignored) in the standard viewing conditions.
    static Cam16 fromInt(QRgb argb);
    static Cam16 fromInt(QRgb argb, const ViewingConditions &conditions);
    // xyz with Y on the 0..100 scale.
    static Cam16 fromXyz(double x, double y, double z, const ViewingConditions &conditions);

    double hue() const { return _hue; }       // degrees, [0, 360)
    double chroma() const { return _chroma; }
    double j() const { return _j; }           // lightness
    double q() const { return _q; }           // brightness
    double m() const { return _m; }           // colourfulness
    double s() const { return _s; }           // saturation
    double jstar() const { return _jstar; }   // CAM16-UCS coordinates
    double astar() const { return _astar; }
    double bstar() const { return _bstar; }

private:
    Cam16() = default;

    double _hue = 0;
    double _chroma = 0;
    double _j = 0;
    double _q = 0;
    double _m = 0;
    double _s = 0;
    double _jstar = 0;
    double _astar = 0;
    double _bstar = 0;
};

} // namespace tarvik::color
