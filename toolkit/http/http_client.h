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

    // Each limit is off at 0. connect: until the connection is made (for a request with a method
    // other than GET, HEAD or DELETE and no body, Qt tells that only with the reply's first byte);
    // receive: the longest silence after that (from the start without a connect limit), so a
    // reply that keeps coming is not cut; total: the whole request, which ends a reply that
    // trickles in with TimeoutException.
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    std::chrono::milliseconds totalTimeout{0};

    bool followSameOriginRedirects = true;   // redirects to another origin are refused
    qint64 maxBodyBytes = 64 * 1024 * 1024;  // larger replies fail with HttpError::tooLarge

    QString downloadPath;                                           // when set, the body is written to this file
    std::function<void(qint64 received, qint64 total)> onProgress;  // total -1 when unknown
};

struct HttpResponse {
    int statusCode = 0;
    QByteArray body;  // empty when downloaded to a file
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
