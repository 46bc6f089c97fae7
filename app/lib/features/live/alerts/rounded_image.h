#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QNetworkReply;

// An image scaled to cover its box (cropped where the proportions differ) with rounded corners.
// Remote images are fetched only from https addresses; qrc and file addresses are read
// directly. Anything else, or a failed load, gives Error and draws nothing.
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RoundedImage(QQuickItem *parent = nullptr);
    ~RoundedImage() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &url);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void radiusChanged();
    void statusChanged();

protected:
    void componentComplete() override;

private:
    void setStatus(Status status);
    void load();
    void finish(const QByteArray &bytes);

    QUrl m_source;
    qreal m_radius = 0;
    Status m_status = Null;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
};
