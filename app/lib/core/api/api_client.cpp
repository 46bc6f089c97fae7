/*
 * Sends JSON requests to the back end, adds a bearer ID token through a request hook and turns
 * replies outside 200-299 into ApiException through an error hook. exchange builds the URL from
 * the base origin, the path and the encoded query, sets time-outs and headers, awaits the token
 * and then sends. send decodes the body for get, post and del, and decodeBody is shared with the
 * memoized get. After the token wait the client checks that it still exists, because that call can
 * outlive it.
 */
#include "core/api/api_client.h"

#include "build_settings/build_settings.h"
#include "identity/identity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Request hook: the signed-in user's ID token (the provider's cached one) as a bearer token.
struct AuthInterceptor {
    static QCoro::Task<> onRequest(HttpRequest &request, Identity &identity)
    {
        // With no user signed in, the request goes out without an Authorization header instead of
        // failing.
        if (!identity.currentUser())
            co_return;
        QString token;
        try {
            token = co_await identity.idToken(false);
        } catch (...) {
            // Whatever the identity call throws, of any type, is rethrown as AuthTokenError with
            // the original as its cause, so callers can tell a missing token from a network
            // failure.
            const std::exception_ptr cause = std::current_exception();
            throw AuthTokenError(u"Could not get the ID token: "_s + errorText(cause), cause);
        }
        request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()});
    }
};

// The text form of a JSON value used as an error message.
QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const QVariant v = value.toVariant();
        // A number held as a 64-bit integer prints all its digits with no exponent; any other
        // prints in the shortest text that reads back to the same double.
        if (v.typeId() == QMetaType::LongLong)
            return QString::number(v.toLongLong());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// Error hook: an error reply becomes an ApiException; failures without a reply never get here.
struct ErrorInterceptor {
    static ApiException onError(const HttpResponse &response, const QJsonValue &body)
    {
        if (body.isObject()) {
            const QJsonValue m = body.toObject().value(u"message"_s);
            // A message of any other type, such as a number or an object, is turned into text
            // rather than ignored.
            if (!m.isNull() && !m.isUndefined())
                return ApiException(response.statusCode, textOf(m));
        }
        // The client's own description of an error reply is its reason phrase.
        const QString description = response.reasonPhrase.trimmed();
        // With no usable message and a blank reason phrase, the message falls back to the fixed
        // text "Unknown error".
        return ApiException(response.statusCode, description.isEmpty() ? u"Unknown error"_s : description);
    }
};

// Each key and each value is percent-encoded on its own, and the pairs are joined with &. The
// pairs follow QVariantMap's sorted key order, so {b:2, a:1} gives a=1&b=2.
QString encodeQuery(const QVariantMap &query)
{
    QStringList parts;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '='
                                     + QUrl::toPercentEncoding(it.value().toString()));
    return parts.join(u'&');
}

QUrl originOf(const QUrl &url)
{
    // Only the scheme, host and port remain, so a configured base with a path such as /v1 still
    // sends each request to the origin plus the request path.
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

}  // namespace

ApiClient::ApiClient(QObject *parent) : ApiClient(Options{BuildSettings::instance().secureUrl(u"apiBaseUrl"_s)}, parent)
{
}

ApiClient::ApiClient(Options options, QObject *parent)
    : QObject(parent), m_base(originOf(options.baseUrl)), m_connectTimeout(options.connectTimeout),
      m_receiveTimeout(options.receiveTimeout), m_lowSpeed(options.lowSpeed),
      m_identity(options.identity ? options.identity : &Identity::instance())
{
    // This check runs after the base is cut down to its origin, so the rule sees exactly the
    // address that requests will use.
    if (!BuildSettings::isAllowedOrigin(m_base))
        throw StateError(u"the back-end address must be https (plain http only for loopback): "_s + m_base.toString());
}

QJsonValue ApiClient::decodeBody(const HttpResponse &response)
{
    if (!response.isJson())
        return QString::fromUtf8(response.body);
    if (response.body.trimmed().isEmpty())
        return QJsonValue::Null;
    // QJsonDocument reads only objects and arrays at the top level: any other value is read as
    // the one element of an array (objects and arrays are parsed as they are, without a copy).
    const QByteArray trimmed = response.body.trimmed();
    if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
        if (error.error != QJsonParseError::NoError)
            throw HttpError(HttpError::Kind::badResponse,
                            u"Reply declared as JSON is not well-formed: "_s + error.errorString());
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    QJsonParseError error{};
    // Wrapping a scalar such as 42 or "ok" in brackets parses it as a one-element array; text such
    // as 1,2 becomes a two-element array and is rejected.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + response.body + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw HttpError(
            HttpError::Kind::badResponse,
            u"Reply declared as JSON is not well-formed: "_s
                + (error.error != QJsonParseError::NoError ? error.errorString() : u"more than one value"_s));
    return doc.array().first();
}

ApiException ApiClient::errorFor(const HttpResponse &response, const QJsonValue &body)
{
    return ErrorInterceptor::onError(response, body);
}

QCoro::Task<> ApiClient::authorize(HttpRequest &request) { co_await AuthInterceptor::onRequest(request, *m_identity); }

QCoro::Task<QJsonValue> ApiClient::send(QByteArray method, QString path, QVariantMap query,
                                        std::optional<QJsonObject> body)
{
    const HttpResponse response =
        co_await exchange(std::move(method), std::move(path), std::move(query), std::move(body));
    co_return decodeBody(response);
}

QCoro::Task<HttpResponse> ApiClient::exchange(QByteArray method, QString path, QVariantMap query,
                                              std::optional<QJsonObject> body)
{
    HttpRequest request;
    request.method = method;
    // The path is appended directly to the origin text with no separator, so it must start with /;
    // for example "/items" gives host/items.
    QUrl url(m_base.toString(QUrl::FullyEncoded) + path, QUrl::StrictMode);
    if (!query.isEmpty())
        url.setQuery(encodeQuery(query), QUrl::StrictMode);
    request.url = url;
    request.connectTimeout = m_connectTimeout;
    request.receiveTimeout = m_receiveTimeout;
    request.lowSpeed = m_lowSpeed;
    request.followSameOriginRedirects = true;
    if (body) {
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    }
    request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});

    // The token may come after the client is gone (a sign-out or a closed screen).
    QPointer<ApiClient> self(this);
    co_await authorize(request);
    // If the client was deleted during the token wait, m_http is never touched and the request
    // ends as a cancelled HttpError.
    if (!self)
        throw HttpError(HttpError::Kind::cancelled, u"The request was cancelled: its client was closed"_s);

    HttpResponse response = co_await m_http.send(std::move(request));
    if (!response.isSuccess())
        throw ErrorInterceptor::onError(response, decodeBody(response));
    co_return response;
}

QCoro::Task<> ApiClient::del(QString path)
{
    // The reply body is still decoded and then discarded, so a malformed JSON reply fails the
    // delete.
    co_await send(QByteArrayLiteral("DELETE"), std::move(path), QVariantMap(), std::nullopt);
}
