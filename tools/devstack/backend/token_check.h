#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Checks a bearer token as the Firebase Auth emulator issues them: an unsigned JWT (alg "none")
// whose payload names the project as audience, "https://securetoken.google.com/<project>" as
// issuer, an expiry in the future and a subject (the uid; "user_id", when present, must match).
struct TokenCheck {
    std::optional<QString> uid;  // set when the token is good
    QString reason;              // why it is not

    static TokenCheck verify(const QByteArray &authorizationHeader, const QString &projectId, qint64 nowSeconds);
};

// An unsigned token of the same shape, for tests and tools.
QByteArray makeEmulatorToken(const QString &uid, const QString &projectId, qint64 nowSeconds,
                             qint64 lifetimeSeconds = 3600);
