#pragma once

#include <QObject>
#include <QQmlEngine>

class LiveAlertRepository;
class FollowController;
class AlertSyncService;
class WindowsTray;

// The holder above the router through which the screens reach the shared objects. Its contents
// are set once at start-up and never change.
class AppDependencies : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by start-up")
public:
    AppDependencies(LiveAlertRepository *repository, FollowController *followController,
                    AlertSyncService *alertSync, WindowsTray *tray, QObject *parent = nullptr);

    LiveAlertRepository *repository() const { return m_repository; }
    FollowController *followController() const { return m_followController; }
    AlertSyncService *alertSync() const { return m_alertSync; }
    WindowsTray *tray() const { return m_tray; }

    // The holder installed on the QML engine that owns `object`. Throws StateError where there is none.
    static AppDependencies &of(const QObject *object);
    static AppDependencies &of(const QQmlEngine *engine);
    void installOn(QQmlEngine *engine);

    static bool updateShouldNotify(const AppDependencies &) { return false; }

private:
    LiveAlertRepository *m_repository;
    FollowController *m_followController;
    AlertSyncService *m_alertSync;
    WindowsTray *m_tray;
};
