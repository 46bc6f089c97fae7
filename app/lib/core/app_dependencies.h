#pragma once

#include "dependencies/engine_dependencies.h"

#include <QObject>
#include <QQmlEngine>

#include <memory>

class LiveAlertRepository;
class FollowController;
class Identity;
class Router;
class AlertSyncService;
class WindowsTray;
struct AlertsHistorySources;
struct SettingsSources;

// The holder above the router through which the screens reach the shared objects, the router
// pages are pushed on, the identity client, the clock and the screens' outside calls. Its contents are set once at
// start-up, before it is installed, and never change. As the engine's EngineDependencies it also gives the packages'
// QML types the clock and the running version.
class AppDependencies : public EngineDependencies {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by start-up")
public:
    AppDependencies(LiveAlertRepository *repository, FollowController *followController, AlertSyncService *alertSync,
                    WindowsTray *tray, QObject *parent = nullptr);

    LiveAlertRepository *repository() const { return m_repository; }
    FollowController *followController() const { return m_followController; }
    AlertSyncService *alertSync() const { return m_alertSync; }
    WindowsTray *tray() const { return m_tray; }
    // The router pages are pushed on; nullptr: the application's (appRouter()).
    Router *router() const { return m_router; }
    // The identity provider client; nullptr: the process's (Identity::instance()).
    Identity *identity() const { return m_identity; }
    void setRouter(Router *router) { m_router = router; }
    void setIdentity(Identity *identity) { m_identity = identity; }
    // What the recent-alerts and the settings screens reach outside themselves; nullptr: each
    // screen builds its own from the objects above (its sourcesFrom()).
    const AlertsHistorySources *alertsHistorySources() const { return m_alertsHistorySources.get(); }
    const SettingsSources *settingsSources() const { return m_settingsSources.get(); }
    void setAlertsHistorySources(const AlertsHistorySources &sources);
    void setSettingsSources(const SettingsSources &sources);

    // The holder installed on the QML engine that owns `object`. Throws StateError where there is none.
    static AppDependencies &of(const QObject *object);
    static AppDependencies &of(const QQmlEngine *engine);
    // The holder of `object`'s engine, nullptr where there is none.
    static AppDependencies *find(const QObject *object);

    static bool updateShouldNotify(const AppDependencies &) { return false; }

private:
    LiveAlertRepository *m_repository;
    FollowController *m_followController;
    AlertSyncService *m_alertSync;
    WindowsTray *m_tray;
    Router *m_router = nullptr;
    Identity *m_identity = nullptr;
    std::shared_ptr<const AlertsHistorySources> m_alertsHistorySources;
    std::shared_ptr<const SettingsSources> m_settingsSources;
};
