/*
 * Computes WCAG-style contrast between L* tones by converting each to relative luminance Y
 * (0..100) and comparing (Y + 5) ratios. lighter and darker invert that formula to find the tone
 * that reaches a ratio and return -1 when none does. The Unsafe variants replace -1 with white or
 * black.
 */
#include "color/contrast.h"

#include "color/color_math.h"

#include <algorithm>
#include <cmath>

namespace tarvik::color::contrast {

namespace {
// A ratio that misses the request by no more than this still counts as reached.
constexpr double kRatioSlack = 0.04;
// Tones are moved this far past the exact answer so that rounding to sRGB keeps the ratio.
constexpr double kToneMargin = 0.4;
}  // namespace

// Argument order does not matter. Example: Y 100 against 0 gives 105 / 5 = 21, the largest ratio.
double ratioOfYs(double y1, double y2)
{
    const double lighterY = y1 > y2 ? y1 : y2;
    const double darkerY = lighterY == y2 ? y1 : y2;
    return (lighterY + 5.0) / (darkerY + 5.0);
}

double ratioOfTones(double toneA, double toneB)
{
    toneA = std::clamp(toneA, 0.0, 100.0);
    toneB = std::clamp(toneB, 0.0, 100.0);
    return ratioOfYs(detail::yFromLstar(toneA), detail::yFromLstar(toneB));
}

double lighter(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = detail::yFromLstar(tone);
    // Solves ratio = (lightY + 5) / (darkY + 5) for lightY. Example: tone 50 has Y about 18.4, so
    // ratio 4.5 needs 4.5 × 23.4 − 5 ≈ 100.4, past white.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double real = ratioOfYs(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > kRatioSlack)
        return -1.0;
    const double answer = detail::lstarFromY(lightY) + kToneMargin;
    return answer < 0.0 || answer > 100.0 ? -1.0 : answer;
}

double darker(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = detail::yFromLstar(tone);
    // Example: Y 18.4 at ratio 7 gives 23.4 / 7 − 5 ≈ −1.65, below black.
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    const double real = ratioOfYs(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > kRatioSlack)
        return -1.0;
    const double answer = detail::lstarFromY(darkY) - kToneMargin;
    return answer < 0.0 || answer > 100.0 ? -1.0 : answer;
}

double lighterUnsafe(double tone, double ratio)
{
    const double safe = lighter(tone, ratio);
    // Any -1, including one for a tone outside 0..100, becomes white.
    return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio)
{
    const double safe = darker(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

}  // namespace tarvik::color::contrast
