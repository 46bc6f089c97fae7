#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QHttpServer>
#include <QStringList>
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

// Image bytes in the given format ("JPEG", "PNG", "GIF") of one colour.
QByteArray imageBytes(int width, int height, const char *format, QColor colour = Qt::red);
// A well-formed PNG of a few hundred bytes whose header declares width x height.
QByteArray pngDeclaring(quint32 width, quint32 height);
