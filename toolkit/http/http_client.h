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

// Curl's low-speed limit: once the reply's head has come, a reply that brings fewer than
// bytesPerSecond × window bytes in any window fails with the receive time-out error. Off when
// either is 0.
struct LowSpeedLimit {
    qint64 bytesPerSecond = 0;
    std::chrono::milliseconds window{0};
    bool isOn() const { return bytesPerSecond > 0 && window.count() > 0; }
};

struct HttpRequest;

// The limits of a call to one of the product's own services (the back end, the sign-in's token
// host). The floor is far below any working link (1 KiB/s is 8 kbit/s) yet far above a reply
// that only drips, and the window outlasts a stall of Wi-Fi or a retransmission: a reply that
// trickles fails 10 s after its head, well inside the 30 s between two polls, even when the head
// came at the end of the 15 s receive limit.
struct HttpLimits {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds receive{15'000};
    LowSpeedLimit lowSpeed{1024, std::chrono::milliseconds(10'000)};

    void applyTo(HttpRequest &request) const;
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Each limit is off at 0. connect: until the connection is made (for a request with a method
    // other than GET, HEAD or DELETE and no body, Qt tells that only with the reply's first byte);
    // receive: the longest silence after that (from the start without a connect limit), so a
    // reply that keeps coming is not cut; lowSpeed: the slowest a reply may come once its head is
    // in; total: the whole request, failing with TimeoutException.
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    LowSpeedLimit lowSpeed;
    std::chrono::milliseconds totalTimeout{0};

    bool followSameOriginRedirects = true;  // redirects to another origin are refused
    // Larger replies fail with HttpError::tooLarge: one announced larger by its Content-Length as
    // soon as its head is in, before any of its body is read.
    qint64 maxBodyBytes = 64 * 1024 * 1024;

    // When set, the body is streamed to this file through a PrivateFileWriter as it arrives (the
    // client holds a bounded amount of it); the file appears only once a reply with a status in
    // 200-299 is complete, and a failed write fails the request with HttpError::file.
    QString downloadPath;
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
// A reply too slow for lowSpeed fails as a receive time-out (HttpError::Kind::receiveTimeout).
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
