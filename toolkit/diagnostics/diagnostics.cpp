#include "diagnostics/diagnostics.h"

#include "errors/exception.h"

#include <cstdio>

namespace diagnostics {

void log(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void logError(const QString &text, const std::exception &error) { log(text + errorText(error)); }
void logError(const QString &text, std::exception_ptr error) { log(text + errorText(error)); }

}  // namespace diagnostics
