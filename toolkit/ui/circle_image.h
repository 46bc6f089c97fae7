#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>

class QNetworkReply;

// An image scaled to cover its box, clipped to a circle (or, with cornerRadius >= 0, to a
// rounded rectangle). Remote images are fetched only from https addresses; qrc and file
// addresses are read directly. Anything else, or a failed load, gives Error.
class CircleImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit CircleImage(QQuickItem *parent = nullptr);
    ~CircleImage() override;

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &url);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

signals:
    void cornerRadiusChanged();
    void sourceChanged();
    void statusChanged();

private:
    void setStatus(Status status);
    void load();
    void finish(const QByteArray &bytes);

    QUrl m_source;
    Status m_status = Null;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
    qreal m_cornerRadius = -1;
};
