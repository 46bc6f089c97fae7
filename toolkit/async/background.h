#pragma once

#include "diagnostics/log_categories.h"

#include <QCoroTask>
#include <QString>

// Starts work that nobody awaits. A failure is logged as `what` + the error in the caller's
// category, never lost silently.
void runInBackground(QCoro::Task<> task, QString what = QStringLiteral("background task failed: "),
                     const QLoggingCategory &category = lcAsync());

// Starts work whose failure is deliberately dropped (documented "errors are swallowed").
void runDetached(QCoro::Task<> task);
