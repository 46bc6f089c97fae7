/*
 * Loads and writes the two window settings through the StoredPrefs base, with minimise-to-tray on
 * and start-on-boot off by default.
 */
#include "core/tray/windows_prefs.h"

QCoro::Task<> WindowsPrefs::init()
{
    SettingsStore &store = holdStore(kMinimiseToTrayKey);
    minimiseToTray.set(store.getBool(QLatin1String(kMinimiseToTrayKey)).value_or(true));
    startOnBoot.set(store.getBool(QLatin1String(kStartOnBootKey)).value_or(false));
    // co_return makes the body a coroutine even though nothing is awaited.
    co_return;
}

QCoro::Task<> WindowsPrefs::setMinimiseToTray(bool value)
{
    setStored(minimiseToTray, kMinimiseToTrayKey, value);
    co_return;
}

QCoro::Task<> WindowsPrefs::setStartOnBoot(bool value)
{
    setStored(startOnBoot, kStartOnBootKey, value);
    co_return;
}
