#pragma once

#include "observable/observable.h"

#include <QCoroTask>

class SettingsStore;

// Whether alert toasts play a sound.
class NotificationPrefs {
public:
    static constexpr const char *kSoundKey = "vtrl_notif_sound";

    static NotificationPrefs &instance();
    // Test seam: replaces the process's object with a fresh one that holds no store.
    static NotificationPrefs &resetInstance();

    Observable<bool> soundEnabled{true};

    // Loads the stored value (true when absent). Throws when the store cannot be read or the key
    // holds a value of another type.
    QCoro::Task<> init();
    // Sets the observable first, then writes the store once it is held; throws when the write
    // fails (the observable keeps the new value).
    QCoro::Task<> setSoundEnabled(bool value);

private:
    NotificationPrefs() = default;

    SettingsStore *m_store = nullptr;
};
