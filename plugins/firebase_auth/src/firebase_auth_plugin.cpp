/*
 * Serves the method channel for one engine. Each call runs as a coroutine that first awaits
 * ensureReady. ensureReady resolves the default Firebase app, builds the AuthRest client and reads
 * the kept session from the secret store; once that load succeeds it is not repeated. Sign-in,
 * token renewal and sign-out change the single optional Session, write or remove it through
 * SessionStore, and report the result as authStateChanged. A generation counter rises with every
 * session change, so a reply or store read that finishes after a newer sign-in or sign-out is
 * dropped. KeyringWatch and the m_keyringState string follow a keyring that was locked at the
 * read, and the session is read once it opens.
 */
#include "firebase_auth/firebase_auth_plugin.h"

#include "src/auth_log.h"
#include "src/auth_rest.h"
#include "src/host_build_settings.h"
#include "src/keyring.h"
#include "src/session_store.h"

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "firebase_core/firebase_app_registry.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace firebase_auth {

namespace {

const QString kChannel = QStringLiteral("vantorel/firebase_auth");
// The secret store's service. Entries under it are keyed by storeKeyOf, so one service can hold a
// session per app and project.
const QString kStoreService = QStringLiteral("vantorel/firebase_auth");
// Used only by startFirebaseAuthSessionRead. For its prefetch to serve ensureReady's read, this
// must equal the app name the registry reports.
const QString kDefaultAppName = QStringLiteral("[DEFAULT]");
// A cached ID token is renewed when it expires within this margin.
constexpr qint64 kRenewMarginMs = 60 * 1000;

// Empty profile fields reach the app side as null instead of an empty string.
QVariant textOrNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// "3600" (as the REST API sends it) or 3600.
qint64 secondsOf(const QJsonValue &value)
{
    // A non-numeric string gives 0, as does any JSON type other than a number. The expiry then
    // equals now, so the token at once counts as stale.
    if (value.isString())
        return value.toString().toLongLong();
    return value.isDouble() ? qint64(value.toDouble()) : 0;
}

struct User {
    QString uid;
    QString displayName;
    QString email;
    QString photoUrl;

    // Takes the profile from json (a kept session or a REST reply); a field missing there keeps its value.
    void readProfile(const QJsonObject &json)
    {
        // toString with a default keeps the current value when the key is absent or not a string.
        // A lookup reply without an email thus leaves the provider's email in place.
        displayName = json.value(QLatin1String("displayName")).toString(displayName);
        email = json.value(QLatin1String("email")).toString(email);
        photoUrl = json.value(QLatin1String("photoUrl")).toString(photoUrl);
    }

    QVariantMap toMap() const
    {
        return {{QStringLiteral("uid"), uid},
                {QStringLiteral("displayName"), textOrNull(displayName)},
                {QStringLiteral("email"), textOrNull(email)},
                {QStringLiteral("photoUrl"), textOrNull(photoUrl)}};
    }
};

struct Session {
    User user;
    QString refreshToken;
    QString idToken;
    qint64 idTokenExpiresAtMs = 0;  // ms since the epoch

    bool hasFreshIdToken() const
    {
        // Fresh means more than a minute is left. A token expiring exactly at now + 60 s is
        // already renewed.
        return !idToken.isEmpty() && QDateTime::currentMSecsSinceEpoch() + kRenewMarginMs < idTokenExpiresAtMs;
    }

    // What the secret store keeps: the refresh token, the ID token with its expiry (so that a
    // start within its lifetime needs no renewal) and the public profile beside them.
    QByteArray toSecret() const
    {
        const QJsonObject json{{QStringLiteral("uid"), user.uid},
                               {QStringLiteral("displayName"), user.displayName},
                               {QStringLiteral("email"), user.email},
                               {QStringLiteral("photoUrl"), user.photoUrl},
                               {QStringLiteral("refreshToken"), refreshToken},
                               {QStringLiteral("idToken"), idToken},
                               {QStringLiteral("idTokenExpiresAtMs"), double(idTokenExpiresAtMs)}};
        return QJsonDocument(json).toJson(QJsonDocument::Compact);
    }

