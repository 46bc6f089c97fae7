/*
 * Derives the CAM16 constants for one set of viewing inputs. standard() builds its set once, in a
 * function-local static, and returns the same object on every call.
 */
#include "color/viewing_conditions.h"

#include "color/color_math.h"

#include <algorithm>
#include <cmath>

namespace tarvik::color {

using namespace detail;

const ViewingConditions &ViewingConditions::standard()
{
    static const ViewingConditions conditions =
        make(kWhitePointD65, 200.0 / kPi * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return conditions;
}

ViewingConditions ViewingConditions::make(const std::array<double, 3> &whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround, bool discountingIlluminant)
{
    // Keeps n above zero, so that the powers of n taken below stay finite.
    backgroundLstar = std::max(0.1, backgroundLstar);
    const Vec3 rgbW = multiply(kCat16, whitePoint);

    const double f = 0.8 + surround / 10.0;
    // Surround 2 gives f = 1.0 and c = 0.69, and surround 0 gives f = 0.8 and c = 0.525; values in
    // between interpolate along one of the two lines.
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    // The degree of adaptation is held to 0..1, and discounting the illuminant means full
    // adaptation.
    d = std::clamp(d, 0.0, 1.0);

    ViewingConditions vc;
    vc.m_nc = f;
    vc.m_c = c;
    vc.m_rgbD = {d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d, d * (100.0 / rgbW[2]) + 1.0 - d};

    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    vc.m_fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    vc.m_fLRoot = std::pow(vc.m_fl, 0.25);

    vc.m_n = yFromLstar(backgroundLstar) / whitePoint[1];
    vc.m_z = 1.48 + std::sqrt(vc.m_n);
    vc.m_nbb = 0.725 / std::pow(vc.m_n, 0.2);
    vc.m_ncb = vc.m_nbb;

    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(vc.m_fl * vc.m_rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    vc.m_aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.m_nbb;
    return vc;
}

}  // namespace tarvik::color
