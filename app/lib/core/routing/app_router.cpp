/*
 * Defines the app's screens and a guard that sends a signed-out user to login and a signed-in user
 * away from it. It builds one process-wide router that re-runs the guard when the identity
 * changes. AuthChangeNotifier turns an Identity subscription into a Qt signal that is connected to
 * Router::refresh.
 */
#include "core/routing/app_router.h"

#include "identity/identity.h"

using namespace Qt::StringLiterals;

namespace app_routes {

QList<Route> table()
{
    return {
        {login, QUrl(u"qrc:/qt/qml/Vantorel/Auth/LoginScreen.qml"_s)},
        {live, QUrl(u"qrc:/qt/qml/Vantorel/Live/LiveDashboardScreen.qml"_s)},
        {follows, QUrl(u"qrc:/qt/qml/Vantorel/Follows/FollowsScreen.qml"_s)},
        {alerts, QUrl(u"qrc:/qt/qml/Vantorel/Live/Alerts/AlertsHistoryScreen.qml"_s)},
        {settings, QUrl(u"qrc:/qt/qml/Vantorel/Settings/SettingsScreen.qml"_s)},
    };
}

std::optional<QString> redirect(const Identity &identity, const RouterState &state)
{
    const bool signedIn = identity.currentUser().has_value();
    const bool atLogin = state.matchedLocation == login;
    // A signed-out user at live is sent to login; a signed-out user at login gets no value and
    // stays.
    if (!signedIn && !atLogin)
        return login;
    // A user who signs in while on login is moved to live.
    if (signedIn && atLogin)
        return live;
    return std::nullopt;
}

}  // namespace app_routes

AuthChangeNotifier::AuthChangeNotifier(Identity &identity, QObject *parent) : QObject(parent), m_identity(identity)
{
    // Every change of user, sign-in or sign-out, emits changed; the destructor unsubscribes, so
    // the lambda that captures this is not called after destruction.
    m_sub = identity.subscribe([this](const std::optional<IdentityUser> &) { emit changed(); });
}

AuthChangeNotifier::~AuthChangeNotifier() { m_identity.unsubscribe(m_sub); }

Router *makeAppRouter(Identity &identity, AuthChangeNotifier &refresh, QObject *parent)
{
    // The guard captures identity by reference, so the Identity must outlive the router.
    auto *router = new Router(
        app_routes::table(), app_routes::initialLocation,
        [&identity](const RouterState &state) { return app_routes::redirect(identity, state); }, parent);
    // Each auth change makes the router run the guard again for the current location.
    QObject::connect(&refresh, &AuthChangeNotifier::changed, router, &Router::refresh);
    return router;
}

namespace {
AuthChangeNotifier &authRefresh()
{
    // Never deleted, so its subscription lasts as long as the process.
    static AuthChangeNotifier *notifier = new AuthChangeNotifier(Identity::instance());
    return *notifier;
}
}  // namespace

Router &appRouter()
{
    // Built once on first call and never deleted; CppOwnership stops the QML engine from deleting
    // it when AppRouting::router hands it to QML.
    static Router *router = [] {
        Router *r = makeAppRouter(Identity::instance(), authRefresh());
        QJSEngine::setObjectOwnership(r, QJSEngine::CppOwnership);
        return r;
    }();
    return *router;
}

Router *AppRouting::router() const { return &appRouter(); }
