/*
 * Converts theme modes to and from their stored names. values lists the modes in enum order, and
 * fromPrefs compares each mode's name with the text, so any name that name returns reads back as
 * the same mode.
 */
#include "tarvik_theme_mode.h"

QString TarvikThemeModeX::name(TarvikThemeMode mode)
{
    switch (mode) {
    case TarvikThemeMode::light:
        return QStringLiteral("light");
    case TarvikThemeMode::dark:
        return QStringLiteral("dark");
    case TarvikThemeMode::classic:
        return QStringLiteral("classic");
    case TarvikThemeMode::highContrast:
        return QStringLiteral("highContrast");
    }
    // Reached only for a value outside the four enumerators, such as one cast from an int, and
    // such a value is named "light".
    return QStringLiteral("light");
}

TarvikThemeMode TarvikThemeModeX::fromPrefs(const QString &text)
{
    for (TarvikThemeMode mode : values()) {
        if (name(mode) == text)
            return mode;
    }
    return TarvikThemeMode::light;
}

QList<TarvikThemeMode> TarvikThemeModeX::values()
{
    return {TarvikThemeMode::light, TarvikThemeMode::dark, TarvikThemeMode::classic, TarvikThemeMode::highContrast};
}
