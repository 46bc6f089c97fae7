/*
 * Loads and stores the toast sound flag under kSoundKey through the StoredPrefs helpers; until
 * init runs the flag holds its default, true.
 */
#include "core/notifications/notification_prefs.h"

QCoro::Task<> NotificationPrefs::init()
{
    SettingsStore &store = holdStore(kSoundKey);
    soundEnabled.set(store.getBool(QLatin1String(kSoundKey)).value_or(true));
    co_return;
}

QCoro::Task<> NotificationPrefs::setSoundEnabled(bool value)
{
    setStored(soundEnabled, kSoundKey, value);
    co_return;
}
