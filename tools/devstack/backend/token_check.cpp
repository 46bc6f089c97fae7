/*
 * Checks and builds the unsigned ID tokens the auth emulator issues. verify runs its checks in a
 * fixed order and returns the first failing reason, or the subject as the uid once all pass;
 * makeEmulatorToken builds a token of the shape verify accepts for the same project id until its
 * expiry.
 */
#include "token_check.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

using namespace Qt::StringLiterals;

namespace {
// Decodes one base64url part, failing on any invalid character, and accepts it only when it parses
// as a JSON object.
std::optional<QJsonObject> decodePart(const QByteArray &part)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

TokenCheck rejected(const QString &reason) { return TokenCheck{std::nullopt, reason}; }
}  // namespace

TokenCheck TokenCheck::verify(const QByteArray &authorizationHeader, const QString &projectId, qint64 nowSeconds)
{
    if (authorizationHeader.isEmpty())
        return rejected(u"Missing bearer token"_s);
    if (!authorizationHeader.startsWith("Bearer "))
        return rejected(u"Authorization is not a bearer token"_s);
    // Seven bytes is the length of the "Bearer " prefix; the scheme match above is case-sensitive.
    const QByteArray token = authorizationHeader.mid(7).trimmed();
    // An unsigned token ends in a dot, so it still splits into three parts with an empty third; a
    // token with another dot fails the count.
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return rejected(u"Invalid ID token: not a JWT"_s);
    const auto header = decodePart(parts[0]);
    const auto payload = decodePart(parts[1]);
    if (!header || !payload)
        return rejected(u"Invalid ID token: undecodable"_s);
    // Only the emulator's unsigned tokens are accepted; a signature could not be checked here.
    if (header->value(u"alg"_s).toString() != "none"_L1 || !parts[2].isEmpty())
        return rejected(u"Invalid ID token: not an emulator token"_s);
    if (payload->value(u"aud"_s).toString() != projectId)
        return rejected(u"Invalid ID token: wrong audience"_s);
    if (payload->value(u"iss"_s).toString() != "https://securetoken.google.com/"_L1 + projectId)
        return rejected(u"Invalid ID token: wrong issuer"_s);
    const QJsonValue exp = payload->value(u"exp"_s);
    // exp must be a JSON number, and an exp equal to nowSeconds already counts as expired.
    if (!exp.isDouble() || exp.toDouble() <= double(nowSeconds))
        return rejected(u"Invalid ID token: expired"_s);
    const QString sub = payload->value(u"sub"_s).toString();
    if (sub.isEmpty() || sub.size() > 128)
        return rejected(u"Invalid ID token: no subject"_s);
    const QJsonValue userId = payload->value(u"user_id"_s);
    // A token without user_id passes; one with it must name the same uid as sub.
    if (!userId.isUndefined() && userId.toString() != sub)
        return rejected(u"Invalid ID token: user_id does not match the subject"_s);
    return TokenCheck{sub, {}};
}

QByteArray makeEmulatorToken(const QString &uid, const QString &projectId, qint64 nowSeconds, qint64 lifetimeSeconds)
{
    QJsonObject header{{u"alg"_s, u"none"_s}, {u"typ"_s, u"JWT"_s}};
    QJsonObject payload{
        {u"iss"_s, u"https://securetoken.google.com/"_s + projectId},
        {u"aud"_s, projectId},
        {u"auth_time"_s, nowSeconds},
        {u"user_id"_s, uid},
        {u"sub"_s, uid},
        {u"iat"_s, nowSeconds},
        {u"exp"_s, nowSeconds + lifetimeSeconds},
    };
    const auto enc = [](const QJsonObject &o) {
        return QJsonDocument(o)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    // The trailing dot leaves the signature part empty, which verify requires of tokens whose alg
    // is "none".
    return enc(header) + '.' + enc(payload) + '.';
}
