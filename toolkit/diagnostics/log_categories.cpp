#include "diagnostics/log_categories.h"

// Debug output starts switched off; info and warnings are on.
Q_LOGGING_CATEGORY(lcStartup, "vantorel.startup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSync, "vantorel.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFollows, "vantorel.follows", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDashboard, "vantorel.dashboard", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAlerts, "vantorel.alerts", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNotifications, "vantorel.notifications", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTray, "vantorel.tray", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAuth, "vantorel.auth", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "vantorel.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPrefs, "vantorel.prefs", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdate, "vantorel.update", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRouter, "vantorel.router", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLinks, "vantorel.links", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "vantorel.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAsync, "vantorel.async", QtInfoMsg)
