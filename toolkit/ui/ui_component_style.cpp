/*
 * Fills a theme's component colours, sizes and text styles from colour roles that must already be
 * set, for one of two styles. Tables of pointers to UiThemeData members drive it. take copies each
 * role into its component, using the shared table first and then the chosen style's table.
 * kStyles, indexed by the enum's value, supplies the elevation, radii and type scale that differ
 * between the styles. applyComponentStyle then writes the fixed values and builds each text style
 * from the kTypeScale slot and the TypeStyle at the same index.
 */
#include "ui/ui_component_style.h"

#include <span>

namespace {

using D = UiThemeData;

// A component colour taken from a colour role, at `alpha` of the role's opacity.
struct RoleUse {
    // The member take writes. No component appears in both the shared table and a style table, so
    // the order of the two take calls decides no value.
    QColor D::*component;
    QColor D::*role;
    // A value below 1 replaces the role's alpha (see withAlpha), while 1 copies the role as it is.
    // For example, 0.4 gives dragHandleColor onSurfaceVariant at alpha 0.4.
    qreal alpha = 1;
};

// A text style's size, weight and letter spacing.
struct TypeStyle {
    int pixelSize;
    int weight;
    // Zero keeps the font's default spacing, because fontOf sets spacing only when the value is
    // nonzero.
    qreal letterSpacing = 0;
};

// The order of the text styles. Each StyleRules::type array is read by the same index, so its ten
// entries must follow this order.
constexpr UiTextStyle D::*kTypeScale[] = {&D::headlineSmall, &D::titleLarge, &D::titleMedium, &D::titleSmall,
                                          &D::bodyLarge,     &D::bodyMedium, &D::bodySmall,   &D::labelLarge,
                                          &D::labelMedium,   &D::labelSmall};

// What differs between the styles; everything else is in applyComponentStyle.
struct StyleRules {
    std::span<const RoleUse> roles;
    int appBarElevation;
    qreal cardRadius, buttonRadius, fabRadius, dialogRadius, sheetRadius;
    // Aggregate initialisation with too few entries value-initialises the rest to size 0 and
    // weight 0 instead of failing to compile.
    TypeStyle type[std::size(kTypeScale)];
};

// The older style's opacities of the text colour on light surfaces, in 8-bit steps.
constexpr qreal a8(int alpha) { return alpha / 255.0; }

const RoleUse kSharedRoles[] = {
    {&D::mutedText, &D::onSurfaceVariant},
    {&D::fieldFocusedBorderColor, &D::primary},
    {&D::fieldFocusedLabelColor, &D::primary},
    {&D::fieldTextColor, &D::onSurface},
    {&D::fieldErrorColor, &D::error},
    {&D::filledButtonBackground, &D::primary},
    {&D::filledButtonForeground, &D::onPrimary},
    {&D::tonalButtonBackground, &D::secondaryContainer},
    {&D::tonalButtonForeground, &D::onSecondaryContainer},
    {&D::outlinedButtonForeground, &D::primary},
    {&D::textButtonForeground, &D::primary},
    {&D::segmentSelectedBackground, &D::secondaryContainer},
    {&D::segmentSelectedForeground, &D::onSecondaryContainer},
    {&D::segmentBorderColor, &D::outline},
    {&D::snackBarBackground, &D::inverseSurface},
    {&D::snackBarForeground, &D::onInverseSurface},
    {&D::snackBarAction, &D::inversePrimary},
    {&D::dragHandleColor, &D::onSurfaceVariant, 0.4},
    {&D::focusRing, &D::primary},
};

const RoleUse kMaterial3Roles[] = {
    {&D::pageBackground, &D::surface},
    {&D::appBarBackground, &D::surface},
    {&D::appBarForeground, &D::onSurface},
    {&D::cardColor, &D::surfaceContainerLow},
    {&D::dividerColor, &D::outlineVariant},
    {&D::fieldBorderColor, &D::outline},
    {&D::fieldLabelColor, &D::onSurfaceVariant},
    {&D::outlinedButtonBorderColor, &D::outline},
    {&D::disabledForeground, &D::onSurface, 0.38},
    {&D::disabledBackground, &D::onSurface, 0.12},
    {&D::fabBackground, &D::primaryContainer},
    {&D::fabForeground, &D::onPrimaryContainer},
    {&D::iconColor, &D::onSurface},
    {&D::toggleActive, &D::primary},
    {&D::toggleActiveForeground, &D::onPrimary},
    {&D::toggleInactiveTrack, &D::surfaceContainerHighest},
    {&D::toggleInactiveBorder, &D::outline},
    {&D::tooltipBackground, &D::inverseSurface},
    {&D::tooltipForeground, &D::onInverseSurface},
    {&D::dialogBackground, &D::surfaceContainerHigh},
    {&D::sheetBackground, &D::surfaceContainerLow},
};

// Many of these are onSurface at an 8-bit opacity; for example, a8(0x1F) = 31/255 ≈ 0.122. There
// are no pageBackground or tooltip entries here, because applyComponentStyle sets those fields
// itself.
const RoleUse kMaterial2Roles[] = {
    {&D::appBarBackground, &D::primary},
    {&D::appBarForeground, &D::onPrimary},
    {&D::cardColor, &D::surface},
    {&D::dividerColor, &D::onSurface, a8(0x1F)},
    {&D::fieldBorderColor, &D::onSurface, a8(0x61)},
    {&D::fieldLabelColor, &D::onSurface, a8(0x99)},
    {&D::outlinedButtonBorderColor, &D::onSurface, a8(0x1F)},
    {&D::disabledForeground, &D::onSurface, a8(0x61)},
    {&D::disabledBackground, &D::onSurface, a8(0x1F)},
    {&D::fabBackground, &D::secondary},
    {&D::fabForeground, &D::onSecondary},
    {&D::iconColor, &D::onSurface, a8(0x8A)},
    {&D::toggleActive, &D::secondary},
    {&D::toggleActiveForeground, &D::onSecondary},
    {&D::toggleInactiveTrack, &D::onSurface, a8(0x52)},
    {&D::toggleInactiveBorder, &D::onSurface, a8(0x8A)},
    {&D::dialogBackground, &D::surface},
    {&D::sheetBackground, &D::surface},
};

// The two styles side by side (in UiComponentStyle's order): the roles each takes, the app bar's
// elevation, the corner radii of cards, buttons, the floating action button, dialogs and sheets,
// and the type scale (headline small to label small).
const StyleRules kStyles[] = {
    {kMaterial3Roles,
     0,
     12,
     20,
     16,
     28,
     28,
     {{24, 400},
      {22, 400},
      {16, 500, 0.15},
      {14, 500, 0.1},
      {16, 400, 0.5},
      {14, 400, 0.25},
      {12, 400, 0.4},
      {14, 500, 0.1},
      {12, 500, 0.5},
      {11, 500, 0.5}}},
    {kMaterial2Roles,
     4,
     4,
     4,
     28,
     4,
     0,
     {{24, 400}, {20, 500}, {16, 400}, {14, 500}, {16, 400}, {14, 400}, {12, 400}, {14, 500}, {12, 500}, {11, 500}}},
};

// setAlphaF sets the channel outright rather than scaling it, so the result has exactly `alpha`.
// Skipping alpha 1 keeps a role's own translucency.
QColor withAlpha(QColor color, qreal alpha)
{
    if (alpha < 1)
        color.setAlphaF(float(alpha));
    return color;
}

void take(UiThemeData &d, std::span<const RoleUse> uses)
{
    for (const RoleUse &use : uses)
        d.*use.component = withAlpha(d.*use.role, use.alpha);
}

}  // namespace

