/*
 * Holds the shared colour arithmetic: 3x3 matrix helpers, angle wrapping, the sRGB transfer curve
 * in both directions, and CIE L* conversions. Colours go in as 0-255 channels, are linearised to a
 * 0..100 scale, and are mapped to XYZ through kXyzFromLinrgb. The reverse path rounds and clamps
 * back to 0-255. L* is paired with Y (0..100).
 */
#include "color/color_math.h"

#include <algorithm>
#include <cmath>

namespace tarvik::color::detail {

namespace {
// The CIELAB threshold and slope that split the cube-root curve from its linear segment near
// black.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double labF(double t)
{
    // pow rather than cbrt: the reference computes it so, and tones feed contrast decisions.
    return t > kEpsilon ? std::pow(t, 1.0 / 3.0) : (kKappa * t + 16.0) / 116.0;
}

double labInvf(double ft)
{
    const double ft3 = ft * ft * ft;
    return ft3 > kEpsilon ? ft3 : (116.0 * ft - 16.0) / kKappa;
}
}  // namespace

Vec3 multiply(const Mat3 &m, const Vec3 &v)
{
    Vec3 out{};
    for (int row = 0; row < 3; ++row)
        out[row] = v[0] * m[row][0] + v[1] * m[row][1] + v[2] * m[row][2];
    return out;
}

Mat3 multiply(const Mat3 &a, const Mat3 &b)
{
    Mat3 out{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out[row][col] = a[row][0] * b[0][col] + a[row][1] * b[1][col] + a[row][2] * b[2][col];
    return out;
}

Mat3 inverse(const Mat3 &m)
{
    // Adjugate over determinant; the matrices here are well conditioned.
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    return Mat3{
        {{c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
         {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
         {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}}};
}

double signum(double x) { return x < 0.0 ? -1.0 : (x > 0.0 ? 1.0 : 0.0); }

double lerp(double start, double stop, double amount) { return (1.0 - amount) * start + amount * stop; }

// fmod keeps the sign of its input, so negatives need one more 360: -30 becomes 330, 725 becomes
// 5.
double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0.0)
        degrees += 360.0;
    return degrees;
}

// Adding 8π first lifts inputs above -8π to non-negative values before fmod, giving [0, 2π) for
// them.
double sanitizeRadians(double radians) { return std::fmod(radians + kPi * 8.0, kPi * 2.0); }

double linearized(int component)
{
    const double normalized = component / 255.0;
    // The sRGB curve on the 0..100 scale: 255 gives 100 and 0 gives 0.
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

double trueDelinearized(double component)
{
    const double normalized = component / 100.0;
    const double delinear =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return delinear * 255.0;
}

// Rounds the curve's 0..255 output and clamps it; e.g. 100 gives 1.055 - 0.055 = 1, i.e. 255.
int delinearized(double component)
{
    const double value = std::round(trueDelinearized(component));
    // Written as !(value > 0) so that NaN, which fails every comparison, also lands on 0.
    if (!(value > 0.0))
        return 0;  // also NaN
    return value >= 255.0 ? 255 : static_cast<int>(value);
}

QRgb argbFromRgb(int red, int green, int blue) { return qRgb(red, green, blue); }

QRgb argbFromLinrgb(const Vec3 &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Vec3 xyzFromArgb(QRgb argb)
{
    const Vec3 linrgb{linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
    return multiply(kXyzFromLinrgb, linrgb);
}

// Inverse of lstarFromY: L* 100 gives labInvf(1) = 1, i.e. Y 100.
double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double lstarFromArgb(QRgb argb) { return 116.0 * labF(xyzFromArgb(argb)[1] / 100.0) - 16.0; }

// A grey of the given L*: 50 gives Y about 18.42, which delinearises to about 118.9 and rounds to
// 119 on all three channels.
QRgb argbFromLstar(double lstar)
{
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

}  // namespace tarvik::color::detail
