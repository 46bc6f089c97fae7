/*
 * Exposes the theme service to QML as a singleton. Each getter reads the service's observable mode
 * on every call and keeps no copy. A listener added in the constructor and removed in the
 * destructor turns every mode change into modeChanged. Integers from QML map onto the enum by
 * their position in TarvikThemeModeX::values.
 */
#include "tarvik_theming.h"

#include "async/background.h"
#include "tarvik_theme.h"
#include "tarvik_theme_service.h"

namespace {
TarvikThemeMode toMode(int value)
{
    const auto modes = TarvikThemeModeX::values();
    // An index outside 0..3, for example 4 or -1, becomes light.
    return value >= 0 && value < modes.size() ? modes.at(value) : TarvikThemeMode::light;
}
}  // namespace

TarvikTheming::TarvikTheming(QObject *parent) : QObject(parent)
{
    m_listener = TarvikThemeService::mode().addListener([this](const TarvikThemeMode &) { emit modeChanged(); });
}

TarvikTheming::~TarvikTheming() { TarvikThemeService::mode().removeListener(m_listener); }

int TarvikTheming::mode() const { return int(TarvikThemeService::mode().value()); }

QString TarvikTheming::modeName() const { return TarvikThemeModeX::name(TarvikThemeService::mode().value()); }

UiTheme *TarvikTheming::theme() const { return TarvikThemes::forMode(TarvikThemeService::mode().value()); }

QStringList TarvikTheming::modeNames() const
{
    QStringList names;
    for (TarvikThemeMode m : TarvikThemeModeX::values())
        names << TarvikThemeModeX::name(m);
    return names;
}

void TarvikTheming::setMode(int value)
{
    // An index out of range is dropped here instead of being mapped to light, so a bad value from
    // QML leaves the current mode unchanged.
    if (value < 0 || value >= TarvikThemeModeX::values().size())
        return;
    runInBackground(TarvikThemeService::setMode(toMode(value)), QStringLiteral("TarvikThemeService.setMode failed: "),
                    lcSettings());
}

UiTheme *TarvikTheming::themeForMode(int value) const { return TarvikThemes::forMode(toMode(value)); }
