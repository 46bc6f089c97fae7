#include "tarvik_theme_service.h"

#include "settings/settings_store.h"

namespace {
const QString kKey = QString::fromLatin1(TarvikThemeService::storageKey);
}

Observable<TarvikThemeMode> &TarvikThemeService::mode()
{
    static Observable<TarvikThemeMode> value(TarvikThemeMode::light);
    return value;
}

SettingsStore *&TarvikThemeService::_prefs()
{
    static SettingsStore *store = nullptr;
    return store;
}

TarvikThemeService::StoreProvider &TarvikThemeService::_provider()
{
    static StoreProvider provider;
    return provider;
}

void TarvikThemeService::setStoreProvider(StoreProvider provider)
{
    _provider() = std::move(provider);
}

void TarvikThemeService::resetForTesting()
{
    _prefs() = nullptr;
    mode().set(TarvikThemeMode::light);
}

QCoro::Task<> TarvikThemeService::init()
{
    // A failure to obtain the store propagates before anything is held.
    SettingsStore &store = _provider() ? _provider()() : SettingsStore::instance();
    _prefs() = &store;
    const std::optional<QString> stored = store.getString(kKey);
    if (stored)
        mode().set(TarvikThemeModeX::fromPrefs(*stored));
    co_return;
}

bool TarvikThemeService::hasStoredMode()
{
    SettingsStore *store = _prefs();
    return store && store->getString(kKey).has_value();
}

QCoro::Task<> TarvikThemeService::setMode(TarvikThemeMode value)
{
    mode().set(value);
    if (SettingsStore *store = _prefs())
        store->setString(kKey, TarvikThemeModeX::name(value));
    co_return;
}
