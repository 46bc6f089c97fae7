#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace firebase_auth {

// What the Secret Service (org.freedesktop.secrets) says of its default collection, the one the
// session is kept in.
enum class KeyringState {
    unavailable,  // no session bus or no Secret Service
    missing,      // no default collection yet: keeping a secret makes the desktop ask for one
    locked,       // reading or keeping a secret needs the desktop's unlock dialog
    open,
};

// Asks the Secret Service, blocking for at most `timeoutMs`; for the secret store's own thread.
KeyringState readKeyringState(int timeoutMs = 5000);

// Watches the default collection from the thread it lives on: changed() whenever its lock
// state may have moved (the collection's properties, or the service's collections, changed).
class KeyringWatch : public QObject {
    Q_OBJECT
public:
    explicit KeyringWatch(QObject *parent = nullptr);

    // The state now, without blocking the caller's event loop.
    QCoro::Task<KeyringState> state();
    // Asks the desktop to unlock the default collection (its dialog); true once it is open.
    QCoro::Task<bool> unlock();

signals:
    void changed();

private Q_SLOTS:
    void onSignal();

private:
    bool m_listening = false;
};

}  // namespace firebase_auth
