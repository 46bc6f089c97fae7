/*
 * Builds a ColorScheme from a seed by resolving each Material colour role against a tonal-spot
 * DynamicScheme. One table, kRoles, pairs each ColorScheme colour field (through a pointer to
 * member) with its role name and the function returning that role's DynamicColor. schemeFromSeed
 * walks the table to fill the colour fields, and colorRoles exposes the name and member half of
 * it. A new field in ColorScheme is filled or listed only once it has a row here.
 */
#include "color/color_scheme.h"

#include "color/dynamic_scheme.h"
#include "color/material_dynamic_colors.h"

#include <array>
#include <iterator>

namespace tarvik::color {

namespace {

// Keeping the name, the member and the DynamicColor source in one record lets a single table serve
// both colorRoles() and schemeFromSeed().
struct ResolvedRole {
    ColorRole role;
    const DynamicColor &(*color)();
};

// The role name is the stringized dynamic-colour name, not the field name. Example:
// TARVIK_ROLE(onInverseSurface, inverseOnSurface) gives {"inverseOnSurface",
// &ColorScheme::onInverseSurface} with &dynamic_colors::inverseOnSurface, matching the name the
// header documents.
#define TARVIK_ROLE(name, dynamic)                                                                                     \
    ResolvedRole { {#dynamic, &ColorScheme::name}, &dynamic_colors::dynamic }
// This order is the order colorRoles() reports and schemeFromSeed resolves; each field appears
// once.
const ResolvedRole kRoles[] = {
    TARVIK_ROLE(background, background),
    TARVIK_ROLE(onBackground, onBackground),
    TARVIK_ROLE(surface, surface),
    TARVIK_ROLE(surfaceDim, surfaceDim),
    TARVIK_ROLE(surfaceBright, surfaceBright),
    TARVIK_ROLE(surfaceContainerLowest, surfaceContainerLowest),
    TARVIK_ROLE(surfaceContainerLow, surfaceContainerLow),
    TARVIK_ROLE(surfaceContainer, surfaceContainer),
    TARVIK_ROLE(surfaceContainerHigh, surfaceContainerHigh),
    TARVIK_ROLE(surfaceContainerHighest, surfaceContainerHighest),
    TARVIK_ROLE(onSurface, onSurface),
    TARVIK_ROLE(surfaceVariant, surfaceVariant),
    TARVIK_ROLE(onSurfaceVariant, onSurfaceVariant),
    TARVIK_ROLE(inverseSurface, inverseSurface),
    TARVIK_ROLE(onInverseSurface, inverseOnSurface),
    TARVIK_ROLE(outline, outline),
    TARVIK_ROLE(outlineVariant, outlineVariant),
    TARVIK_ROLE(shadow, shadow),
    TARVIK_ROLE(scrim, scrim),
    TARVIK_ROLE(surfaceTint, surfaceTint),
    TARVIK_ROLE(primary, primary),
    TARVIK_ROLE(onPrimary, onPrimary),
    TARVIK_ROLE(primaryContainer, primaryContainer),
    TARVIK_ROLE(onPrimaryContainer, onPrimaryContainer),
    TARVIK_ROLE(inversePrimary, inversePrimary),
    TARVIK_ROLE(secondary, secondary),
    TARVIK_ROLE(onSecondary, onSecondary),
    TARVIK_ROLE(secondaryContainer, secondaryContainer),
    TARVIK_ROLE(onSecondaryContainer, onSecondaryContainer),
    TARVIK_ROLE(tertiary, tertiary),
    TARVIK_ROLE(onTertiary, onTertiary),
    TARVIK_ROLE(tertiaryContainer, tertiaryContainer),
    TARVIK_ROLE(onTertiaryContainer, onTertiaryContainer),
    TARVIK_ROLE(error, error),
    TARVIK_ROLE(onError, onError),
    TARVIK_ROLE(errorContainer, errorContainer),
    TARVIK_ROLE(onErrorContainer, onErrorContainer),
    TARVIK_ROLE(primaryFixed, primaryFixed),
    TARVIK_ROLE(primaryFixedDim, primaryFixedDim),
    TARVIK_ROLE(onPrimaryFixed, onPrimaryFixed),
    TARVIK_ROLE(onPrimaryFixedVariant, onPrimaryFixedVariant),
    TARVIK_ROLE(secondaryFixed, secondaryFixed),
    TARVIK_ROLE(secondaryFixedDim, secondaryFixedDim),
    TARVIK_ROLE(onSecondaryFixed, onSecondaryFixed),
    TARVIK_ROLE(onSecondaryFixedVariant, onSecondaryFixedVariant),
    TARVIK_ROLE(tertiaryFixed, tertiaryFixed),
    TARVIK_ROLE(tertiaryFixedDim, tertiaryFixedDim),
    TARVIK_ROLE(onTertiaryFixed, onTertiaryFixed),
    TARVIK_ROLE(onTertiaryFixedVariant, onTertiaryFixedVariant),
};
#undef TARVIK_ROLE

constexpr std::size_t kRoleCount = std::size(kRoles);

// Copies only the ColorRole halves into a contiguous static array on first call, so a span of
// ColorRole can point at it; function-local static initialisation runs once, even across threads.
const std::array<ColorRole, kRoleCount> &roleList()
{
    static const std::array<ColorRole, kRoleCount> list = [] {
        std::array<ColorRole, kRoleCount> out{};
        for (std::size_t i = 0; i < kRoleCount; ++i)
            out[i] = kRoles[i].role;
        return out;
    }();
    return list;
}

}  // namespace

// The span refers to the static array and stays valid for the rest of the program.
std::span<const ColorRole> colorRoles() { return roleList(); }

ColorScheme schemeFromSeed(QRgb seed, bool dark, double contrastLevel)
{
    // The palettes are built once here; each role's getArgb then reads its tones from this scheme.
    const DynamicScheme scheme = DynamicScheme::tonalSpot(seed, dark, contrastLevel);
    ColorScheme out;
    out.dark = dark;
    for (const ResolvedRole &role : kRoles)
        out.*(role.role.member) = role.color().getArgb(scheme);
    return out;
}

// 0.0 is standard contrast.
ColorScheme schemeFromSeed(QRgb seed, bool dark) { return schemeFromSeed(seed, dark, 0.0); }

}  // namespace tarvik::color
