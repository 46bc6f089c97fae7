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
//
// The store's jobs run on a thread of their own, in the order they were asked for, so that its
// replies never wait for the caller's thread nor hold it up; results come back on the caller's
// thread. A read started early with prefetch() serves the first read of the same entry.
class SessionStore : public QObject {
    Q_OBJECT
public:
    explicit SessionStore(QString service, QObject *parent = nullptr);

    // Starts reading the entry (service, key) at once; the first read() of it takes the result.
    static void prefetch(const QString &service, const QString &key);

    struct ReadResult {
        std::optional<QByteArray> secret;  // none: no entry, no secret store, or locked
        bool locked = false;               // the keyring is locked: the entry was not looked for
    };
    // The stored secret. A locked keyring is not read (reading it would bring up the desktop's
    // unlock dialog unasked, as at log-on); the caller may unlock it and read again.
    QCoro::Task<ReadResult> read(QString key);
    // False when it could not be kept.
    QCoro::Task<bool> write(QString key, QByteArray secret);
    // False when an entry may remain.
    QCoro::Task<bool> remove(QString key);

    // What a job of the store ended with.
    struct Outcome {
        int error = 0;  // QKeychain::Error
        QString errorString;
        QByteArray data;
        bool locked = false;  // a read refused because the keyring is locked
    };

private:
    void reportUnavailable(const QString &what, const QString &error);

    QString m_service;
    bool m_reported = false;
};

}  // namespace firebase_auth
