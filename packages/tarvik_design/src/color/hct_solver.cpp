// Two stages: an exact solution by Newton iteration on CAM16 lightness J, which succeeds
// whenever the colour is inside the sRGB cube; otherwise the gamut boundary is searched on
// the plane of constant Y (tone): first the cube edge that the hue crosses, then a
// bisection along that edge over the planes where an 8-bit channel changes value.

#include "color/hct_solver.h"

#include "color/color_math.h"
#include "color/viewing_conditions.h"

#include <cmath>
#include <utility>

namespace tarvik::color::detail {

namespace {

struct SolverTables {
    // Linear RGB (0..100) to cone responses scaled by the standard conditions' rgbD and
    // FL / 100, i.e. the input of the post-adaptation non-linearity; and its inverse.
    Mat3 scaledDiscountFromLinrgb;
    Mat3 linrgbFromScaledDiscount;
    // Linear values (0..100) at the midpoints between adjacent 8-bit sRGB channel values.
    double criticalPlanes[255];
};

const SolverTables &tables()
{
    static const SolverTables t = [] {
        SolverTables out{};
        const ViewingConditions &vc = ViewingConditions::standard();
        Mat3 scale{};
        for (int i = 0; i < 3; ++i)
            scale[i][i] = vc.rgbD()[i] * vc.fl() / 100.0;
        out.scaledDiscountFromLinrgb = multiply(multiply(scale, kCat16), kXyzFromLinrgb);
        out.linrgbFromScaledDiscount = inverse(out.scaledDiscountFromLinrgb);
        for (int i = 0; i < 255; ++i) {
            const double normalized = (i + 0.5) / 255.0;
            out.criticalPlanes[i] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                                              : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return out;
    }();
    return t;
}

constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

double chromaticAdaptation(double component)
{
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted)
{
    const double adaptedAbs = std::abs(adapted);
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// CAM16 hue of a linear RGB colour, in radians (-π, π].
double hueOf(const Vec3 &linrgb)
{
    const Vec3 scaled = multiply(tables().scaledDiscountFromLinrgb, linrgb);
    const double rA = chromaticAdaptation(scaled[0]);
    const double gA = chromaticAdaptation(scaled[1]);
    const double bA = chromaticAdaptation(scaled[2]);
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

bool areInCyclicOrder(double a, double b, double c) { return sanitizeRadians(b - a) < sanitizeRadians(c - a); }

Vec3 lerpPoint(const Vec3 &source, double t, const Vec3 &target)
{
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

// The point on the segment source..target whose coordinate on axis is coordinate.
Vec3 setCoordinate(const Vec3 &source, double coordinate, const Vec3 &target, int axis)
{
    const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
    return lerpPoint(source, t, target);
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The nth of the 12 points where the plane of luminance y may cross an edge of the RGB
// cube; {-1, -1, -1} when that edge is not crossed.
Vec3 nthVertex(double y, int n)
{
    const double kR = kYFromLinrgb[0];
    const double kG = kYFromLinrgb[1];
    const double kB = kYFromLinrgb[2];
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    Vec3 point;
    double free;
    if (n < 4) {
        free = (y - coordA * kG - coordB * kB) / kR;
        point = {free, coordA, coordB};
    } else if (n < 8) {
        free = (y - coordB * kR - coordA * kB) / kG;
        point = {coordB, free, coordA};
    } else {
        free = (y - coordA * kR - coordB * kG) / kB;
        point = {coordA, coordB, free};
    }
    return isBounded(free) ? point : Vec3{-1.0, -1.0, -1.0};
}

// The two vertices of the constant-Y polygon between which the target hue lies.
std::pair<Vec3, Vec3> bisectToSegment(double y, double targetHue)
{
    Vec3 left{-1.0, -1.0, -1.0};
    Vec3 right = left;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0.0)
            continue;
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

Vec3 midpoint(const Vec3 &a, const Vec3 &b) { return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0}; }

int criticalPlaneBelow(double x) { return static_cast<int>(std::floor(x - 0.5)); }

int criticalPlaneAbove(double x) { return static_cast<int>(std::ceil(x - 0.5)); }

// The gamut boundary point of luminance y at targetHue (radians).
Vec3 bisectToLimit(double y, double targetHue)
{
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis])
            continue;
        int lPlane;
        int rPlane;
        if (left[axis] < right[axis]) {
            lPlane = criticalPlaneBelow(trueDelinearized(left[axis]));
            rPlane = criticalPlaneAbove(trueDelinearized(right[axis]));
        } else {
            lPlane = criticalPlaneAbove(trueDelinearized(left[axis]));
            rPlane = criticalPlaneBelow(trueDelinearized(right[axis]));
        }
        for (int i = 0; i < 8 && std::abs(rPlane - lPlane) > 1; ++i) {
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            const Vec3 mid = setCoordinate(left, tables().criticalPlanes[mPlane], right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return midpoint(left, right);
}

// Newton iteration on J for the exact colour; 0 when it falls outside the sRGB cube.
QRgb findResultByJ(double hueRadians, double chroma, double y)
{
    const ViewingConditions &vc = ViewingConditions::standard();
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n()), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc() * vc.ncb();
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw() * std::pow(jNormalized, 1.0 / vc.c() / vc.z());
        const double p2 = ac / vc.nbb();
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                          inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = multiply(tables().linrgbFromScaledDiscount, scaled);
        if (linrgb[0] < 0.0 || linrgb[1] < 0.0 || linrgb[2] < 0.0)
            return 0;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (!(fnj > 0.0))
            return 0;  // also NaN, from a chroma too large to compute with
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return 0;
            return argbFromLinrgb(linrgb);
        }
        // Y grows roughly with J squared.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return 0;
}

}  // namespace

QRgb solveToInt(double hueDegrees, double chroma, double lstar)
{
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999)
        return argbFromLstar(lstar);
    const double hueRadians = sanitizeDegrees(hueDegrees) / 180.0 * kPi;
    const double y = yFromLstar(lstar);
    if (const QRgb exact = findResultByJ(hueRadians, chroma, y); exact != 0)
        return exact;
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

}  // namespace tarvik::color::detail
