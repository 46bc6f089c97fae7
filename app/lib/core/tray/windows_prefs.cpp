#include "core/tray/windows_prefs.h"

#include "settings/settings_store.h"

#include <memory>

namespace {
std::unique_ptr<WindowsPrefs> &slot()
{
    static std::unique_ptr<WindowsPrefs> object;
    return object;
}
}  // namespace

WindowsPrefs &WindowsPrefs::instance()
{
    auto &s = slot();
    if (!s)
        s.reset(new WindowsPrefs());
    return *s;
}

WindowsPrefs &WindowsPrefs::resetInstance()
{
    slot().reset(new WindowsPrefs());
    return *slot();
}

QCoro::Task<> WindowsPrefs::init()
{
    SettingsStore &store = SettingsStore::instance();
    store.contains(QLatin1String(kMinimiseToTrayKey));  // loads the file; throws when it cannot be read
    m_store = &store;
    minimiseToTray.set(store.getBool(QLatin1String(kMinimiseToTrayKey)).value_or(true));
    startOnBoot.set(store.getBool(QLatin1String(kStartOnBootKey)).value_or(false));
    co_return;
}

QCoro::Task<> WindowsPrefs::setMinimiseToTray(bool value)
{
    minimiseToTray.set(value);
    if (m_store)
        m_store->setBool(QLatin1String(kMinimiseToTrayKey), value);
    co_return;
}

QCoro::Task<> WindowsPrefs::setStartOnBoot(bool value)
{
    startOnBoot.set(value);
    if (m_store)
        m_store->setBool(QLatin1String(kStartOnBootKey), value);
    co_return;
}
