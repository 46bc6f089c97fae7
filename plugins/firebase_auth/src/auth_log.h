#pragma once

#include <QLoggingCategory>
#include <QString>

// The plug-in's lines share the application's sign-in category, vantorel.auth, so one rule in
// QT_LOGGING_RULES governs both.
Q_DECLARE_LOGGING_CATEGORY(lcFirebaseAuth)

// "[firebase_auth] " + text as one line on standard error, at info level. No secrets.
void logAuthLine(const QString &text);
