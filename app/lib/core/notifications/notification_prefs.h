#pragma once

#include "observable/observable.h"
#include "settings/stored_prefs.h"

#include <QCoroTask>

// Whether alert toasts play a sound.
class NotificationPrefs : public StoredPrefs<NotificationPrefs> {
public:
    static constexpr const char *kSoundKey = "vtrl_notif_sound";

    Observable<bool> soundEnabled{true};

    // Loads the stored value (true when absent). Throws when the store cannot be read or the key
    // holds a value of another type.
    QCoro::Task<> init();
    // Sets the observable first, then writes the store once it is held; throws when the write
    // fails (the observable keeps the new value).
    QCoro::Task<> setSoundEnabled(bool value);

private:
    friend class StoredPrefs<NotificationPrefs>;
    NotificationPrefs() = default;
};