    static std::optional<Session> fromSecret(const QByteArray &secret)
    {
        // Unparsable bytes give an empty object. That fails the uid check below, so the result is
        // nullopt.
        const QJsonObject json = QJsonDocument::fromJson(secret).object();
        Session session;
        session.user.uid = json.value(QLatin1String("uid")).toString();
        session.user.readProfile(json);
        session.refreshToken = json.value(QLatin1String("refreshToken")).toString();
        // A session needs at least a uid and a refresh token. Without them it can neither be named
        // nor renewed.
        if (session.user.uid.isEmpty() || session.refreshToken.isEmpty())
            return std::nullopt;
        // A session kept without an ID token (or with an unreadable expiry) renews it first.
        const QJsonValue expiry = json.value(QLatin1String("idTokenExpiresAtMs"));
        // Only a numeric expiry restores the ID token. Otherwise idToken stays empty and the
        // expiry stays 0, so the first getIdToken renews.
        if (expiry.isDouble()) {
            session.idToken = json.value(QLatin1String("idToken")).toString();
            session.idTokenExpiresAtMs = qint64(expiry.toDouble());
        }
        return session;
    }
};

// The secret store's entry of an app's session.
QString storeKeyOf(const QString &appName, const QString &projectId) { return appName + QLatin1Char('/') + projectId; }

// Secure Token answers that mean the session is over for good.
bool endsSession(const AuthError &error)
{
    // Any other refresh failure, such as network-request-failed, keeps the session so a later call
    // can retry.
    static const QStringList codes = {QStringLiteral("token-expired"), QStringLiteral("invalid-refresh-token"),
                                      QStringLiteral("user-disabled"), QStringLiteral("user-not-found")};
    return codes.contains(error.code);
}

// The plug-in of one engine; lives as long as the engine's messenger.
class FirebaseAuthPlugin : public QObject {
    Q_OBJECT
public:
    // Parented to the messenger, so it is deleted together with it. The store is parented to the
    // plugin.
    explicit FirebaseAuthPlugin(engine::PluginRegistrar *registrar)
        : QObject(registrar->messenger()), m_messenger(registrar->messenger()),
          m_channel(registrar->messenger(), kChannel, engine::ChannelSide::plugin), m_store(kStoreService, this)
    {
        m_channel.setMethodCallHandler(
            [this](const QString &method, const QVariant &arguments, engine::MethodResult result) {
                // The task is not awaited here. The coroutine runs to its first suspension and
                // then carries on by itself, answering through result.
                auto task = dispatch(method, arguments, result);
                Q_UNUSED(task);
            });
        // Each keyring change starts its own check. onKeyringChanged itself keeps these checks
        // from overlapping.
        connect(&m_keyring, &KeyringWatch::changed, this, [this] {
            auto task = onKeyringChanged();
            Q_UNUSED(task);
        });
    }

signals:
    void loadFinished();
    void refreshFinished();

private:
    // Each path answers result once. Success carries the method's value, an unknown name gets
    // notImplemented, and an error carries an AuthError's code or internal-error for any other
    // standard exception.
    QCoro::Task<> dispatch(QString method, QVariant arguments, engine::MethodResult result)
    {
        try {
            const QVariantMap args = arguments.toMap();
            if (method == QLatin1String("currentUser"))
                result.success(co_await currentUser());
            else if (method == QLatin1String("getIdToken"))
                result.success(co_await getIdToken(args.value(QStringLiteral("forceRefresh")).toBool()));
            else if (method == QLatin1String("signInWithCredential"))
                result.success(co_await signInWithCredential(args));
            else if (method == QLatin1String("signOut"))
                result.success(co_await signOut());
            else if (method == QLatin1String("unlockKeyring"))
                result.success(co_await unlockKeyring());
            else
                result.notImplemented();
        } catch (const AuthError &error) {
            result.error(error.code, error.message);
        } catch (const std::exception &error) {
            result.error(QStringLiteral("internal-error"), QString::fromLocal8Bit(error.what()));
        }
    }

