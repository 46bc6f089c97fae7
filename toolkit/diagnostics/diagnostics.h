#pragma once

#include "diagnostics/log_categories.h"

#include <QString>

#include <exception>

// Diagnostics are plain lines on standard error: no level and no category name in the line, so
// the fixed lines read exactly as written. Each line belongs to a component's category, and
// QT_LOGGING_RULES switches a category's levels on or off ("vantorel.sync.debug=true" adds the
// alert sync's debug lines). A QT_MESSAGE_PATTERN in the environment shapes the lines instead.
// Never put a secret (a token, a key, a password) into a line.
namespace diagnostics {

// A line at info level: on unless the rules turn it off.
void log(const QLoggingCategory &category, const QString &line);
// text + the error's text form at warning level, e.g. "markWatched failed (non-fatal): " + error.
void logError(const QLoggingCategory &category, const QString &text, const std::exception &error);
void logError(const QLoggingCategory &category, const QString &text, std::exception_ptr error);
// A line at debug level: off unless the rules switch the category's debug output on.
void debug(const QLoggingCategory &category, const QString &line);

}  // namespace diagnostics
