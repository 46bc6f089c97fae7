#pragma once

#include "core/api/api_exception.h"

#include "errors/exception.h"
#include "http/http_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

class Identity;

// What was read from the last successful reply of a GET, with the body it was read from: a reply
// whose body and kind are the same again is not decoded or read again (ApiClient::get).
template <typename T>
struct ReplyMemo {
    QByteArray body;
    bool json = false;
    std::optional<T> value;
};

// The ID token could not be had for a request; the request was not sent. cause() is the
// identity provider's failure.
class AuthTokenError : public HttpError {
public:
    AuthTokenError(QString message, std::exception_ptr cause)
        : HttpError(Kind::cancelled, std::move(message)), m_cause(std::move(cause))
    {
    }
    std::exception_ptr cause() const { return m_cause; }

private:
    std::exception_ptr m_cause;
};

// The one HTTP client for the back end. Every request goes to the base origin + path, carries
// "Authorization: Bearer <ID token>" while a user is signed in, and a reply outside 200-299
// fails with ApiException. Failures without a reply (and bodies declared as JSON that are not
// well-formed) are the HTTP client's own errors, unchanged.
class ApiClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QUrl baseUrl;  // an origin; any path is dropped
        std::chrono::milliseconds connectTimeout = HttpLimits().connect;
        std::chrono::milliseconds receiveTimeout = HttpLimits().receive;
        // A reply that keeps coming is read however long it takes; one that only drips in fails
        // as a receive time-out, so a poll ends inside its 30 s period and the next tick asks again.
        LowSpeedLimit lowSpeed = HttpLimits().lowSpeed;
        Identity *identity = nullptr;  // nullptr: Identity::instance()
    };

    // Base address from the build setting "apiBaseUrl" (https; http only for loopback).
    explicit ApiClient(QObject *parent = nullptr);
    explicit ApiClient(Options options, QObject *parent = nullptr);

    const QUrl &baseUrl() const { return m_base; }

    // GET base + path (+ the query, each value in its text form); parse gets the decoded body.
    template <typename Parse>
    auto get(QString path, Parse parse, QVariantMap queryParameters = {})
        -> QCoro::Task<std::invoke_result_t<Parse &, const QJsonValue &>>
    {
        const QJsonValue body =
            co_await send(QByteArrayLiteral("GET"), std::move(path), std::move(queryParameters), std::nullopt);
        co_return parse(body);
    }

    // GET as above; a successful reply equal to the one `memo` was made from gives memo's value
    // again (a copy sharing its data) without decoding it, any other is read and kept in `memo`.
    template <typename T, typename Parse>
    QCoro::Task<T> get(QString path, Parse parse, ReplyMemo<T> &memo)
    {
        const HttpResponse response =
            co_await exchange(QByteArrayLiteral("GET"), std::move(path), QVariantMap(), std::nullopt);
        const bool json = response.isJson();
        if (memo.value && memo.json == json && memo.body == response.body)
            co_return T(*memo.value);
        T value = parse(decodeBody(response));
        memo.body = response.body;
        memo.json = json;
        memo.value = value;
        co_return value;
    }

    // POST base + path with a JSON body; parse gets the decoded reply body.
    template <typename Parse>
    auto post(QString path, QJsonObject data, Parse parse)
        -> QCoro::Task<std::invoke_result_t<Parse &, const QJsonValue &>>
    {
        const QJsonValue body =
            co_await send(QByteArrayLiteral("POST"), std::move(path), QVariantMap(), std::move(data));
        co_return parse(body);
    }

    // DELETE base + path without a body; completes once the reply has come.
    QCoro::Task<> del(QString path);

    // The decoded body of a reply: JSON for a JSON content type (empty gives null), else the
    // text from UTF-8. Throws HttpError(badResponse) for JSON that is not well-formed.
    static QJsonValue decodeBody(const HttpResponse &response);
    // The ApiException for an error reply, with the message taken from its decoded body.
    static ApiException errorFor(const HttpResponse &response, const QJsonValue &body);

private:
    QCoro::Task<QJsonValue> send(QByteArray method, QString path, QVariantMap query, std::optional<QJsonObject> body);
    // The request with its token; a reply outside 200-299 is thrown as send() throws it.
    QCoro::Task<HttpResponse> exchange(QByteArray method, QString path, QVariantMap query,
                                       std::optional<QJsonObject> body);
    QCoro::Task<> authorize(HttpRequest &request);

    QUrl m_base;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_receiveTimeout;
    LowSpeedLimit m_lowSpeed;
    Identity *m_identity;
    HttpClient m_http;
};
