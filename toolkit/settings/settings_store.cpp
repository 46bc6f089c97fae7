/*
 * Keeps typed settings in one JSON object file, loaded lazily on first access into m_values.
 * ensureLoaded removes leftover temporary files and narrows the modes of an owned folder and file.
 * It then reads the file, or moves it aside when it does not hold a JSON object. Every change
 * builds a modified copy of m_values, saves the whole copy, and adopts it only after the save
 * succeeds. A process-wide instance lives in a function-local static that setInstancePath
 * replaces.
 */
#include "settings/settings_store.h"

#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "private_files/private_files.h"
#include "version_info/version_info.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <memory>

namespace {
std::unique_ptr<SettingsStore> &instanceSlot()
{
    // Created on the first instance() call; a reference returned by instance() is valid only until
    // the next setInstancePath().
    static std::unique_ptr<SettingsStore> store;
    return store;
}

// Type names used in TypeError messages; the default case also covers Undefined.
QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::String:
        return QStringLiteral("String");
    case QJsonValue::Array:
        return QStringLiteral("List");
    case QJsonValue::Object:
        return QStringLiteral("Map");
    default:
        return QStringLiteral("Null");
    }
}

[[noreturn]] void wrongType(const QString &key, const QJsonValue &v, const char *expected)
{
    // For example: "setting 'size' holds a String, not a int".
    throw TypeError(QStringLiteral("setting '%1' holds a %2, not a %3").arg(key, typeName(v), QLatin1String(expected)));
}
}  // namespace

SettingsStore::SettingsStore(QString filePath, bool ownsFolder, const Clock &clock)
    : m_path(std::move(filePath)), m_ownsFolder(ownsFolder), m_clock(&clock)
{
}

QString SettingsStore::defaultPath()
{
    const VersionInfo info = VersionInfo::current();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Yields <GenericConfigLocation>/<companyName>/<productName>/settings.json.
    return QDir(base).filePath(info.companyName + QLatin1Char('/') + info.productName
                               + QStringLiteral("/settings.json"));
}

SettingsStore &SettingsStore::instance()
{
    auto &slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<SettingsStore>(defaultPath(), true);
    return *slot;
}

void SettingsStore::setInstancePath(const QString &filePath)
{
    // The new store starts unloaded, so the next access reads the new file.
    instanceSlot() = std::make_unique<SettingsStore>(filePath);
}

void SettingsStore::reload()
{
    // m_movedAside is kept, so the path of an earlier move stays available after a reload.
    m_loaded = false;
    m_values = {};
}

void SettingsStore::ensureLoaded()
{
    if (m_loaded)
        return;
    // Runs on every load, including after reload(), and judges file age by the store's clock.
    removeStraySaveFiles(m_path, *m_clock);
    if (m_ownsFolder) {
        // Written by an earlier build with the default modes: the product's own, so narrowed.
        narrowToOwner(QFileInfo(m_path).absolutePath());
        narrowToOwner(m_path);
    }
    QFile file(m_path);
    // A missing file loads as empty; the first write creates it.
    if (!file.exists()) {
        m_loaded = true;
        return;
    }
    // A file that cannot be opened stays unloaded: every read and write fails until it can be,
    // so a write never replaces a file that was never read.
    if (!file.open(QIODevice::ReadOnly)) {
        diagnostics::log(lcPrefs(), QStringLiteral("SettingsStore: cannot read ") + m_path + QStringLiteral(": ")
                                        + file.errorString());
        throw Exception(QStringLiteral("cannot read settings file ") + m_path + QStringLiteral(": ")
                        + file.errorString());
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON that is not an object, such as an array, is treated the same as unparsable bytes.
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        m_values = doc.object();
        m_loaded = true;
        return;
    }
    // Keep the unreadable file for the user; pick a name that exists nowhere yet.
    const QString stamp = m_clock->nowUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = m_path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    // After the move the store is loaded and empty, so the next write creates a fresh file at
    // m_path.
    if (QFile::rename(m_path, aside)) {
        m_movedAside = aside;
        m_loaded = true;
        diagnostics::log(lcPrefs(), QStringLiteral("SettingsStore: unreadable settings moved to ") + aside);
    } else {
        diagnostics::log(lcPrefs(), QStringLiteral("SettingsStore: unreadable settings at ") + m_path
                                        + QStringLiteral(" could not be moved aside"));
        // m_loaded stays false, so the next access tries the whole load again.
        throw Exception(QStringLiteral("settings file is unreadable and could not be moved aside: ") + m_path);
    }
}

bool SettingsStore::contains(const QString &key)
{
    ensureLoaded();
    return m_values.contains(key);
}

std::optional<QJsonValue> SettingsStore::stored(const QString &key)
{
    ensureLoaded();
    const QJsonValue v = m_values.value(key);
    // A JSON null reads as absent, so the getters return nothing for it, while contains() still
    // reports the key.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

std::optional<bool> SettingsStore::getBool(const QString &key)
{
    const std::optional<QJsonValue> v = stored(key);
    if (v && !v->isBool())
        wrongType(key, *v, "bool");
    return v ? std::optional<bool>(v->toBool()) : std::nullopt;
}

std::optional<qint64> SettingsStore::getInt(const QString &key)
{
    const std::optional<QJsonValue> v = stored(key);
    if (!v)
        return std::nullopt;
    const double d = v->toDouble();
    // The type is checked before d is used; a fractional value fails the round trip, so 2.5 fails
    // because qint64(2.5) is 2, while 3.0 gives 3.
    if (!v->isDouble() || d != double(qint64(d)))
        wrongType(key, *v, "int");
    return qint64(d);
}

std::optional<QString> SettingsStore::getString(const QString &key)
{
    const std::optional<QJsonValue> v = stored(key);
    if (v && !v->isString())
        wrongType(key, *v, "String");
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

void SettingsStore::setBool(const QString &key, bool value) { write(key, value); }
void SettingsStore::setInt(const QString &key, qint64 value) { write(key, QJsonValue(value)); }
void SettingsStore::setString(const QString &key, const QString &value) { write(key, value); }

void SettingsStore::remove(const QString &key)
{
    ensureLoaded();
    // Removing an absent key writes nothing.
    if (!m_values.contains(key))
        return;
    // m_values changes only after save returns, so a throwing save leaves memory matching the file
    // still on disk.
    QJsonObject next = m_values;
    next.remove(key);
    save(next);
    m_values = next;
}

void SettingsStore::write(const QString &key, const QJsonValue &value)
{
    ensureLoaded();
    QJsonObject next = m_values;
    next.insert(key, value);
    save(next);
    m_values = next;
}

void SettingsStore::save(const QJsonObject &object)
{
    // Runs on every save, so a folder deleted since loading is made again; an existing folder is
    // narrowed only when the store owns it.
    makePrivateFolder(QFileInfo(m_path).absolutePath(), m_ownsFolder ? ExistingFolder::narrow : ExistingFolder::keep);
    // Any failure leaves the old file whole and the loaded values as they were.
    writePrivateFile(m_path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}
