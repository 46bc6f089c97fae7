/*
 * Defines every colour role of the scheme as a DynamicColor built once, inside its own accessor,
 * from small factories in the anonymous namespace. Each role pairs a palette picker with a tone
 * function that reads the scheme's darkness and, where a ContrastCurve is given, its contrast
 * level. Text and accent roles also name what they are drawn on and the contrast to keep against
 * it, and paired roles name the partner whose tone they keep apart from. Roles refer to each other
 * through function pointers that are called only when a scheme is evaluated, so a role may name
 * itself or a role defined after it.
 */
#include "color/material_dynamic_colors.h"

namespace tarvik::color::dynamic_colors {

namespace {

using Role = const DynamicColor &(*)();

// Each picker returns the evaluating scheme's own palette by reference and is passed as a
// PaletteOf, so a role holds no palette of its own and takes its hue from whichever scheme
// evaluates it.
const TonalPalette &primaryPalette(const DynamicScheme &s) { return s.primaryPalette(); }
const TonalPalette &secondaryPalette(const DynamicScheme &s) { return s.secondaryPalette(); }
const TonalPalette &tertiaryPalette(const DynamicScheme &s) { return s.tertiaryPalette(); }
const TonalPalette &neutralPalette(const DynamicScheme &s) { return s.neutralPalette(); }
const TonalPalette &neutralVariantPalette(const DynamicScheme &s) { return s.neutralVariantPalette(); }
const TonalPalette &errorPalette(const DynamicScheme &s) { return s.errorPalette(); }

// A plain tone ignores the scheme, while the overload below reads the curve at the scheme's
// contrast level; the argument's type decides which one runs when tones() is instantiated.
double toneAt(double tone, const DynamicScheme &) { return tone; }
double toneAt(const ContrastCurve &curve, const DynamicScheme &s) { return curve.get(s.contrastLevel()); }

// A tone for light schemes and one for dark ones, each fixed or moving with the contrast level.
template <typename Light, typename Dark>
DynamicColor::ToneOf tones(Light light, Dark dark)
{
    // Both tones are copied into the lambda. With tones(40.0, 80.0) a dark scheme gets 80 and a
    // light one 40; with tones(ContrastCurve{87, 87, 80, 75}, 6.0), as on surface_dim, the light
    // tone follows the contrast level and the dark one stays at 6.
    return [light, dark](const DynamicScheme &s) { return s.isDark() ? toneAt(dark, s) : toneAt(light, s); };
}

DynamicColor::ColorOf on(Role role)
{
    // The role is called only when the returned ColorOf runs, so building a role that names
    // another never starts that other role's static initialisation.
    return [role](const DynamicScheme &) { return &role(); };
}

DynamicColor::ColorOf onHighestSurface()
{
    // The surface is chosen from the scheme being evaluated, not when the role is built, so one
    // role reads on surface_bright in dark schemes and on surface_dim in light ones.
    return [](const DynamicScheme &s) { return &highestSurface(s); };
}

DynamicColor::PairOf pair(Role a, Role b, TonePolarity polarity, bool stayTogether)
{
    // Both roles are resolved on each call. The pair always carries a delta of 10.0 with the given
    // polarity and stay-together flag, whatever the scheme.
    return [a, b, polarity, stayTogether](const DynamicScheme &) {
        return ToneDeltaPair{&a(), &b(), 10.0, polarity, stayTogether};
    };
}

// Contrast wanted of text on its container, and of an accent on the surface.
constexpr ContrastCurve kText{4.5, 7.0, 11.0, 21.0};
// Each curve holds four values that ContrastCurve::get reads at the scheme's contrast level, and
// none of the curves here ever falls from one value to the next.
constexpr ContrastCurve kTextOnContainer{3.0, 4.5, 7.0, 11.0};
constexpr ContrastCurve kAccent{3.0, 4.5, 7.0, 7.0};
// A ratio of 1.0 is met by any two colours, so kContainer asks for no contrast at its first two
// values and for 3.0 and 4.5 at the last two.
constexpr ContrastCurve kContainer{1.0, 1.0, 3.0, 4.5};

// A role drawn behind text: its tones in light and dark, the contrast it keeps against the
// highest surface, and the pair of roles whose tones it keeps apart.
DynamicColor backgroundRole(const char *name, DynamicColor::PaletteOf palette, DynamicColor::ToneOf tone,
                            ContrastCurve curve, DynamicColor::PairOf delta)
{
    // Accents, containers and fixed roles are built here. The caller's palette, tone function and
    // pair are moved in, and the background is always onHighestSurface(), never a role that the
    // caller passes.
    return {.name = name,
            .palette = std::move(palette),
            .tone = std::move(tone),
            .isBackground = true,
            .background = onHighestSurface(),
            .contrastCurve = curve,
            .toneDeltaPair = std::move(delta)};
}

// A colour drawn on `base` (and on `second` where it is also drawn on that).
DynamicColor textRole(const char *name, DynamicColor::PaletteOf palette, DynamicColor::ToneOf tone, ContrastCurve curve,
                      Role base, Role second = nullptr)
{
    // isBackground keeps its default and there is no tone pair. When no second role is given,
    // secondBackground stays an empty ColorOf rather than a function that returns null.
    return {.name = name,
            .palette = std::move(palette),
            .tone = std::move(tone),
            .background = on(base),
            .secondBackground = second ? on(second) : DynamicColor::ColorOf(),
            .contrastCurve = curve};
}

// An accent role, its container and the two colours drawn on them.
DynamicColor accent(const char *name, DynamicColor::PaletteOf palette, Role container, Role self)
{
    // Accent tones are 40 in light schemes and 80 in dark, held to kAccent against the highest
    // surface. The pair lists the container first and the accent second, with polarity nearer and
    // the roles not kept together.
    return backgroundRole(name, std::move(palette), tones(40.0, 80.0), kAccent,
                          pair(container, self, TonePolarity::nearer, false));
}

DynamicColor container(const char *name, DynamicColor::PaletteOf palette, Role self, Role accentRole)
{
    // Containers take tone 90 in light and 30 in dark at kContainer. The pair lists the same two
    // roles as accent() in the same order, so primary and primary_container build identical pairs.
    return backgroundRole(name, std::move(palette), tones(90.0, 30.0), kContainer,
                          pair(self, accentRole, TonePolarity::nearer, false));
}

DynamicColor onColor(const char *name, DynamicColor::PaletteOf palette, Role base)
{
    // Text on an accent is tone 100 in light and 20 in dark, read against the accent passed as
    // base with kText.
    return textRole(name, std::move(palette), tones(100.0, 20.0), kText, base);
}

DynamicColor onContainer(const char *name, DynamicColor::PaletteOf palette, Role base)
{
    // Text on a container is tone 30 in light and 90 in dark, read against the container passed as
    // base with the lower kTextOnContainer curve.
    return textRole(name, std::move(palette), tones(30.0, 90.0), kTextOnContainer, base);
}

// The fixed roles keep their tones in light and dark: fixed 90, fixed dim 80, with text at 10
// and 30 that reads on both.
DynamicColor fixed(const char *name, DynamicColor::PaletteOf palette, double tone, Role fixedRole, Role dimRole)
{
    // Both fixed roles build the same pair, fixed first and dim second, with polarity lighter and
    // stayTogether set. The tone given is used in light and dark alike.
    return backgroundRole(name, std::move(palette), tones(tone, tone), kContainer,
                          pair(fixedRole, dimRole, TonePolarity::lighter, true));
}

DynamicColor onFixed(const char *name, DynamicColor::PaletteOf palette, double tone, ContrastCurve curve,
                     Role fixedRole, Role dimRole)
{
    // The dim role becomes the main background and the fixed role the second one, so text at tone
    // 10 or 30 is set against both fixed tones.
    return textRole(name, std::move(palette), tones(tone, tone), curve, dimRole, fixedRole);
}

DynamicColor surfaceRole(const char *name, DynamicColor::ToneOf tone)
{
    // Surfaces draw from the neutral palette and set only a name, palette, tone and isBackground;
    // their background, contrast curve and pair keep their defaults.
    return {.name = name, .palette = neutralPalette, .tone = std::move(tone), .isBackground = true};
}

}  // namespace

// The two surfaces returned here set no background of their own, although many roles reach this
// function through onHighestSurface.
const DynamicColor &highestSurface(const DynamicScheme &scheme)
{
    return scheme.isDark() ? surfaceBright() : surfaceDim();
}

// Each role is a function holding a function-local static. C++ builds it thread-safely on the
// first call and keeps it until the process ends, and every call returns a reference to the same
// object.
#define TARVIK_ROLE(fn, ...)                                                                                           \
    const DynamicColor &fn()                                                                                           \
    {                                                                                                                  \
        static const DynamicColor color = __VA_ARGS__;                                                                 \
        return color;                                                                                                  \
    }

// Roles such as primary pass their own accessor, and accessors defined further down such as
// primaryContainer, into their initialiser. These are only function pointers that the lambdas call
// later, so no static is entered while it is being built. From the lowest surface container to the
// highest, light tones fall (100, 96, 94, 92, 90 at the first contrast value) and dark tones rise
// (4, 10, 12, 17, 22), so each higher container sits further from a surface of 98 or 6.
TARVIK_ROLE(background, surfaceRole("background", tones(98.0, 6.0)))
TARVIK_ROLE(onBackground, DynamicColor{.name = "on_background",
                                       .palette = neutralPalette,
                                       .tone = tones(10.0, 90.0),
                                       .background = on(background),
                                       .contrastCurve = ContrastCurve{3.0, 3.0, 4.5, 7.0}})
TARVIK_ROLE(surface, surfaceRole("surface", tones(98.0, 6.0)))
TARVIK_ROLE(surfaceDim, surfaceRole("surface_dim", tones(ContrastCurve{87.0, 87.0, 80.0, 75.0}, 6.0)))
TARVIK_ROLE(surfaceBright, surfaceRole("surface_bright", tones(98.0, ContrastCurve{24.0, 24.0, 29.0, 34.0})))
TARVIK_ROLE(surfaceContainerLowest,
            surfaceRole("surface_container_lowest", tones(100.0, ContrastCurve{4.0, 4.0, 2.0, 0.0})))
TARVIK_ROLE(surfaceContainerLow, surfaceRole("surface_container_low", tones(ContrastCurve{96.0, 96.0, 96.0, 95.0},
                                                                            ContrastCurve{10.0, 10.0, 11.0, 12.0})))
TARVIK_ROLE(surfaceContainer, surfaceRole("surface_container", tones(ContrastCurve{94.0, 94.0, 92.0, 90.0},
                                                                     ContrastCurve{12.0, 12.0, 16.0, 20.0})))
TARVIK_ROLE(surfaceContainerHigh, surfaceRole("surface_container_high", tones(ContrastCurve{92.0, 92.0, 88.0, 85.0},
                                                                              ContrastCurve{17.0, 17.0, 21.0, 25.0})))
TARVIK_ROLE(surfaceContainerHighest,
            surfaceRole("surface_container_highest",
                        tones(ContrastCurve{90.0, 90.0, 84.0, 80.0}, ContrastCurve{22.0, 22.0, 26.0, 30.0})))
TARVIK_ROLE(onSurface, DynamicColor{.name = "on_surface",
                                    .palette = neutralPalette,
                                    .tone = tones(10.0, 90.0),
                                    .background = onHighestSurface(),
                                    .contrastCurve = kText})
TARVIK_ROLE(surfaceVariant, DynamicColor{.name = "surface_variant",
                                         .palette = neutralVariantPalette,
                                         .tone = tones(90.0, 30.0),
                                         .isBackground = true})
TARVIK_ROLE(onSurfaceVariant, DynamicColor{.name = "on_surface_variant",
                                           .palette = neutralVariantPalette,
                                           .tone = tones(30.0, 80.0),
                                           .background = onHighestSurface(),
                                           .contrastCurve = kTextOnContainer})
TARVIK_ROLE(inverseSurface,
            DynamicColor{.name = "inverse_surface", .palette = neutralPalette, .tone = tones(20.0, 90.0)})
TARVIK_ROLE(inverseOnSurface, DynamicColor{.name = "inverse_on_surface",
                                           .palette = neutralPalette,
                                           .tone = tones(95.0, 20.0),
                                           .background = on(inverseSurface),
                                           .contrastCurve = kText})
TARVIK_ROLE(outline, DynamicColor{.name = "outline",
                                  .palette = neutralVariantPalette,
                                  .tone = tones(50.0, 60.0),
                                  .background = onHighestSurface(),
                                  .contrastCurve = ContrastCurve{1.5, 3.0, 4.5, 7.0}})
TARVIK_ROLE(outlineVariant, DynamicColor{.name = "outline_variant",
                                         .palette = neutralVariantPalette,
                                         .tone = tones(80.0, 30.0),
                                         .background = onHighestSurface(),
                                         .contrastCurve = kContainer})
TARVIK_ROLE(shadow, DynamicColor{.name = "shadow", .palette = neutralPalette, .tone = tones(0.0, 0.0)})
TARVIK_ROLE(scrim, DynamicColor{.name = "scrim", .palette = neutralPalette, .tone = tones(0.0, 0.0)})
TARVIK_ROLE(surfaceTint,
            DynamicColor{
                .name = "surface_tint", .palette = primaryPalette, .tone = tones(40.0, 80.0), .isBackground = true})

TARVIK_ROLE(primary, accent("primary", primaryPalette, primaryContainer, primary))
TARVIK_ROLE(onPrimary, onColor("on_primary", primaryPalette, primary))
TARVIK_ROLE(primaryContainer, container("primary_container", primaryPalette, primaryContainer, primary))
TARVIK_ROLE(onPrimaryContainer, onContainer("on_primary_container", primaryPalette, primaryContainer))
TARVIK_ROLE(inversePrimary, DynamicColor{.name = "inverse_primary",
                                         .palette = primaryPalette,
                                         .tone = tones(80.0, 40.0),
                                         .background = on(inverseSurface),
                                         .contrastCurve = kAccent})
TARVIK_ROLE(secondary, accent("secondary", secondaryPalette, secondaryContainer, secondary))
TARVIK_ROLE(onSecondary, onColor("on_secondary", secondaryPalette, secondary))
TARVIK_ROLE(secondaryContainer, container("secondary_container", secondaryPalette, secondaryContainer, secondary))
TARVIK_ROLE(onSecondaryContainer, onContainer("on_secondary_container", secondaryPalette, secondaryContainer))
TARVIK_ROLE(tertiary, accent("tertiary", tertiaryPalette, tertiaryContainer, tertiary))
TARVIK_ROLE(onTertiary, onColor("on_tertiary", tertiaryPalette, tertiary))
TARVIK_ROLE(tertiaryContainer, container("tertiary_container", tertiaryPalette, tertiaryContainer, tertiary))
TARVIK_ROLE(onTertiaryContainer, onContainer("on_tertiary_container", tertiaryPalette, tertiaryContainer))
TARVIK_ROLE(error, accent("error", errorPalette, errorContainer, error))
TARVIK_ROLE(onError, onColor("on_error", errorPalette, error))
TARVIK_ROLE(errorContainer, container("error_container", errorPalette, errorContainer, error))
TARVIK_ROLE(onErrorContainer, onContainer("on_error_container", errorPalette, errorContainer))

TARVIK_ROLE(primaryFixed, fixed("primary_fixed", primaryPalette, 90.0, primaryFixed, primaryFixedDim))
TARVIK_ROLE(primaryFixedDim, fixed("primary_fixed_dim", primaryPalette, 80.0, primaryFixed, primaryFixedDim))
TARVIK_ROLE(onPrimaryFixed, onFixed("on_primary_fixed", primaryPalette, 10.0, kText, primaryFixed, primaryFixedDim))
TARVIK_ROLE(onPrimaryFixedVariant,
            onFixed("on_primary_fixed_variant", primaryPalette, 30.0, kTextOnContainer, primaryFixed, primaryFixedDim))
TARVIK_ROLE(secondaryFixed, fixed("secondary_fixed", secondaryPalette, 90.0, secondaryFixed, secondaryFixedDim))
TARVIK_ROLE(secondaryFixedDim, fixed("secondary_fixed_dim", secondaryPalette, 80.0, secondaryFixed, secondaryFixedDim))
TARVIK_ROLE(onSecondaryFixed,
            onFixed("on_secondary_fixed", secondaryPalette, 10.0, kText, secondaryFixed, secondaryFixedDim))
TARVIK_ROLE(onSecondaryFixedVariant, onFixed("on_secondary_fixed_variant", secondaryPalette, 30.0, kTextOnContainer,
                                             secondaryFixed, secondaryFixedDim))
TARVIK_ROLE(tertiaryFixed, fixed("tertiary_fixed", tertiaryPalette, 90.0, tertiaryFixed, tertiaryFixedDim))
TARVIK_ROLE(tertiaryFixedDim, fixed("tertiary_fixed_dim", tertiaryPalette, 80.0, tertiaryFixed, tertiaryFixedDim))
TARVIK_ROLE(onTertiaryFixed,
            onFixed("on_tertiary_fixed", tertiaryPalette, 10.0, kText, tertiaryFixed, tertiaryFixedDim))
TARVIK_ROLE(onTertiaryFixedVariant, onFixed("on_tertiary_fixed_variant", tertiaryPalette, 30.0, kTextOnContainer,
                                            tertiaryFixed, tertiaryFixedDim))

#undef TARVIK_ROLE

}  // namespace tarvik::color::dynamic_colors
