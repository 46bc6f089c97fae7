/*
 * Writes the plug-in's diagnostic lines straight to standard error, prefixed and flushed, and only
 * when the shared category's info level is enabled.
 */
#include "src/auth_log.h"

#include <cstdio>

Q_LOGGING_CATEGORY(lcFirebaseAuth, "vantorel.auth", QtInfoMsg)

void logAuthLine(const QString &text)
{
    if (!lcFirebaseAuth().isInfoEnabled())
        return;
    const QByteArray line = (QStringLiteral("[firebase_auth] ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