    // The default app is known, the endpoints are usable and the kept session has been read.
    QCoro::Task<> ensureReady()
    {
        // Calls that arrive during a load wait here for loadFinished, then return at the loaded
        // check.
        while (m_loading)
            co_await qCoro(this, &FirebaseAuthPlugin::loadFinished);
        // Once loaded, nothing is read again. The no-app and configuration checks below repeat on
        // every call until a load gets past them.
        if (m_loaded)
            co_return;
        auto *registry = firebase_core::FirebaseAppRegistry::forMessenger(m_messenger);
        const std::optional<firebase_core::FirebaseApp> app = registry ? registry->app() : std::nullopt;
        if (!app) {
            throw AuthError(QStringLiteral("no-app"),
                            QStringLiteral("No Firebase App '[DEFAULT]' has been created; call initializeApp first"));
        }
        const AuthEndpoints &endpoints = authEndpoints();
        if (!endpoints.error.isEmpty())
            throw AuthError(QStringLiteral("configuration-error"), endpoints.error);

        // Set only after the checks pass, so a missing app or a configuration error never leaves
        // waiters parked on loadFinished.
        m_loading = true;
        m_rest =
            std::make_unique<AuthRest>(endpoints.identityToolkit, endpoints.secureToken, app->options.apiKey, this);
        m_storeKey = storeKeyOf(app->name, app->options.projectId);
        // A prefetch started by startFirebaseAuthSessionRead for the same key may already be under
        // way or done.
        const SessionStore::ReadResult kept = co_await m_store.read(m_storeKey);
        if (kept.secret) {
            m_session = Session::fromSecret(*kept.secret);
            if (!m_session)
                logAuthLine(QStringLiteral("the kept session is unreadable; signed out"));
        } else if (kept.locked) {
            logAuthLine(QStringLiteral("the keyring is locked; a kept session is read once it is unlocked"));
            setKeyringState(QStringLiteral("locked"));
        }
        // Loading counts as a session change for the generation checks.
        ++m_generation;
        m_loading = false;
        m_loaded = true;
        emit loadFinished();
        // The app side hears the loaded state once, as the user or null.
        notifyState();
    }

    QCoro::Task<QVariant> currentUser()
    {
        co_await ensureReady();
        co_return m_session ? QVariant(m_session->user.toMap()) : QVariant();
    }

    QCoro::Task<QVariant> getIdToken(bool forceRefresh)
    {
        co_await ensureReady();
        if (!m_session)
            co_return QVariant();
        if (!forceRefresh && m_session->hasFreshIdToken())
            co_return QVariant(m_session->idToken);
        if (m_refreshing) {
            // One renewal at a time: a token renewed after this call started will do.
            co_await qCoro(this, &FirebaseAuthPlugin::refreshFinished);
            if (m_session && m_session->hasFreshIdToken())
                co_return QVariant(m_session->idToken);
        }
        // Reached when no renewal was running, or when the awaited one left no fresh token because
        // it failed or the session changed. This call then makes its own request.
        co_await renewIdToken();
        // renewIdToken returns quietly when a sign-out lands while its request is out, leaving no
        // session to read.
        if (!m_session)
            throw AuthError(QStringLiteral("no-current-user"),
                            QStringLiteral("signed out while the token was renewed"));
        co_return QVariant(m_session->idToken);
    }

    QCoro::Task<> renewIdToken()
    {
        if (!m_session)
            co_return;
        // m_refreshing and refreshFinished let concurrent getIdToken calls wait on this renewal
        // instead of sending their own.
        m_refreshing = true;
        // The generation at the start. After a sign-in or sign-out during the request, the reply
        // is dropped and a failure signs no one out.
        const quint64 generation = m_generation;
        std::optional<AuthError> failure;
        try {
            const QJsonObject reply = co_await m_rest->refresh(m_session->refreshToken);
            if (generation == m_generation && m_session) {
                const QString idToken = reply.value(QLatin1String("id_token")).toString();
                // This throw is caught below like a REST failure, so m_refreshing is still cleared
                // and waiters resume.
                if (idToken.isEmpty())
                    throw AuthError(QStringLiteral("internal-error"),
                                    QStringLiteral("the token reply has no ID token"));
                m_session->idToken = idToken;
                m_session->idTokenExpiresAtMs =
                    QDateTime::currentMSecsSinceEpoch() + secondsOf(reply.value(QLatin1String("expires_in"))) * 1000;
                const QString refreshToken = reply.value(QLatin1String("refresh_token")).toString();
                // A reply without a new refresh token keeps the old one.
                if (!refreshToken.isEmpty())
                    m_session->refreshToken = refreshToken;
                co_await keepSession();
            }
        } catch (const AuthError &error) {
            failure = error;
        }
        m_refreshing = false;
        // Emitted on success and on AuthError alike, so waiting getIdToken calls resume either
        // way.
        emit refreshFinished();
        if (!failure)
            co_return;
        // Only final Secure Token answers end the session, and only if the session is still the
        // one that was refreshed.
        if (endsSession(*failure) && generation == m_generation) {
            logAuthLine(QStringLiteral("the session has ended (") + failure->code + QStringLiteral("); signed out"));
            co_await endSession();
        }
        // Every failure is rethrown, after any sign-out, so the caller's method call fails with
        // its code.
        throw *failure;
    }

