#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of every error the application shows. toString() is the text users and logs see.
class Exception : public std::exception {
public:
    explicit Exception(QString message = {}) : m_message(std::move(message)) {}
    ~Exception() override = default;

    const QString &message() const { return m_message; }
    virtual QString toString() const;
    const char *what() const noexcept override;

protected:
    QString m_message;
    mutable QByteArray m_what;
};

// A call made in the wrong state: "Bad state: " + message.
class StateError : public Exception {
public:
    using Exception::Exception;
    QString toString() const override;
};

// A value of the wrong kind, e.g. a JSON number where text was expected.
class TypeError : public Exception {
public:
    using Exception::Exception;
    QString toString() const override;
};

// Text that could not be read: "FormatException: " + message.
class FormatException : public Exception {
public:
    using Exception::Exception;
    QString toString() const override;
};

// Something did not complete in time: "TimeoutException: " + message.
class TimeoutException : public Exception {
public:
    using Exception::Exception;
    QString toString() const override;
};

// A number or time outside the range its value may take: "RangeError: " + message.
class RangeError : public Exception {
public:
    using Exception::Exception;
    QString toString() const override;
};

// A failure of the HTTP client itself (no reply, bad body, refused redirect).
class HttpError : public Exception {
public:
    enum class Kind {
        connection,
        connectTimeout,
        receiveTimeout,
        timeout,
        cancelled,
        badResponse,
        redirect,
        tooLarge,
        file
    };
    HttpError(Kind kind, QString message) : Exception(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString toString() const override;

private:
    Kind m_kind;
};

// The text form of any caught exception.
QString errorText(const std::exception &error);
QString errorText(std::exception_ptr error);
