/*
 * Gives each error class its display text and turns any caught exception, whether held directly or
 * in an exception_ptr, into that text. what() returns the UTF-8 bytes of toString(), so standard
 * handlers see the same words.
 */
#include "errors/exception.h"

QString Exception::toString() const
{
    return m_message.isEmpty() ? QStringLiteral("Exception") : QStringLiteral("Exception: ") + m_message;
}

const char *Exception::what() const noexcept
{
    // The bytes are stored in the mutable member so the returned pointer stays valid while the
    // exception lives, until the next what() call rebuilds them.
    m_what = toString().toUtf8();
    return m_what.constData();
}

// Subclasses always add their prefix, so an empty message still gives, for example, "RangeError: "
// with nothing after it.
QString StateError::toString() const { return QStringLiteral("Bad state: ") + m_message; }
QString TypeError::toString() const { return QStringLiteral("TypeError: ") + m_message; }
QString FormatException::toString() const { return QStringLiteral("FormatException: ") + m_message; }
QString TimeoutException::toString() const { return QStringLiteral("TimeoutException: ") + m_message; }
QString RangeError::toString() const { return QStringLiteral("RangeError: ") + m_message; }
QString HttpError::toString() const { return QStringLiteral("HttpError: ") + m_message; }

QString errorText(const std::exception &error)
{
    // Calling the virtual toString() keeps a subclass's prefix. Any other std::exception gives its
    // what() text.
    if (auto *e = dynamic_cast<const Exception *>(&error))
        return e->toString();
    return QString::fromUtf8(error.what());
}

QString errorText(std::exception_ptr error)
{
    // A null pointer gives empty text instead of being rethrown.
    if (!error)
        return {};
    try {
        // Rethrowing is how the held exception is inspected. A thrown type not derived from
        // std::exception lands in the catch-all.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