    QCoro::Task<QVariant> signInWithCredential(QVariantMap args)
    {
        co_await ensureReady();
        const QString providerId = args.value(QStringLiteral("providerId")).toString();
        const QString idToken = args.value(QStringLiteral("idToken")).toString();
        const QString accessToken = args.value(QStringLiteral("accessToken")).toString();
        // Only Google credentials are taken. This check and the empty-token check both come before
        // any network call.
        if (providerId != QLatin1String("google.com"))
            throw AuthError(QStringLiteral("invalid-credential"),
                            QStringLiteral("unsupported provider: ") + providerId);
        if (idToken.isEmpty() && accessToken.isEmpty()) {
            throw AuthError(QStringLiteral("invalid-credential"),
                            QStringLiteral("the credential has neither an ID token nor an access token"));
        }

        const QJsonObject reply = co_await m_rest->signInWithIdp(providerId, idToken, accessToken);
        Session session;
        session.user.uid = reply.value(QLatin1String("localId")).toString();
        session.user.readProfile(reply);
        session.idToken = reply.value(QLatin1String("idToken")).toString();
        session.refreshToken = reply.value(QLatin1String("refreshToken")).toString();
        session.idTokenExpiresAtMs =
            QDateTime::currentMSecsSinceEpoch() + secondsOf(reply.value(QLatin1String("expiresIn"))) * 1000;
        // Without all three values the session could neither be named, used nor renewed, so
        // nothing is kept.
        if (session.user.uid.isEmpty() || session.idToken.isEmpty() || session.refreshToken.isEmpty())
            throw AuthError(QStringLiteral("internal-error"), QStringLiteral("the sign-in reply is incomplete"));

        // The account record is the source of the profile; the provider's reply stands in when
        // it cannot be read.
        try {
            const QJsonObject record = co_await m_rest->lookup(session.idToken);
            session.user.readProfile(record);
        } catch (const AuthError &error) {
            logAuthLine(QStringLiteral("account lookup failed (") + error.code
                        + QStringLiteral("); using the provider's profile"));
        }

        // Bumped before the session is replaced. A renewal of the previous session still in flight
        // then discards its reply and cannot sign this user out.
        ++m_generation;
        m_session = session;
        // The session is written before the app hears the new state.
        co_await keepSession();
        notifyState();
        co_return session.user.toMap();
    }

    QCoro::Task<QVariant> signOut()
    {
        co_await ensureReady();
        co_await endSession();
        co_return QVariant();
    }

    QCoro::Task<> endSession()
    {
        // A sign-out without a session still removes the store entry, but tells the app nothing.
        const bool hadSession = m_session.has_value();
        ++m_generation;
        m_session.reset();
        co_await m_store.remove(m_storeKey);
        if (hadSession)
            notifyState();
    }

    // Writes the session to the secret store; without one it lasts for this run. A keyring that
    // is locked or not there yet makes the desktop ask the user first: the app hears of the wait.
    QCoro::Task<> keepSession()
    {
        if (!m_session)
            co_return;
        // The state is read before the write because the write itself may bring up the desktop's
        // dialog to unlock or create the keyring.
        const KeyringState before = co_await m_keyring.state();
        const bool asks = before == KeyringState::locked || before == KeyringState::missing;
        if (asks)
            setKeyringState(QStringLiteral("waiting"));
        co_await m_store.write(m_storeKey, m_session->toSecret());
        // After the write the app hears locked if the keyring is still locked, otherwise open.
        if (asks)
            setKeyringState(co_await m_keyring.state() == KeyringState::locked ? QStringLiteral("locked")
                                                                               : QStringLiteral("open"));
    }

