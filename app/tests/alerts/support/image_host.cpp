/*
 * Serves thumbnail images on a local port for tests: each request path is appended to requests,
 * and the id from the path picks a body and status in replies, with 404 for ids not there.
 */
#include "image_host.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>

ImageHost::ImageHost()
{
    m_server.route(QStringLiteral("/vi/<arg>/hqdefault.jpg"), [this](const QString &id, const QHttpServerRequest &request) {
        requests << request.url().path();
        const auto it = replies.constFind(id);
        if (it == replies.constEnd())
            return QHttpServerResponse(QByteArray("image/jpeg"), QByteArray(), QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse(QByteArray("image/jpeg"), it->body, QHttpServerResponse::StatusCode(it->status));
    });
    // Port 0 lets the system pick a free port; base() builds the address from it.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl ImageHost::base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
