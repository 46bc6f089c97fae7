// Colour-space helpers shared by the CAM16 / HCT code (sRGB, linear RGB, XYZ, L*).
#pragma once

#include <QRgb>

#include <array>

namespace tarvik::color::detail {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

inline constexpr double kPi = 3.141592653589793;

// D65 white point, Y = 100.
inline constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};

// Linear sRGB (0..100) to XYZ.
inline constexpr Mat3 kXyzFromLinrgb{
    {{0.41233895, 0.35762064, 0.18051042}, {0.2126, 0.7152, 0.0722}, {0.01932141, 0.11916382, 0.95034478}}};

// CAT16 cone response from XYZ.
inline constexpr Mat3 kCat16{
    {{0.401288, 0.650173, -0.051461}, {-0.250268, 1.204414, 0.045854}, {-0.002079, 0.048952, 0.953127}}};

Vec3 multiply(const Mat3 &m, const Vec3 &v);
Mat3 multiply(const Mat3 &a, const Mat3 &b);
Mat3 inverse(const Mat3 &m);

double signum(double x);
double lerp(double start, double stop, double amount);
// Degrees into [0, 360); radians into [0, 2π).
double sanitizeDegrees(double degrees);
double sanitizeRadians(double radians);

// An sRGB channel (0..255) to linear (0..100), and back (rounded, clamped).
double linearized(int component);
int delinearized(double component);
// Same as delinearized() without rounding or clamping, on the 0..255 scale.
double trueDelinearized(double component);

QRgb argbFromRgb(int red, int green, int blue);
QRgb argbFromLinrgb(const Vec3 &linrgb);
Vec3 xyzFromArgb(QRgb argb);

// L* (0..100) and relative luminance Y (0..100).
double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(QRgb argb);
QRgb argbFromLstar(double lstar);

}  // namespace tarvik::color::detail
