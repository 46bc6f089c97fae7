#pragma once

// The theme modes the screenshot tests go through (header only: a test that includes it links
// tarvik_design and the Vantorel.Ui module).

#include "tarvik_theme.h"
#include "tarvik_theme_mode.h"
#include "ui/ui_theme.h"

#include <QQmlEngine>
#include <QTest>

// A data row per theme mode, in the column "mode" (a TarvikThemeMode).
inline void addThemeModeRows()
{
    QTest::addColumn<TarvikThemeMode>("mode");
    for (TarvikThemeMode m : TarvikThemeModeX::values())
        QTest::newRow(qPrintable(TarvikThemeModeX::name(m))) << m;
}

// Makes the theme of `mode` the current one of the Vantorel.Ui Theme in `engine`; the theme, or
// null when the engine has no Theme.
inline UiTheme *showThemeMode(QQmlEngine &engine, TarvikThemeMode mode)
{
    auto *holder = engine.singletonInstance<ThemeHolder *>(qmlTypeId("Vantorel.Ui", 1, 0, "Theme"));
    if (!holder)
        return nullptr;
    UiTheme *theme = TarvikThemes::forMode(mode);
    holder->setCurrent(theme);
    return theme;
}
