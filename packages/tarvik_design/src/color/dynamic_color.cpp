/*
 * Resolves a DynamicColor's tone within a DynamicScheme. getTone starts from the role's requested
 * tone. When the role has a background, getTone resolves that background recursively and moves the
 * tone to reach the ContrastCurve ratio at the scheme's contrast level. Roles in a ToneDeltaPair
 * go through pairTone instead, and roles with a second background finish in dualBackgroundTone.
 * Nothing is cached, so each call walks the background chain again.
 */
#include "color/dynamic_color.h"

#include "color/color_math.h"
#include "color/contrast.h"

#include <algorithm>
#include <cmath>

namespace tarvik::color {

namespace {
// Tones from 50 to just under 60 suit neither light nor dark text well.
bool inAwkwardBand(double tone) { return 50.0 <= tone && tone < 60.0; }
}  // namespace

// Piecewise-linear between the four anchors, held at the ends. Example: low 3, normal 4.5, medium
// 7, high 11 at level 0.25 gives lerp(4.5, 7, 0.5) = 5.75.
double ContrastCurve::get(double contrastLevel) const
{
    if (contrastLevel <= -1.0)
        return low;
    if (contrastLevel < 0.0)
        return detail::lerp(low, normal, (contrastLevel - (-1.0)) / 1.0);
    if (contrastLevel < 0.5)
        return detail::lerp(normal, medium, (contrastLevel - 0.0) / 0.5);
    if (contrastLevel < 1.0)
        return detail::lerp(medium, high, (contrastLevel - 0.5) / 0.5);
    return high;
}

// Rounding first means 59.4 prefers light text while 59.6 counts as 60 and prefers dark.
bool DynamicColor::tonePrefersLightForeground(double tone) { return std::round(tone) < 60.0; }

double DynamicColor::foregroundTone(double bgTone, double ratio)
{
    // The Unsafe forms fall back to 100 or 0, so both candidates are real tones whose achieved
    // ratios can be compared.
    const double lighterTone = contrast::lighterUnsafe(bgTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(bgTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        // When neither side reaches the ratio and they are about as good, stay light rather
        // than flip to dark on a tiny difference.
        const bool negligible =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighterTone : darkerTone;
    }
    // From tone 60 up, dark wins when it reaches the ratio or ties, otherwise light.
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

QRgb DynamicColor::getArgb(const DynamicScheme &scheme) const { return palette(scheme).tone(getTone(scheme)); }

double DynamicColor::getTone(const DynamicScheme &scheme) const
{
    // A pair takes over all adjustment; pairTone reads background(scheme) unconditionally, so a
    // paired role needs a background.
    if (toneDeltaPair)
        return pairTone(scheme, toneDeltaPair(scheme));

    double answer = tone(scheme);
    if (!background)
        return answer;

    const double bgTone = background(scheme)->getTone(scheme);
    // Dereferences contrastCurve, which must be set whenever background is.
    const double ratio = contrastCurve->get(scheme.contrastLevel());
    if (contrast::ratioOfTones(bgTone, answer) < ratio)
        answer = foregroundTone(bgTone, ratio);
    // At reduced contrast even a passing tone is replaced, pulling it toward the minimum-contrast
    // tone.
    if (scheme.contrastLevel() < 0.0)
        answer = foregroundTone(bgTone, ratio);  // reduced contrast: just the minimum
    if (isBackground && inAwkwardBand(answer))
        answer = contrast::ratioOfTones(49.0, bgTone) >= ratio ? 49.0 : 60.0;
    if (secondBackground)
        return dualBackgroundTone(scheme, answer, ratio);
    return answer;
}

double DynamicColor::pairTone(const DynamicScheme &scheme, const ToneDeltaPair &pair) const
{
    // For lighter or darker polarity, the lighter or darker role is the nearer one depending on
    // whether the scheme is light or dark.
    const bool aIsNearer = pair.polarity == TonePolarity::nearer
                           || (pair.polarity == TonePolarity::lighter && !scheme.isDark())
                           || (pair.polarity == TonePolarity::darker && scheme.isDark());
    const DynamicColor &nearer = aIsNearer ? *pair.roleA : *pair.roleB;
    const DynamicColor &farther = aIsNearer ? *pair.roleB : *pair.roleA;
    const double delta = pair.delta;
    // Away from the background: lighter on dark schemes, darker on light ones.
    const double direction = scheme.isDark() ? 1.0 : -1.0;
    const double bgTone = background(scheme)->getTone(scheme);
    const double level = scheme.contrastLevel();

    // First each role on its own: its tone, or the nearest one with enough contrast.
    auto solve = [&](const DynamicColor &role) {
        const double ratio = role.contrastCurve->get(level);
        if (level < 0.0)
            return foregroundTone(bgTone, ratio);
        const double initial = role.tone(scheme);
        return contrast::ratioOfTones(bgTone, initial) >= ratio ? initial : foregroundTone(bgTone, ratio);
    };
    double nTone = solve(nearer);
    double fTone = solve(farther);

    // Then the distance: move the farther one out, and if it hits the end, the nearer one in.
    if ((fTone - nTone) * direction < delta) {
        fTone = std::clamp(nTone + delta * direction, 0.0, 100.0);
        if ((fTone - nTone) * direction < delta)
            nTone = std::clamp(fTone - delta * direction, 0.0, 100.0);
    }

    auto moveBothOutOfBand = [&] {
        if (direction > 0) {
            nTone = 60.0;
            fTone = std::max(fTone, nTone + delta * direction);
        } else {
            nTone = 49.0;
            fTone = std::min(fTone, nTone + delta * direction);
        }
    };
    // A nearer tone in 50..60 drags both roles out. A farther tone there moves alone unless
    // stayTogether is set.
    if (inAwkwardBand(nTone))
        moveBothOutOfBand();
    else if (inAwkwardBand(fTone)) {
        if (pair.stayTogether)
            moveBothOutOfBand();
        else
            fTone = direction > 0 ? 60.0 : 49.0;
    }
    // Both roles compute the same pair, and each takes its own tone by address.
    return this == &nearer ? nTone : fTone;
}

double DynamicColor::dualBackgroundTone(const DynamicScheme &scheme, double answer, double ratio) const
{
    const double bgTone1 = background(scheme)->getTone(scheme);
    const double bgTone2 = secondBackground(scheme)->getTone(scheme);
    const double upper = std::max(bgTone1, bgTone2);
    const double lower = std::min(bgTone1, bgTone2);
    // A tone that contrasts with both the lighter and the darker background is kept.
    if (contrast::ratioOfTones(upper, answer) >= ratio && contrast::ratioOfTones(lower, answer) >= ratio)
        return answer;

    // The darkest light tone and the lightest dark tone that reach the ratio (-1: none).
    const double lightOption = contrast::lighter(upper, ratio);
    const double darkOption = contrast::darker(lower, ratio);
    // If either background prefers light text, the light option wins, falling back to white.
    if (tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2))
        return lightOption < 0.0 ? 100.0 : lightOption;
    // True when exactly one of the two options exists; that option is used.
    const bool onlyOne = (lightOption != -1.0) != (darkOption != -1.0);
    if (onlyOne)
        return lightOption != -1.0 ? lightOption : darkOption;
    // With both options or none, dark is used, falling back to black.
    return darkOption < 0.0 ? 0.0 : darkOption;
}

}  // namespace tarvik::color
