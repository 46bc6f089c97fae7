#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <functional>

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    std::chrono::milliseconds connectTimeout{0};  // until the request has been sent; 0 = none
    std::chrono::milliseconds receiveTimeout{0};  // longest silence while waiting for reply data; 0 = none
    std::chrono::milliseconds totalTimeout{0};    // the whole request; 0 = none

    bool followSameOriginRedirects = true;        // redirects to another origin are refused
    qint64 maxBodyBytes = 64 * 1024 * 1024;       // larger replies fail with HttpError::tooLarge

    QString downloadPath;                         // when set, the body is written to this file
    std::function<void(qint64 received, qint64 total)> onProgress;  // total -1 when unknown
};

struct HttpResponse {
    int statusCode = 0;
    QByteArray body;                              // empty when downloaded to a file
    QByteArray contentType;
    QString reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
    bool isJson() const;
    QByteArray header(const QByteArray &name) const;
};

// The application's HTTP client over QNetworkAccessManager. A reply of any status is returned;
// failures without a usable reply throw HttpError (or TimeoutException for totalTimeout).
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);

    QCoro::Task<HttpResponse> send(HttpRequest request);

    QNetworkAccessManager *manager() { return &m_manager; }

    static bool sameOrigin(const QUrl &a, const QUrl &b);

private:
    QNetworkAccessManager m_manager;
};
