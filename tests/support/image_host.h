#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QHttpServer>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// A stand-in image host on 127.0.0.1: "/vi/<id>/hqdefault.jpg" answers with the bytes and status
// set for the id (404 when none) and records every path asked for.
class ImageHost {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
    };

    ImageHost();
    bool isListening() const { return m_port != 0; }
    QUrl base() const;

    QHash<QString, Reply> replies;  // by video id
    QStringList requests;           // paths, in order

private:
    QHttpServer m_server;
    quint16 m_port = 0;
};

// The toasts' side of a test: their thumbnails cached in `home`'s "cache" folder (XDG_CACHE_HOME)
// and fetched from `images`, and the toast ids of the Windows build in the build settings; false
// when `home` or `images` could not be made.
bool useForToasts(const QTemporaryDir &home, const ImageHost &images);

// Image bytes in the given format ("JPEG", "PNG", "GIF") of one colour.
QByteArray imageBytes(int width, int height, const char *format, QColor colour = Qt::red);
// A well-formed PNG of a few hundred bytes whose header declares width x height.
QByteArray pngDeclaring(quint32 width, quint32 height);
