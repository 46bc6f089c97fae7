#pragma once

#include "observable/observable.h"
#include "settings/stored_prefs.h"

#include <QCoroTask>

// The window settings: close to the notification area, and start at log-on.
class WindowsPrefs : public StoredPrefs<WindowsPrefs> {
public:
    static constexpr const char *kMinimiseToTrayKey = "vtrl_win_minimise_to_tray";
    static constexpr const char *kStartOnBootKey = "vtrl_win_start_on_boot";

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
    friend class StoredPrefs<WindowsPrefs>;
    WindowsPrefs() = default;
};
