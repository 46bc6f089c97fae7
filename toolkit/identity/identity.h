#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>

#include "platform_channel/platform_channel.h"

// A signed-in user as the identity provider reports it.
struct IdentityUser {
    QString uid;
    QString displayName;
    QString email;
    QString photoUrl;
    bool operator==(const IdentityUser &) const = default;
};

// The application's side of the identity provider (the Firebase core and auth plug-ins).
class Identity : public QObject {
    Q_OBJECT
public:
    using StateListener = std::function<void(const std::optional<IdentityUser> &)>;

    static Identity &instance();
    explicit Identity(engine::Messenger *messenger = nullptr, QObject *parent = nullptr);

    // Firebase core: the initialised apps (maps with "name" and "options"), and the default app.
    QCoro::Task<QVariantList> apps();
    QCoro::Task<> initializeDefaultApp(QVariantMap options);

    // The user signed in right now, or none.
    std::optional<IdentityUser> currentUser() const { return m_user; }
    bool isStateKnown() const { return m_known; }

    // Calls the listener with the current state once it is known, then on every change.
    int subscribe(StateListener listener);
    void unsubscribe(int id);

    // Reads the persisted sign-in state from the auth plug-in; afterwards the state is known.
    QCoro::Task<> restore();
    // The user's ID token (cached; renewed by the plug-in near expiry); empty when signed out.
    QCoro::Task<QString> idToken(bool forceRefresh = false);
    QCoro::Task<IdentityUser> signInWithGoogleCredential(QString idToken, QString accessToken);
    QCoro::Task<> signOut();

    // The OS keyring that keeps the session, as far as the user must know of it.
    enum class KeyringState {
        open,     // nothing to tell
        locked,   // locked when the kept session was to be read: it is read once unlocked
        waiting,  // the desktop's keyring dialog is up (unlock, or choose a password)
    };
    KeyringState keyringState() const { return m_keyringState; }
    // With the keyring locked: asks the desktop to unlock it, then uses the kept session. True
    // when that signed the user in.
    QCoro::Task<bool> unlockKeyring();
    // Used by the auth plug-in's events and by tests.
    void setKeyringState(KeyringState state);

    // Used by the auth plug-in's state events and by tests.
    void setState(const std::optional<IdentityUser> &user);

signals:
    void stateChanged();
    void keyringStateChanged();

private:
    static std::optional<IdentityUser> userFrom(const QVariant &value);
    PlatformChannel m_core;
    PlatformChannel m_auth;
    std::optional<IdentityUser> m_user;
    bool m_known = false;
    KeyringState m_keyringState = KeyringState::open;
    std::map<int, StateListener> m_listeners;
    int m_nextId = 0;
};
