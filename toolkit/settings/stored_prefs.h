#pragma once

#include "observable/observable.h"
#include "settings/settings_store.h"

#include <QLatin1String>

#include <memory>

// The base of a preferences object `Prefs` (which befriends this class): the process's one
// object, and the settings store its values are written to once init() has loaded it.
template <typename Prefs>
class StoredPrefs {
public:
    static Prefs &instance()
    {
        if (!slot())
            slot().reset(new Prefs());
        return *slot();
    }
    // Test seam: replaces the process's object with a fresh one that holds no store.
    static Prefs &resetInstance()
    {
        slot().reset(new Prefs());
        return *slot();
    }

protected:
    StoredPrefs() = default;

    // Loads the process's store, throwing when its file cannot be read, and holds it for the
    // writes that follow.
    SettingsStore &holdStore(const char *key)
    {
        SettingsStore &store = SettingsStore::instance();
        store.contains(QLatin1String(key));  // loads the file
        m_store = &store;
        return store;
    }
    // Sets `value` first, then writes it under `key` once the store is held; throws when the
    // write fails (the observable keeps the new value).
    void setStored(Observable<bool> &value, const char *key, bool next)
    {
        value.set(next);
        if (m_store)
            m_store->setBool(QLatin1String(key), next);
    }
    void setStored(Observable<int> &value, const char *key, int next)
    {
        value.set(next);
        if (m_store)
            m_store->setInt(QLatin1String(key), next);
    }

private:
    static std::unique_ptr<Prefs> &slot()
    {
        static std::unique_ptr<Prefs> object;
        return object;
    }

    SettingsStore *m_store = nullptr;
};
