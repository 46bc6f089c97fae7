#pragma once

#include "clock/clock.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Typed key-value settings kept as one JSON object in a file. Reads of a key holding a value of
// another type fail with TypeError. Writes replace the file atomically. A file that cannot be
// read is moved aside (never overwritten) and the store starts empty. The file is 0600 and the
// folders it makes 0700; what an interrupted write left beside the file is removed on load.
class SettingsStore {
public:
    // `ownsFolder`: the folder is the product's own, so one left wider is narrowed to its owner.
    // `clock`: "now" of the moved-aside file's name and of the stray-file sweep; it outlives the store.
    explicit SettingsStore(QString filePath, bool ownsFolder = false, const Clock &clock = Clock::system());

    // The process's store: <config home>/<Company>/<Product>/settings.json from the version block.
    static SettingsStore &instance();
    // Test seam: point instance() at another file (resets the loaded state).
    static void setInstancePath(const QString &filePath);
    static QString defaultPath();

    const QString &filePath() const { return m_path; }

    bool contains(const QString &key);
    std::optional<bool> getBool(const QString &key);
    std::optional<qint64> getInt(const QString &key);
    std::optional<QString> getString(const QString &key);

    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setString(const QString &key, const QString &value);
    void remove(const QString &key);

    // Where a corrupt file was moved, if that happened on load.
    QString movedAsidePath() const { return m_movedAside; }
    // Forget the loaded values; the next access reads the file again.
    void reload();

private:
    void ensureLoaded();
    // The value under `key`; none when it is absent or null.
    std::optional<QJsonValue> stored(const QString &key);
    void write(const QString &key, const QJsonValue &value);
    void save(const QJsonObject &object);

    QString m_path;
    bool m_ownsFolder = false;
    const Clock *m_clock;
    QJsonObject m_values;
    bool m_loaded = false;
    QString m_movedAside;
};
