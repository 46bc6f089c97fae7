/*
 * Test helpers for thumbnail fetching: a local HTTP server that answers one route from the replies
 * table and logs each path, a setup function that points the cache folder and build settings at
 * it, and two image generators, one drawn by QImage and one a hand-built PNG whose header can
 * claim any size.
 */
#include "support/image_host.h"

#include "build_settings/build_settings.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <QHttpServerRequest>
#include <QHttpServerResponse>

ImageHost::ImageHost()
{
    // The <arg> segment arrives as id; an unknown id gets 404 with an empty body, a known one its
    // stored status and bytes.
    m_server.route(
        QStringLiteral("/vi/<arg>/hqdefault.jpg"), [this](const QString &id, const QHttpServerRequest &request) {
            requests << request.url().path();
            const auto it = replies.constFind(id);
            if (it == replies.constEnd())
                return QHttpServerResponse(QByteArray("image/jpeg"), QByteArray(),
                                           QHttpServerResponse::StatusCode::NotFound);
            return QHttpServerResponse(QByteArray("image/jpeg"), it->body, QHttpServerResponse::StatusCode(it->status));
        });
    // Port 0 lets the system pick a free port; listen() gives 0 on failure, which isListening()
    // reports.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl ImageHost::base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

bool useForToasts(const QTemporaryDir &home, const ImageHost &images)
{
    if (!home.isValid() || !images.isListening())
        return false;
    // An environment change for the whole process, still in force for later tests in it.
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    BuildSettings::setInstance({{"youtubeImageUrl", images.base().toString()},
                                {"toastAppUserModelId", "Tarvik.Vantorel"},
                                {"toastActivatorGuid", "12345678-9abc-def0-1234-56789abcdef0"}});
    return true;
}

QByteArray imageBytes(int width, int height, const char *format, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

namespace {
// Bitwise CRC over the bytes; 0u - (crc & 1u) is all ones only when the low bit is set, so the
// polynomial is XORed in just then.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
}  // namespace

QByteArray pngDeclaring(quint32 width, quint32 height)
{
    const auto be32 = [](quint32 v) {
        QByteArray bytes(4, '\0');
        qToBigEndian(v, bytes.data());
        return bytes;
    };
    // Each chunk is its length, type, data and a CRC over type and data.
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
    };
    const QByteArray header = be32(width) + be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // qCompress puts a four-byte length before the zlib stream; mid(4) drops it.
    const QByteArray pixels = qCompress(QByteArray(4096, '\0')).mid(4);  // zlib stream of one row's zeros
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", pixels) + chunk("IEND", {});
}
