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

SettingsStore *&TarvikThemeService::boundStore()
{
    static SettingsStore *store = nullptr;
    return store;
}

TarvikThemeService::StoreProvider &TarvikThemeService::storeProvider()
{
    static StoreProvider provider;
    return provider;
}

void TarvikThemeService::setStoreProvider(StoreProvider provider) { storeProvider() = std::move(provider); }

void TarvikThemeService::resetForTesting()
{
    boundStore() = nullptr;
    mode().set(TarvikThemeMode::light);
}

QCoro::Task<> TarvikThemeService::init()
{
    // A failure to obtain the store propagates before anything is held.
    SettingsStore &store = storeProvider() ? storeProvider()() : SettingsStore::instance();
    boundStore() = &store;
    const std::optional<QString> stored = store.getString(kKey);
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
