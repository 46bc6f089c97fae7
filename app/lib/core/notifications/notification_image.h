#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class HttpClient;
class QIODevice;

// Thumbnails of videos: their address on the image host, and a file cache of them in the user's
// private temporary folder for the toasts' hero image.
class NotificationImage {
public:
    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;
    // A thumbnail is a JPEG or PNG image of at most this many pixels a side and in all (a video
    // thumbnail is 480 x 360); its header is read before it is decoded.
    static constexpr int kMaxSide = 4096;
    static constexpr qint64 kMaxPixels = 4 * 1024 * 1024;

    // The image host (build setting "youtubeImageUrl") + "/vi/" + id + "/hqdefault.jpg", the id
    // encoded as one path segment (an ordinary id is unchanged). Empty when the setting is not an
    // https (or loopback http) address.
    static QString urlFor(const QString &videoId);

    // The cached thumbnail of the video, downloaded when there is none with content. None for a
    // missing id, an id of anything but ASCII letters, digits, "-" and "_", and any failure. Only
    // a usable image (below) is written to the cache or given out; a cached file that is not one
    // is removed and fetched again.
    static QCoro::Task<std::optional<QString>> localThumbPath(std::optional<QString> videoId);

    // "<temporary folder>/vtrl_thumb_<id>.jpg". Throws when there is no private temporary folder.
    static QString cachePathFor(const QString &videoId);
    static bool isCacheableId(const QString &videoId);

    // A JPEG or PNG image within kMaxSide and kMaxPixels that decodes.
    static bool isUsableImage(QIODevice *device);
    static bool isUsableImage(const QByteArray &bytes);
    // A cached file whose header says such an image.
    static bool isUsableCachedFile(const QString &path);

private:
    static HttpClient &httpClient();
};
