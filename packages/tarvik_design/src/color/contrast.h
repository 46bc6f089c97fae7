// WCAG contrast ratios between tones (L*), and the tones that reach a given ratio.
#pragma once

namespace tarvik::color::contrast {

// The contrast ratio (1..21) of two tones, each clamped to 0..100.
double ratioOfTones(double toneA, double toneB);
// The contrast ratio of two relative luminances on the 0..100 scale.
double ratioOfYs(double y1, double y2);

// The darkest tone at least `ratio` lighter than `tone` (a little beyond, for rounding), or -1
// when no tone reaches it or `tone` is outside 0..100.
double lighter(double tone, double ratio);
// The lightest tone at least `ratio` darker than `tone`, or -1 likewise.
double darker(double tone, double ratio);
// As above, but 100 (white) or 0 (black) where the ratio cannot be reached.
double lighterUnsafe(double tone, double ratio);
double darkerUnsafe(double tone, double ratio);

}  // namespace tarvik::color::contrast
