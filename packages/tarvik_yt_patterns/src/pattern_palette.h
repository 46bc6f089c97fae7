#pragma once

// Colours of the pattern views for the dark and the light look, and the slot-class labels.

#include "pattern_models.h"

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class PatternPalette {
public:
    static constexpr int kRampSteps = 6;

    explicit constexpr PatternPalette(bool dark) : isDark(dark) {}

    // The palette of a theme: dark when its colour scheme has dark brightness. Views take the
    // flag from the theme in force where they sit (the attached Material theme in QML).
    static constexpr PatternPalette of(bool darkTheme) { return PatternPalette(darkTheme); }

    // Heat ramp step 0..5 (clamped).
    QColor ramp(int step) const;
    QList<QColor> rampColors() const;
    // The ramp step of count against the grid's largest count; none below 1.
    static std::optional<int> rampStep(std::int64_t count, std::int64_t max);
    // The heat colour of count; none below 1 (callers use emptyColor()).
    std::optional<QColor> rampColor(std::int64_t count, std::int64_t max) const;
    QColor emptyColor() const;
    // Whether the empty-cell colour is too close to a page of the given colour to be told apart
    // from it (then the grid outlines its empty cells); false for an unset or transparent page.
    bool emptyBlendsWith(const QColor &page) const;
    // Whether two flat opaque colours side by side read as two: at least 10 apart in 8-bit sRGB.
    static bool distinguishable(const QColor &a, const QColor &b);
    QColor slotColor(SlotClass slot) const;

    bool isDark;
};

// "Tight · ~1 min", "Default · ~5 min", "Relaxed · ~30 min", "Asleep · don’t poll", "Learning…".
QString slotClassLabel(SlotClass slot);
