#include "core/app_dependencies.h"

#include "clock/clock.h"
#include "errors/exception.h"

#include <QQmlContext>

namespace {
constexpr const char *kProperty = "_vantorelAppDependencies";
}

AppDependencies::AppDependencies(LiveAlertRepository *repository, FollowController *followController,
                                 AlertSyncService *alertSync, WindowsTray *tray, QObject *parent)
    : QObject(parent), m_repository(repository), m_followController(followController), m_alertSync(alertSync),
      m_tray(tray), m_clock(&Clock::system())
{
}

void AppDependencies::setClock(const Clock *clock) { m_clock = clock ? clock : &Clock::system(); }

void AppDependencies::installOn(QQmlEngine *engine)
{
    engine->setProperty(kProperty, QVariant::fromValue(static_cast<QObject *>(this)));
}

AppDependencies &AppDependencies::of(const QQmlEngine *engine)
{
    auto *holder = engine ? qobject_cast<AppDependencies *>(engine->property(kProperty).value<QObject *>()) : nullptr;
    if (!holder)
        throw StateError(QStringLiteral("AppDependencies.of() called where no AppDependencies is above"));
    return *holder;
}

AppDependencies &AppDependencies::of(const QObject *object) { return of(object ? qmlEngine(object) : nullptr); }

AppDependencies *AppDependencies::find(const QObject *object)
{
    const QQmlEngine *engine = object ? qmlEngine(object) : nullptr;
    return engine ? qobject_cast<AppDependencies *>(engine->property(kProperty).value<QObject *>()) : nullptr;
}
