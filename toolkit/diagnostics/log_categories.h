#pragma once

#include <QLoggingCategory>

// One category per component. Info and warning lines are on unless QT_LOGGING_RULES turns them
// off; debug lines are off unless switched on, e.g. QT_LOGGING_RULES="vantorel.sync.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcStartup)        // vantorel.startup: the entry point and start-up steps
Q_DECLARE_LOGGING_CATEGORY(lcSync)           // vantorel.sync: alert sync (polls, cursor)
Q_DECLARE_LOGGING_CATEGORY(lcFollows)        // vantorel.follows: follow controller, channels screen
Q_DECLARE_LOGGING_CATEGORY(lcDashboard)      // vantorel.dashboard: the live dashboard
Q_DECLARE_LOGGING_CATEGORY(lcAlerts)         // vantorel.alerts: the recent alerts screen
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)  // vantorel.notifications: notifications and thumbnails
Q_DECLARE_LOGGING_CATEGORY(lcTray)           // vantorel.tray: tray icon, menu, window close
Q_DECLARE_LOGGING_CATEGORY(lcAuth)           // vantorel.auth: sign-in
Q_DECLARE_LOGGING_CATEGORY(lcSettings)       // vantorel.settings: the settings screen
Q_DECLARE_LOGGING_CATEGORY(lcPrefs)          // vantorel.prefs: the settings store
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)         // vantorel.update: update check and installer
Q_DECLARE_LOGGING_CATEGORY(lcRouter)         // vantorel.router: navigation
Q_DECLARE_LOGGING_CATEGORY(lcLinks)          // vantorel.links: opening addresses and files
Q_DECLARE_LOGGING_CATEGORY(lcUi)             // vantorel.ui: the component kit (icons)
Q_DECLARE_LOGGING_CATEGORY(lcAsync)          // vantorel.async: background tasks that failed