    // While the keyring was locked at the read: once it opens, the kept session is read and used.
    QCoro::Task<> onKeyringChanged()
    {
        // Only a keyring that was locked at the read matters. Changed signals that arrive while a
        // state query is out are ignored.
        if (m_keyringState != QLatin1String("locked") || m_lookingAtKeyring)
            co_return;
        m_lookingAtKeyring = true;
        // The plugin can be deleted with its messenger while the query is out. The guard stops any
        // use of this after that.
        QPointer<FirebaseAuthPlugin> self(this);
        const KeyringState state = co_await m_keyring.state();
        if (!self)
            co_return;
        // Rechecked after the await, because unlockKeyring may have read the session in the
        // meantime.
        if (state == KeyringState::open && m_keyringState == QLatin1String("locked"))
            co_await readAfterUnlock();
        if (self)
            m_lookingAtKeyring = false;
    }

    QCoro::Task<> readAfterUnlock()
    {
        const quint64 generation = m_generation;
        const SessionStore::ReadResult kept = co_await m_store.read(m_storeKey);
        // Still locked: the state goes back to locked and the session stays unread.
        if (kept.locked) {
            setKeyringState(QStringLiteral("locked"));
            co_return;
        }
        setKeyringState(QStringLiteral("open"));
        // A sign-in or sign-out since then has the last word.
        if (m_session || generation != m_generation || !kept.secret)
            co_return;
        // An unreadable entry leaves the plugin signed out, as at the first read.
        m_session = Session::fromSecret(*kept.secret);
        if (!m_session) {
            logAuthLine(QStringLiteral("the kept session is unreadable; signed out"));
            co_return;
        }
        // Using the kept session counts as a session change, like a sign-in.
        ++m_generation;
        logAuthLine(QStringLiteral("the keyring was unlocked; the kept session is used"));
        notifyState();
    }

    // Asks the desktop to unlock the keyring when it was locked at the read; the user of the
    // kept session, or null.
    QCoro::Task<QVariant> unlockKeyring()
    {
        co_await ensureReady();
        // When the keyring is open or already waiting, nothing is asked and the current user is
        // returned.
        if (m_keyringState == QLatin1String("locked")) {
            setKeyringState(QStringLiteral("waiting"));
            const bool open = co_await m_keyring.unlock();
            // Only an unlock the desktop confirms leads to a read. Otherwise the state returns to
            // locked.
            if (open)
                co_await readAfterUnlock();
            else
                setKeyringState(QStringLiteral("locked"));
        }
        co_return m_session ? QVariant(m_session->user.toMap()) : QVariant();
    }

    // "locked", "waiting" (for the desktop's keyring dialog) or "open", told to the app side.
    void setKeyringState(const QString &state)
    {
        // Repeated states are not sent, so the app side hears each transition once.
        if (m_keyringState == state)
            return;
        m_keyringState = state;
        m_channel.invokeMethod(QStringLiteral("keyringStateChanged"), state);
    }

    void notifyState()
    {
        m_channel.invokeMethod(QStringLiteral("authStateChanged"),
                               m_session ? QVariant(m_session->user.toMap()) : QVariant());
    }

    engine::Messenger *m_messenger;
    engine::MethodChannel m_channel;
    SessionStore m_store;
    KeyringWatch m_keyring;
    // Starts open, and turns locked only when a read or a write finds the keyring locked.
    QString m_keyringState = QStringLiteral("open");
    bool m_lookingAtKeyring = false;
    std::unique_ptr<AuthRest> m_rest;
    QString m_storeKey;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_refreshing = false;
    // Rises with every sign-in, sign-out, load and session read after an unlock. Coroutines
    // compare it across awaits to tell whether their session is still current.
    quint64 m_generation = 0;
    std::optional<Session> m_session;
};

}  // namespace

}  // namespace firebase_auth

// Does nothing when the build settings name no project. Otherwise it builds the key as ensureReady
// will, from the default app name and the project id.
void startFirebaseAuthSessionRead()
{
    const firebase_auth::AuthEndpoints &settings = firebase_auth::authEndpoints();
    if (!settings.projectId.isEmpty())
        firebase_auth::SessionStore::prefetch(
            firebase_auth::kStoreService,
            firebase_auth::storeKeyOf(firebase_auth::kDefaultAppName, settings.projectId));
}

void registerFirebaseAuthPlugin(engine::PluginRegistrar *registrar)
{
    // The plugin's lifetime follows its messenger parent, so no pointer to it is kept here.
    if (registrar && registrar->messenger())
        new firebase_auth::FirebaseAuthPlugin(registrar);
}

#include "firebase_auth_plugin.moc"
