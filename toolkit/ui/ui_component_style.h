#pragma once

#include "ui/ui_theme.h"

// The two looks of the kit's components: Material Design 3, and the older Material style.
enum class UiComponentStyle { material3, material2 };

// Sets every component value of `theme` (page, app bar, cards, dividers, fields, buttons,
// toggles, segments, overlays, text styles, and `material3`) from its colour roles, in `style`.
// A design kit then changes what its theme does differently.
void applyComponentStyle(UiThemeData &theme, UiComponentStyle style);
