#pragma once

#include "tarvik_theme_mode.h"
#include "ui/ui_theme.h"

#include <QRgb>

// The four themes of the design kit. Each is built the first time it is asked for and then
// reused for the life of the process; they never change.
struct TarvikThemes {
    static constexpr QRgb seed = 0xFF001A4D;

    static UiTheme *light();
    static UiTheme *dark();
    static UiTheme *classic();
    static UiTheme *highContrast();
    static UiTheme *forMode(TarvikThemeMode mode);

    // The theme data the objects above carry (built anew; for tests and tools).
    static UiThemeData lightData();
    static UiThemeData darkData();
    static UiThemeData classicData();
    static UiThemeData highContrastData();
};
