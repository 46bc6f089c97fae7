/*
 * Keeps the process-wide theme mode and the settings store it is saved in, each held in a
 * function-local static. init binds the store and loads any saved name into the observable.
 * setMode updates the observable first and then writes through the bound store. Until init has
 * bound a store, setMode changes only the in-memory mode and hasStoredMode is false.
 */
#include "tarvik_theme_service.h"

#include "errors/exception.h"
#include "settings/settings_store.h"

namespace {
const QString kKey = QString::fromLatin1(TarvikThemeService::storageKey);
}

Observable<TarvikThemeMode> &TarvikThemeService::mode()
{
    static Observable<TarvikThemeMode> value(TarvikThemeMode::light);
    return value;
}

SettingsStore *&TarvikThemeService::boundStore()
{
    static SettingsStore *store = nullptr;
    return store;
}

void TarvikThemeService::resetForTesting()
{
    boundStore() = nullptr;
    mode().set(TarvikThemeMode::light);
}

QCoro::Task<> TarvikThemeService::init(StoreProvider obtainStore)
{
    // A failure to obtain the store propagates before anything is held.
    if (!obtainStore)
        throw StateError(QStringLiteral("no settings store"));
    SettingsStore &store = obtainStore();
    boundStore() = &store;
    const std::optional<QString> stored = store.getString(kKey);
    // A stored text that matches no mode name reads as light, so an unknown name resets the mode
    // rather than keeping the current one.
    if (stored)
        mode().set(TarvikThemeModeX::fromPrefs(*stored));
    co_return;
}

bool TarvikThemeService::hasStoredMode()
{
    SettingsStore *store = boundStore();
    return store && store->getString(kKey).has_value();
}

QCoro::Task<> TarvikThemeService::setMode(TarvikThemeMode value)
{
    mode().set(value);
    if (SettingsStore *store = boundStore())
        store->setString(kKey, TarvikThemeModeX::name(value));
    co_return;
}
