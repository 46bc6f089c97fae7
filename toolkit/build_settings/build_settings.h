#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// The settings of the build: data/build_settings.json beside the program, or the file named by
// VANTOREL_BUILD_SETTINGS.
class BuildSettings {
public:
    static const BuildSettings &instance();
    // Test seam: replace the process's settings.
    static void setInstance(const QJsonObject &values);
    static BuildSettings fromFile(const QString &path);

    explicit BuildSettings(QJsonObject values = {}) : m_values(std::move(values)) {}

    QString string(const QString &key) const;       // "" when absent
    QStringList strings(const QString &key) const;  // array of text
    QJsonObject object(const QString &key) const;
    // An address setting: https, or plain http to a loopback host only. Throws StateError otherwise.
    QUrl secureUrl(const QString &key) const;

    static bool isAllowedOrigin(const QUrl &url);

    const QJsonObject &values() const { return m_values; }

private:
    QJsonObject m_values;
};
