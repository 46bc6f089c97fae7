#pragma once

#include <QCoroTask>
#include <QString>

// Starts work that nobody awaits. A failure is logged as `what` + the error, never lost silently.
void runInBackground(QCoro::Task<> task, QString what = QStringLiteral("background task failed: "));

// Starts work whose failure is deliberately dropped (documented "errors are swallowed").
void runDetached(QCoro::Task<> task);
