// Finds the sRGB colour with a given CAM16 hue and chroma and L* tone.
#pragma once

#include <QRgb>

namespace tarvik::color::detail {

// hueDegrees any angle; chroma >= 0; lstar 0..100. When the requested chroma is out of
// the sRGB gamut at that hue and tone, the result keeps hue and tone and has the highest
// chroma available.
QRgb solveToInt(double hueDegrees, double chroma, double lstar);

}  // namespace tarvik::color::detail
