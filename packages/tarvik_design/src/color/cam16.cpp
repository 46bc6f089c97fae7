/*
 * Computes the CAM16 appearance of a colour: sRGB is taken to XYZ, adapted in CAT16 cone space
 * with the given viewing conditions, and compressed. From the compressed responses come hue,
 * lightness, brightness, chroma, colourfulness, saturation, and CAM16-UCS coordinates. The
 * conditions object supplies every surround-dependent factor.
 */
#include "color/cam16.h"

#include "color/color_math.h"

#include <cmath>

namespace tarvik::color {

using namespace detail;

Cam16 Cam16::fromInt(QRgb argb) { return fromInt(argb, ViewingConditions::standard()); }

Cam16 Cam16::fromInt(QRgb argb, const ViewingConditions &conditions)
{
    const Vec3 xyz = xyzFromArgb(argb);
    return fromXyz(xyz[0], xyz[1], xyz[2], conditions);
}

Cam16 Cam16::fromXyz(double x, double y, double z, const ViewingConditions &vc)
{
    // Chromatic adaptation in CAT16 cone space, then the post-adaptation non-linearity.
    const Vec3 cone = multiply(kCat16, Vec3{x, y, z});
    Vec3 adapted{};
    for (int i = 0; i < 3; ++i) {
        const double discounted = vc.rgbD()[i] * cone[i];
        const double factor = std::pow(vc.fl() * std::abs(discounted) / 100.0, 0.42);
        // The compression acts on the magnitude; signum puts the sign back, so negative cone
        // responses stay negative and zero gives zero.
        adapted[i] = signum(discounted) * 400.0 * factor / (factor + 27.13);
    }
    const double rA = adapted[0];
    const double gA = adapted[1];
    const double bA = adapted[2];

    // Opponent dimensions.
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

    const double atanDegrees = std::atan2(b, a) * 180.0 / kPi;
    // atan2 gives (-180, 180], so negatives are lifted by 360 to keep hue in [0, 360).
    const double hue =
        atanDegrees < 0.0 ? atanDegrees + 360.0 : (atanDegrees >= 360.0 ? atanDegrees - 360.0 : atanDegrees);
    const double hueRadians = hue * kPi / 180.0;

    const double ac = p2 * vc.nbb();
    const double j = 100.0 * std::pow(ac / vc.aw(), vc.c() * vc.z());
    const double q = 4.0 / vc.c() * std::sqrt(j / 100.0) * (vc.aw() + 4.0) * vc.fLRoot();

    // Hues below 20.14 are moved above 360 so the eccentricity curve is evaluated on one
    // continuous range.
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc() * vc.ncb();
    // For a neutral with equal adapted responses, a = b = 0, so t = 0, alpha = 0 and chroma is 0,
    // while atan2(0, 0) gives hue 0.
    const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n()), 0.73);

    Cam16 cam;
    cam.m_hue = hue;
    cam.m_j = j;
    cam.m_q = q;
    cam.m_chroma = alpha * std::sqrt(j / 100.0);
    cam.m_m = cam.m_chroma * vc.fLRoot();
    cam.m_s = 50.0 * std::sqrt(alpha * vc.c() / (vc.aw() + 4.0));
    // J* = 1.7 J / (1 + 0.007 J), which maps 0 to 0 and 100 to 100 (170 / 1.7) and compresses
    // between.
    cam.m_jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    // Colourfulness is log-compressed for the uniform space: M* = ln(1 + 0.0228 M) / 0.0228.
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * cam.m_m);
    cam.m_astar = mstar * std::cos(hueRadians);
    cam.m_bstar = mstar * std::sin(hueRadians);
    return cam;
}

}  // namespace tarvik::color
