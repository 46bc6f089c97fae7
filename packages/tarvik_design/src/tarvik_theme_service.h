#pragma once

#include "observable/observable.h"
#include "tarvik_theme_mode.h"

#include <QCoroTask>

#include <functional>

class SettingsStore;

// The process-wide theme mode and its stored setting "tarvik_theme_mode".
class TarvikThemeService {
public:
    static constexpr const char *storageKey = "tarvik_theme_mode";

    // The current mode; light until something sets it. Storing the current value notifies nobody.
    static Observable<TarvikThemeMode> &mode();

    // How init obtains the settings store (start-up: SettingsStore::instance()).
    using StoreProvider = std::function<SettingsStore &()>;

    // Obtains the settings store through `store` and holds it, then applies the stored mode if a
    // text is stored. Fails when the store cannot be obtained (no store is held then) or the
    // stored value is not a text (TypeError).
    static QCoro::Task<> init(StoreProvider store);
    // True when the store is held and a text is stored under the key. Throws TypeError for a
    // stored value of another kind.
    static bool hasStoredMode();
    // Sets `mode` first; then, once init has held the store, writes the mode's name.
    static QCoro::Task<> setMode(TarvikThemeMode mode);

    // Test seam: a return to the state before init with mode light.
    static void resetForTesting();

private:
    static SettingsStore *&boundStore();
};
