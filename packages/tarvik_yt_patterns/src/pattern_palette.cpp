/*
 * Maps go-live counts to one of six heat-ramp colours, slot classes to overlay colours and labels,
 * and supplies the empty-cell colour. Each colour method chooses between two fixed sets by the
 * isDark flag. rampColor relies on rampStep, which scales a count against the grid's largest
 * count. emptyBlendsWith relies on distinguishable to decide whether empty cells need an outline
 * against the page.
 */
#include "pattern_palette.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr QRgb kRampDark[PatternPalette::kRampSteps] = {0xFF123A5E, 0xFF0E5A86, 0xFF0E79AB,
                                                        0xFF22A3D4, 0xFF4FC3F0, 0xFF8FDCFF};
constexpr QRgb kRampLight[PatternPalette::kRampSteps] = {0xFFC5E4F5, 0xFF8FCCEC, 0xFF56AEDC,
                                                         0xFF2E90C6, 0xFF1E6FA0, 0xFF124F76};

}  // namespace

QColor PatternPalette::ramp(int step) const
{
    // Out-of-range steps are clamped, not rejected, so -3 gives step 0 and 9 gives step 5.
    step = std::clamp(step, 0, kRampSteps - 1);
    return QColor::fromRgba(isDark ? kRampDark[step] : kRampLight[step]);
}

QList<QColor> PatternPalette::rampColors() const
{
    QList<QColor> out;
    for (int i = 0; i < kRampSteps; ++i)
        out.append(ramp(i));
    return out;
}

std::optional<int> PatternPalette::rampStep(std::int64_t count, std::int64_t max)
{
    // Zero and negative counts get no step. A max of zero or below counts as 1, so any count of 1
    // or more then lands on the top step. Example: count 3 with max 10 gives t 0.3, then 1.5,
    // rounded to step 2. Count 1 with max 100 gives 0.25, which rounds to step 0, so a nonzero
    // count can share step 0's colour.
    if (count < 1)
        return std::nullopt;
    const double m = max <= 0 ? 1.0 : double(max);
    const double t = std::clamp(double(count) / m, 0.0, 1.0);
    return int(std::round(t * 5.0));  // halves away from zero
}

std::optional<QColor> PatternPalette::rampColor(std::int64_t count, std::int64_t max) const
{
    const auto step = rampStep(count, max);
    if (!step)
        return std::nullopt;
    return ramp(*step);
}

QColor PatternPalette::emptyColor() const { return QColor::fromRgba(isDark ? 0xFF1A222B : 0xFFF1F4F8); }

bool PatternPalette::emptyBlendsWith(const QColor &page) const
{
    return page.isValid() && page.alpha() > 0 && !distinguishable(emptyColor(), page);
}

bool PatternPalette::distinguishable(const QColor &a, const QColor &b)
{
    constexpr int kMinDistance = 10;
    const int dr = a.red() - b.red(), dg = a.green() - b.green(), db = a.blue() - b.blue();
    // This is the squared distance over red, green and blue only; alpha is ignored. Channels each
    // 6 apart give 108 and read as distinct, while channels each 5 apart give 75 and do not.
    return dr * dr + dg * dg + db * db >= kMinDistance * kMinDistance;
}

QColor PatternPalette::slotColor(SlotClass slot) const
{
    switch (slot) {
    case SlotClass::tight:
        return QColor::fromRgba(0xFFF59E0B);
    case SlotClass::defaultRate:
        return QColor::fromRgba(isDark ? 0xFF60A5FA : 0xFF3B82F6);
    case SlotClass::relaxed:
        return QColor::fromRgba(0xFF34D399);
    case SlotClass::asleep:
        return QColor::fromRgba(isDark ? 0xFF5B6470 : 0xFF9AA4B2);
    case SlotClass::unknown:
        break;
    }
    return QColor::fromRgba(isDark ? 0xFF3A424C : 0xFFD5DBE2);
}

QString slotClassLabel(SlotClass slot)
{
    switch (slot) {
    case SlotClass::tight:
        return QStringLiteral("Tight \u00B7 ~1 min");
    case SlotClass::defaultRate:
        return QStringLiteral("Default \u00B7 ~5 min");
    case SlotClass::relaxed:
        return QStringLiteral("Relaxed \u00B7 ~30 min");
    case SlotClass::asleep:
        return QStringLiteral("Asleep \u00B7 don\u2019t poll");
    case SlotClass::unknown:
        break;
    }
    return QStringLiteral("Learning\u2026");
}
