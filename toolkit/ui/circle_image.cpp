/*
 * A QML item that loads an image from its source URL and paints it cropped to a circle or a
 * rounded rectangle. setSource() calls load(), which cancels any pending download, reads qrc and
 * file URLs at once, and fetches https URLs through the QML engine's network manager. Every load
 * path ends in finish() or in an Error status. finish() decodes the bytes into m_image, which
 * paint() scales to cover the item's bounds.
 */
#include "ui/circle_image.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

namespace {
// Limit shared by file reads and downloads: 8 * 1024 * 1024 = 8388608 bytes.
constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
}

CircleImage::CircleImage(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

CircleImage::~CircleImage()
{
    // m_reply is a QPointer, so a reply that has already been deleted leaves it null and nothing
    // is aborted.
    if (m_reply)
        m_reply->abort();
}

void CircleImage::setSource(const QUrl &url)
{
    if (url == m_source)
        return;
    m_source = url;
    emit sourceChanged();
    // With neither a complete item nor an engine, no load is started here.
    if (isComponentComplete() || qmlEngine(this))
        load();
}

void CircleImage::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

void CircleImage::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void CircleImage::load()
{
    if (m_reply) {
        // Disconnecting before the abort keeps the aborted reply's finished signal from reaching
        // the handler below and setting Error.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply = nullptr;
    }
    // The old picture is cleared at once, so a failed load shows nothing rather than the previous
    // image.
    m_image = {};
    update();
    if (m_source.isEmpty()) {
        setStatus(Null);
        return;
    }
    const QString scheme = m_source.scheme().toLower();
    if (scheme == QLatin1String("qrc") || scheme == QLatin1String("file")) {
        // qrc URLs become ":" plus the path, the resource form that QFile opens; qrc:/a.png opens
        // ":/a.png".
        QFile file(scheme == QLatin1String("qrc") ? QLatin1Char(':') + m_source.path() : m_source.toLocalFile());
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImageBytes) {
            setStatus(Error);
            return;
        }
        finish(file.readAll());
        return;
    }
    QQmlEngine *engine = qmlEngine(this);
    // Any other scheme, plain http included, ends in Error without a request.
    if (scheme != QLatin1String("https") || !engine || !engine->networkAccessManager()) {
        setStatus(Error);
        return;
    }
    setStatus(Loading);
    QNetworkRequest request(m_source);
    // Redirects are followed only when they do not go from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    m_reply = engine->networkAccessManager()->get(request);
    QNetworkReply *reply = m_reply;
    // The size check runs as data arrives, so an oversized download is aborted before it
    // completes.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxImageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // A reply superseded by a newer load is only scheduled for deletion and does not touch the
        // status.
        if (reply != m_reply)
            return;
        m_reply = nullptr;
        if (reply->error() != QNetworkReply::NoError) {
            setStatus(Error);
            return;
        }
        finish(reply->readAll());
    });
}

void CircleImage::finish(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes)) {
        setStatus(Error);
        return;
    }
    m_image = image;
    setStatus(Ready);
    update();
}

void CircleImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QRectF box = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // The default radius of -1 clips to the ellipse of the box, which is a circle in a square
    // item.
    if (m_cornerRadius < 0)
        clip.addEllipse(box);
    else
        clip.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    painter->setClipPath(clip);
    // Scale to cover the box, cropping the longer side.
    const QSizeF size = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter->drawImage(target, m_image);
}
