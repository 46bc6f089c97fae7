/*
 * Converts between packed sRGB and hue, chroma and tone. From an int the values come through CAM16
 * and L*; to an int the HCT solver picks a colour that is then read back. The stored hue, chroma
 * and tone therefore always describe the actual opaque sRGB colour, not the request.
 */
#include "color/hct.h"

#include "color/cam16.h"
#include "color/color_math.h"
#include "color/hct_solver.h"

#include <algorithm>
#include <cmath>

namespace tarvik::color {

namespace {
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }
}  // namespace

Hct::Hct(QRgb argb) : m_argb(argb | 0xff000000u)
{
    const Cam16 cam = Cam16::fromInt(m_argb);
    m_hue = cam.hue();
    m_chroma = cam.chroma();
    m_tone = detail::lstarFromArgb(m_argb);
}

Hct Hct::from(double hue, double chroma, double tone)
{
    hue = finiteOrZero(hue);
    chroma = std::max(0.0, finiteOrZero(chroma));
    tone = std::clamp(finiteOrZero(tone), 0.0, 100.0);
    return Hct(detail::solveToInt(hue, chroma, tone));
}

Hct Hct::fromInt(QRgb argb) { return Hct(argb); }

}  // namespace tarvik::color
