#pragma once

#include <QList>
#include <QString>

// The four looks of the application, in this order.
enum class TarvikThemeMode { light, dark, classic, highContrast };

// Names of the modes, as they are stored.
struct TarvikThemeModeX {
    static QString name(TarvikThemeMode mode);
    // The mode whose name equals `text` exactly (letter case counts); anything else is light.
    static TarvikThemeMode fromPrefs(const QString &text);
    static QList<TarvikThemeMode> values();
};
