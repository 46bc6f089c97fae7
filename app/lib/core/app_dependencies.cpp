/*
 * Holds the objects created at start-up for QML and finds the holder installed on an engine. The
 * source sets are copied into shared const storage when they are set. Lookups go through
 * EngineDependencies::find and are narrowed to this class.
 */
#include "core/app_dependencies.h"

#include "clock/clock.h"
#include "errors/exception.h"
#include "features/live/alerts/alerts_history_sources.h"
#include "features/settings/settings_sources.h"

#include <QQmlContext>

AppDependencies::AppDependencies(LiveAlertRepository *repository, FollowController *followController,
                                 AlertSyncService *alertSync, WindowsTray *tray, QObject *parent)
    : EngineDependencies(parent), m_repository(repository), m_followController(followController),
      m_alertSync(alertSync), m_tray(tray)
{
}

void AppDependencies::setAlertsHistorySources(const AlertsHistorySources &sources)
{
    // The holder keeps its own copy, so later changes to the caller's value do not reach the
    // screens; calling this again replaces the copy.
    m_alertsHistorySources = std::make_shared<const AlertsHistorySources>(sources);
}

void AppDependencies::setSettingsSources(const SettingsSources &sources)
{
    m_settingsSources = std::make_shared<const SettingsSources>(sources);
}

AppDependencies &AppDependencies::of(const QQmlEngine *engine)
{
    auto *holder = qobject_cast<AppDependencies *>(EngineDependencies::find(engine));
    if (!holder)
        throw StateError(QStringLiteral("AppDependencies.of() called where no AppDependencies is above"));
    return *holder;
}

// A null object is passed on as a null engine instead of being handed to qmlEngine.
AppDependencies &AppDependencies::of(const QObject *object) { return of(object ? qmlEngine(object) : nullptr); }

AppDependencies *AppDependencies::find(const QObject *object)
{
    return qobject_cast<AppDependencies *>(EngineDependencies::find(object));
}
