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

    // Used by the auth plug-in's state events and by tests.
    void setState(const std::optional<IdentityUser> &user);

signals:
    void stateChanged();

private:
    static std::optional<IdentityUser> userFrom(const QVariant &value);
    PlatformChannel m_core;
    PlatformChannel m_auth;
    std::optional<IdentityUser> m_user;
    bool m_known = false;
    std::map<int, StateListener> m_listeners;
    int m_nextId = 0;
};
