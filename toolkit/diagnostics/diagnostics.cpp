#include "diagnostics/diagnostics.h"

#include "errors/exception.h"

#include <cstdio>

namespace diagnostics {

namespace {

// Written here rather than through the process's message handler: a test runner or host that
// installs its own handler does not reshape or reroute the lines.
void write(QtMsgType type, const QLoggingCategory &category, const QString &text)
{
    if (!category.isEnabled(type))
        return;
    QString line = text;
    if (qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN")) {
        const QMessageLogContext context(nullptr, 0, nullptr, category.categoryName());
        line = qFormatLogMessage(type, context, text);
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

void log(const QLoggingCategory &category, const QString &line) { write(QtInfoMsg, category, line); }
void debug(const QLoggingCategory &category, const QString &line) { write(QtDebugMsg, category, line); }

void logError(const QLoggingCategory &category, const QString &text, const std::exception &error)
{
    write(QtWarningMsg, category, text + errorText(error));
}

void logError(const QLoggingCategory &category, const QString &text, std::exception_ptr error)
{
    write(QtWarningMsg, category, text + errorText(error));
}

}  // namespace diagnostics
