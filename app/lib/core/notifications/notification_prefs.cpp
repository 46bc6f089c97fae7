#include "core/notifications/notification_prefs.h"

#include "settings/settings_store.h"

#include <memory>

namespace {
std::unique_ptr<NotificationPrefs> &slot()
{
    static std::unique_ptr<NotificationPrefs> object;
    return object;
}
}  // namespace

NotificationPrefs &NotificationPrefs::instance()
{
    auto &s = slot();
    if (!s)
        s.reset(new NotificationPrefs());
    return *s;
}

NotificationPrefs &NotificationPrefs::resetInstance()
{
    slot().reset(new NotificationPrefs());
    return *slot();
}

QCoro::Task<> NotificationPrefs::init()
{
    SettingsStore &store = SettingsStore::instance();
    store.contains(QLatin1String(kSoundKey));  // loads the file; throws when it cannot be read
    m_store = &store;
    soundEnabled.set(store.getBool(QLatin1String(kSoundKey)).value_or(true));
    co_return;
}

QCoro::Task<> NotificationPrefs::setSoundEnabled(bool value)
{
    soundEnabled.set(value);
    if (m_store)
        m_store->setBool(QLatin1String(kSoundKey), value);
    co_return;
}
