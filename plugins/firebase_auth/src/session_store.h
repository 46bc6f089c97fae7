#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace firebase_auth {

// The signed-in session in the OS secret store (QtKeychain: Secret Service on Linux, Credential
// Manager on Windows), one entry per app. Never falls back to a plain file: without a secret
// store nothing is kept, and one diagnostic line says so.
class SessionStore : public QObject {
    Q_OBJECT
public:
    explicit SessionStore(QString service, QObject *parent = nullptr);

    // The stored secret, or none (no entry, or no secret store).
    QCoro::Task<std::optional<QByteArray>> read(QString key);
    // False when it could not be kept.
    QCoro::Task<bool> write(QString key, QByteArray secret);
    // False when an entry may remain.
    QCoro::Task<bool> remove(QString key);

private:
    void reportUnavailable(const QString &what, const QString &error);

    QString m_service;
    bool m_reported = false;
};

} // namespace firebase_auth