void applyComponentStyle(UiThemeData &d, UiComponentStyle style)
{
    const bool material3 = style == UiComponentStyle::material3;
    // Indexes by the enum's integer value (material3 is 0, material2 is 1), so reordering either
    // the enum or kStyles swaps the looks.
    const StyleRules &rules = kStyles[std::size_t(style)];
    d.material3 = material3;
    take(d, kSharedRoles);
    take(d, rules.roles);
    // Without these three assignments the older style would leave these fields as they were before
    // the call, since its table does not map them.
    if (!material3) {
        // The older style's light page (grey 50) and tooltip (grey 700 at 90 %).
        d.pageBackground = QColor::fromRgba(0xFFFAFAFA);
        d.tooltipBackground = QColor::fromRgba(0xE6616161);
        d.tooltipForeground = QColor(Qt::white);
    }
    // Cards and filled buttons start without a border. onFixedSurface may later add one to the
    // filled button.
    d.cardBorderColor = d.filledButtonBorderColor = QColor(Qt::transparent);
    d.appBarElevation = rules.appBarElevation;
    d.cardElevation = 1;
    d.cardRadius = rules.cardRadius;
    d.cardBorderWidth = 0;
    d.dividerThickness = 1;
    d.fieldBorderWidth = 1;
    d.fieldFocusedBorderWidth = 2;
    d.fieldRadius = 4;
    d.fieldLabelGap = 4;
    d.fieldLabelWeight = 400;
    d.filledButtonRadius = d.buttonRadius = rules.buttonRadius;
    d.filledButtonBorderWidth = 0;
    d.filledButtonLabelSize = d.textButtonLabelSize = 14;
    d.filledButtonLabelWeight = d.textButtonLabelWeight = 500;
    d.outlinedButtonBorderWidth = 1;
    d.fabRadius = rules.fabRadius;
    d.dialogRadius = rules.dialogRadius;
    d.sheetRadius = rules.sheetRadius;
    // Text in the role's colour; the older style's captions at 54 %.
    for (std::size_t i = 0; i < std::size(kTypeScale); ++i) {
        const TypeStyle &t = rules.type[i];
        // Every text style starts in onSurface, so the roles must be final before this loop. For
        // example, material3 titleMedium becomes 16 px, weight 500, spacing 0.15.
        d.*kTypeScale[i] = {t.pixelSize, t.weight, d.onSurface, t.letterSpacing};
    }
    // Only bodySmall is changed after the loop, to onSurface at alpha 138/255 ≈ 0.541.
    if (!material3)
        d.bodySmall.color = withAlpha(d.onSurface, a8(0x8A));
}
