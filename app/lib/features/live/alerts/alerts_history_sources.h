#pragma once

#include "clock/clock.h"
#include "features/live/data/alert_event.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// Everything the recent-alerts screen reaches outside itself. The application builds them from
// AppDependencies (AlertsHistoryScreenState::sourcesFrom); AppDependencies may carry others.
struct AlertsHistorySources {
    std::function<QCoro::Task<QList<AlertEvent>>()> recentAlerts;  // GET /alerts/recent
    std::function<bool()> testBuildsEnabled;                       // "Receive test builds" now
    std::function<void(const QString &videoId)> markWatched;       // started, not waited for
    std::function<void(const QUrl &)> openUrl;                     // the external browser, not waited for
    const Clock *clock = &Clock::system();                         // "now" and the local time zone
};
