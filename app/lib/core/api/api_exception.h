#pragma once

#include "errors/exception.h"

#include <cstdint>

// The error of a back-end call that got an error reply (status outside 200-299).
// Text form: "ApiException(" + status + "): " + message.
class ApiException : public Exception {
public:
    ApiException(std::int64_t statusCode, QString message) : Exception(std::move(message)), m_statusCode(statusCode) {}

    std::int64_t statusCode() const { return m_statusCode; }
    QString toString() const override;

private:
    std::int64_t m_statusCode;
};
