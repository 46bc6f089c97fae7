#pragma once

#include "observable/observable.h"

#include <QCoroTask>

class SettingsStore;

// The window settings: close to the notification area, and start at log-on.
class WindowsPrefs {
public:
    static constexpr const char *kMinimiseToTrayKey = "vtrl_win_minimise_to_tray";
    static constexpr const char *kStartOnBootKey = "vtrl_win_start_on_boot";

    static WindowsPrefs &instance();
    // Test seam: replaces the process's object with a fresh one that holds no store.
    static WindowsPrefs &resetInstance();

    Observable<bool> minimiseToTray{true};
    Observable<bool> startOnBoot{false};

    // Loads both values (minimise-to-tray first), the initial value where a key is absent.
    // Throws when the store cannot be read or a key holds a value of another type.
    QCoro::Task<> init();
    // Each sets its observable first, then writes the store once it is held; throws when the
    // write fails (the observable keeps the new value).
    QCoro::Task<> setMinimiseToTray(bool value);
    QCoro::Task<> setStartOnBoot(bool value);

private:
    WindowsPrefs() = default;

    SettingsStore *m_store = nullptr;
};
