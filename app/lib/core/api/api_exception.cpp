/*
 * Formats the error as its status in parentheses, followed by the message.
 */
#include "core/api/api_exception.h"

QString ApiException::toString() const
{
    return QStringLiteral("ApiException(") + QString::number(m_statusCode) + QStringLiteral("): ") + m_message;
}
