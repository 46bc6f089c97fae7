/*
 * Connects the application to the identity provider through two platform channels, one for core
 * app setup and one for auth. Sign-in state arrives from the auth channel's events and from the
 * results of restore, sign-in, keyring unlock and sign-out. All of these pass through setState(),
 * which stores the state, marks it known, and notifies the Qt signal and subscribed listeners only
 * when it changes. Keyring state arrives through setKeyringState().
 */
#include "identity/identity.h"

#include <QTimer>

using namespace Qt::StringLiterals;

Identity &Identity::instance()
{
    // The instance is created once on first use and never deleted in this code.
    static Identity *identity = new Identity();
    return *identity;
}

Identity::Identity(engine::Messenger *messenger, QObject *parent)
    : QObject(parent), m_core(u"vantorel/firebase_core"_s, messenger), m_auth(u"vantorel/firebase_auth"_s, messenger)
{
    // These are calls the plug-in makes into the application. An unknown method name throws a
    // PlatformException with the code "not-implemented".
    m_auth.setHandler([this](const QString &method, const QVariant &arguments) -> QVariant {
        if (method == QLatin1String("authStateChanged")) {
            setState(userFrom(arguments));
            return {};
        }
        if (method == QLatin1String("keyringStateChanged")) {
            const QString state = arguments.toString();
            // Any other text, including empty, counts as open.
            setKeyringState(state == "locked"_L1    ? KeyringState::locked
                            : state == "waiting"_L1 ? KeyringState::waiting
                                                    : KeyringState::open);
            return {};
        }
        throw PlatformException(u"not-implemented"_s, u"unknown method "_s + method);
    });
}

QCoro::Task<QVariantList> Identity::apps()
{
    const QVariant result = co_await m_core.invoke(u"initializeCore"_s);
    co_return result.toList();
}

QCoro::Task<> Identity::initializeDefaultApp(QVariantMap options)
{
    QVariantMap arguments;
    arguments.insert(u"name"_s, u"[DEFAULT]"_s);
    arguments.insert(u"options"_s, options);
    co_await m_core.invoke(u"initializeApp"_s, arguments);
}

std::optional<IdentityUser> Identity::userFrom(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    // A map without a non-empty uid means signed out, whatever other fields it holds.
    if (map.isEmpty() || map.value(u"uid"_s).toString().isEmpty())
        return std::nullopt;
    return IdentityUser{map.value(u"uid"_s).toString(), map.value(u"displayName"_s).toString(),
                        map.value(u"email"_s).toString(), map.value(u"photoUrl"_s).toString()};
}

void Identity::setState(const std::optional<IdentityUser> &user)
{
    // The first call always counts as a change, even one to signed out, so subscribers learn the
    // initial state.
    const bool changed = !m_known || m_user != user;
    m_known = true;
    m_user = user;
    if (!changed)
        return;
    emit stateChanged();
    // The loop runs over a copy so listeners may subscribe or unsubscribe while being called. A
    // listener removed during the loop is skipped by the count check, and one added during it is
    // not called in this round.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners)
        if (m_listeners.count(id))
            listener(m_user);
}

int Identity::subscribe(StateListener listener)
{
    const int id = ++m_nextId;
    m_listeners.emplace(id, listener);
    // Before the state is known nothing is sent here. The listener gets its first value from
    // setState's first call.
    if (m_known) {
        // The first value arrives asynchronously, as from a stream.
        QTimer::singleShot(0, this, [this, id] {
            auto it = m_listeners.find(id);
            if (it != m_listeners.end())
                it->second(m_user);
        });
    }
    return id;
}

void Identity::unsubscribe(int id) { m_listeners.erase(id); }

QCoro::Task<> Identity::restore()
{
    std::optional<IdentityUser> user;
    try {
        // Any PlatformException counts as signed out. setState still runs, so the state becomes
        // known either way.
        user = userFrom(co_await m_auth.invoke(u"currentUser"_s));
    } catch (const PlatformException &) {
        user = std::nullopt;  // no persisted session
    }
    setState(user);
}

QCoro::Task<QString> Identity::idToken(bool forceRefresh)
{
    QVariantMap arguments;
    arguments.insert(u"forceRefresh"_s, forceRefresh);
    const QVariant token = co_await m_auth.invoke(u"getIdToken"_s, arguments);
    co_return token.toString();
}

QCoro::Task<IdentityUser> Identity::signInWithGoogleCredential(QString idToken, QString accessToken)
{
    QVariantMap arguments;
    arguments.insert(u"providerId"_s, u"google.com"_s);
    arguments.insert(u"idToken"_s, idToken);
    arguments.insert(u"accessToken"_s, accessToken);
    const QVariant result = co_await m_auth.invoke(u"signInWithCredential"_s, arguments);
    const auto user = userFrom(result);
    // A result without a uid is treated as an error, not as a sign-out.
    if (!user)
        throw StateError(u"sign-in returned no user"_s);
    setState(user);
    co_return *user;
}

void Identity::setKeyringState(KeyringState state)
{
    // Repeated values emit nothing.
    if (m_keyringState == state)
        return;
    m_keyringState = state;
    emit keyringStateChanged();
}

QCoro::Task<bool> Identity::unlockKeyring()
{
    const auto user = userFrom(co_await m_auth.invoke(u"unlockKeyring"_s));
    if (user)
        setState(user);
    // A false result leaves the sign-in state unchanged.
    co_return user.has_value();
}

QCoro::Task<> Identity::signOut()
{
    co_await m_auth.invoke(u"signOut"_s);
    // The state is cleared only after the plug-in call succeeds. If the call throws, the user
    // stays signed in here.
    setState(std::nullopt);
}
