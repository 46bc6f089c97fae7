#pragma once

#include "router/router.h"

#include <QObject>
#include <QQmlEngine>

#include <optional>

class Identity;

namespace app_routes {
inline const QString login = QStringLiteral("/login");
inline const QString live = QStringLiteral("/live");
inline const QString follows = QStringLiteral("/follows");
inline const QString alerts = QStringLiteral("/alerts");
inline const QString settings = QStringLiteral("/settings");
inline const QString initialLocation = live;

// The route table, in order: each path and its screen.
QList<Route> table();
// Signed out and not at the sign-in page: "/login"; signed in at the sign-in page: "/live".
std::optional<QString> redirect(const Identity &identity, const RouterState &state);
}  // namespace app_routes

// Notifies on every value of the sign-in state stream, the first (current) one included.
// The subscription lasts as long as the notifier.
class AuthChangeNotifier : public QObject {
    Q_OBJECT
public:
    explicit AuthChangeNotifier(Identity &identity, QObject *parent = nullptr);
    ~AuthChangeNotifier() override;

signals:
    void changed();

private:
    Identity &m_identity;
    int m_sub = 0;
};

// A router with the application's configuration over `identity`, refreshed by `refresh`.
Router *makeAppRouter(Identity &identity, AuthChangeNotifier &refresh, QObject *parent = nullptr);

// The program's one router and its refresh signal, created together on first use and kept for
// the life of the process.
Router &appRouter();

// QML: `AppRouting.router` is appRouter().
class AppRouting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Router *router READ router CONSTANT)
public:
    explicit AppRouting(QObject *parent = nullptr) : QObject(parent) {}
    Router *router() const;
};
