#pragma once

#include <QString>

#include <exception>

// Diagnostics are plain lines on standard error without levels.
namespace diagnostics {

void log(const QString &line);
// text + the error's text form, e.g. "markWatched failed (non-fatal): " + error.
void logError(const QString &text, const std::exception &error);
void logError(const QString &text, std::exception_ptr error);

}  // namespace diagnostics
