#include "core/notifications/notification_image.h"

#include "build_settings/build_settings.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "http/http_client.h"
#include "private_files/private_files.h"
#include "temp_dir/private_temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QUrl>

using namespace std::chrono_literals;

HttpClient &NotificationImage::httpClient()
{
    // Shared by every download; lives as long as the process.
    static HttpClient *client = new HttpClient();
    return *client;
}

QString NotificationImage::urlFor(const QString &videoId)
{
    QUrl base;
    try {
        base = BuildSettings::instance().secureUrl(QStringLiteral("youtubeImageUrl"));
    } catch (...) {
        return {};
    }
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text + QStringLiteral("/vi/") + QString::fromLatin1(QUrl::toPercentEncoding(videoId))
           + QStringLiteral("/hqdefault.jpg");
}

bool NotificationImage::isCacheableId(const QString &videoId)
{
    if (videoId.isEmpty())
        return false;
    for (const QChar c : videoId) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

QString NotificationImage::cachePathFor(const QString &videoId)
{
    return privateTempDir() + QStringLiteral("/vtrl_thumb_") + videoId + QStringLiteral(".jpg");
}

namespace {
// Format and size from the header, before anything is decoded.
bool hasUsableHeader(QImageReader &reader)
{
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "jpeg" && format != "png")
        return false;
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() && size.width() <= NotificationImage::kMaxSide
           && size.height() <= NotificationImage::kMaxSide
           && qint64(size.width()) * size.height() <= NotificationImage::kMaxPixels;
}
}  // namespace

bool NotificationImage::isUsableImage(QIODevice *device)
{
    QImageReader reader(device);
    return hasUsableHeader(reader) && !reader.read().isNull();
}

bool NotificationImage::isUsableImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return buffer.open(QIODevice::ReadOnly) && isUsableImage(&buffer);
}

bool NotificationImage::isUsableCachedFile(const QString &path)
{
    // Only bytes that decoded are ever written here, so the header tells a file of an older build
    // (or another program) apart without decoding it again on every alert.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&file);
    return hasUsableHeader(reader);
}

QCoro::Task<std::optional<QString>> NotificationImage::localThumbPath(std::optional<QString> videoId)
{
    if (!videoId || !isCacheableId(*videoId))
        co_return std::nullopt;
    try {
        const QString path = cachePathFor(*videoId);
        const QFileInfo existing(path);
        if (existing.isFile() && existing.size() > 0) {
            if (isUsableCachedFile(path))
                co_return path;
            // Left by an older build or damaged: never handed over, fetched again.
            QFile::remove(path);
        }
        // A write of this file cut short is only ever left where the file itself is missing; the
        // sweep lists the whole folder, so it runs on a miss only.
        removeStraySaveFiles(path);

        const QString url = urlFor(*videoId);
        if (url.isEmpty())
            co_return std::nullopt;
        HttpRequest request;
        request.url = QUrl(url);
        request.connectTimeout = 4s;
        request.receiveTimeout = 5s;
        request.totalTimeout = 9s;  // connect + receive: an image dripping in does not hold up the batch
        request.maxBodyBytes = kMaxBytes;
        const HttpResponse response = co_await httpClient().send(request);
        // Only an image that decodes within the limits is kept; anything else counts as no reply.
        if (!response.isSuccess() || response.body.isEmpty() || !isUsableImage(response.body))
            co_return std::nullopt;

        // Written beside the target and renamed over it, so no partial file is ever seen there.
        try {
            writePrivateFile(path, response.body);
        } catch (const Exception &error) {
            diagnostics::logError(lcNotifications(), QStringLiteral("NotificationImage: thumbnail not kept: "), error);
            co_return std::nullopt;
        }
        co_return path;
    } catch (...) {
        co_return std::nullopt;
    }
}
