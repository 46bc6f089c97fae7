// A colour role whose tone is resolved against a scheme: its own tone, raised where needed to
// reach a contrast ratio with its background, and kept a tone distance from a partner role.
#pragma once

#include "color/dynamic_scheme.h"

#include <QRgb>

#include <functional>
#include <optional>

namespace tarvik::color {

// A contrast ratio for each contrast level: -1, 0, 0.5 and 1, linear in between.
struct ContrastCurve {
    double low;
    double normal;
    double medium;
    double high;

    double get(double contrastLevel) const;
};

// Which of the two roles of a pair sits nearer to their common background in tone.
enum class TonePolarity { darker, lighter, nearer, farther };

struct DynamicColor;

// Two roles whose tones keep at least `delta` apart. `roleA` is the one nearer the background
// for `nearer`, the lighter one for `lighter` and the darker one for `darker`. With
// `stayTogether`, both leave the tone band 50..60 together when either falls into it.
struct ToneDeltaPair {
    const DynamicColor *roleA;
    const DynamicColor *roleB;
    double delta;
    TonePolarity polarity;
    bool stayTogether;
};

struct DynamicColor {
    using PaletteOf = std::function<const TonalPalette &(const DynamicScheme &)>;
    using ToneOf = std::function<double(const DynamicScheme &)>;
    using ColorOf = std::function<const DynamicColor *(const DynamicScheme &)>;
    using PairOf = std::function<ToneDeltaPair(const DynamicScheme &)>;

    const char *name;
    PaletteOf palette;
    ToneOf tone;                // the tone it asks for before any adjustment
    bool isBackground = false;  // other roles are drawn on it: keep it out of tones 50..60
    ColorOf background = {};    // what it must contrast with; empty for none
    ColorOf secondBackground = {};
    std::optional<ContrastCurve> contrastCurve = {};  // required with a background
    PairOf toneDeltaPair = {};

    // The tone (0..100) of this role in scheme, and its colour.
    double getTone(const DynamicScheme &scheme) const;
    QRgb getArgb(const DynamicScheme &scheme) const;

    // A tone with as close to `ratio` contrast against bgTone as there is, on the side the
    // background prefers (light text below tone 60, dark text from it).
    static double foregroundTone(double bgTone, double ratio);
    static bool tonePrefersLightForeground(double tone);

private:
    double pairTone(const DynamicScheme &scheme, const ToneDeltaPair &pair) const;
    double dualBackgroundTone(const DynamicScheme &scheme, double answer, double ratio) const;
};

}  // namespace tarvik::color
