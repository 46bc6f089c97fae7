#pragma once

#include <QObject>
#include <QQmlEngine>

class Clock;
class LiveAlertRepository;
class FollowController;
class Identity;
class Router;
class AlertSyncService;
class WindowsTray;

// The holder above the router through which the screens reach the shared objects, the router
// pages are pushed on, the identity client and the clock. Its contents are set once at start-up, before it is
// installed, and never change.
class AppDependencies : public QObject {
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
    // The system clock unless another was set.
    const Clock &clock() const { return *m_clock; }
    // The identity provider client; nullptr: the process's (Identity::instance()).
    Identity *identity() const { return m_identity; }
    void setRouter(Router *router) { m_router = router; }
    void setIdentity(Identity *identity) { m_identity = identity; }
    void setClock(const Clock *clock);

    // The holder installed on the QML engine that owns `object`. Throws StateError where there is none.
    static AppDependencies &of(const QObject *object);
    static AppDependencies &of(const QQmlEngine *engine);
    // The holder of `object`'s engine, nullptr where there is none.
    static AppDependencies *find(const QObject *object);
    void installOn(QQmlEngine *engine);

    static bool updateShouldNotify(const AppDependencies &) { return false; }

private:
    LiveAlertRepository *m_repository;
    FollowController *m_followController;
    AlertSyncService *m_alertSync;
    WindowsTray *m_tray;
    Router *m_router = nullptr;
    Identity *m_identity = nullptr;
    const Clock *m_clock;
};
