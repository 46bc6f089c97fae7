#include "core/watch_urls/watch_urls.h"

#include "build_settings/build_settings.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// The origin of an address setting, worked out again only when the setting's text changes (the
// dashboard asks for a link per video on every rebuild); an unusable setting is logged once.
struct CachedOrigin {
    bool known = false;
    QString raw;
    QString origin;
};

QString originOf(const QString &key, CachedOrigin &cache)
{
    const QString raw = BuildSettings::instance().string(key);
    if (cache.known && cache.raw == raw)
        return cache.origin;
    QString origin;
    try {
        const QUrl url = BuildSettings::instance().secureUrl(key);
        origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                     .toString(QUrl::FullyEncoded);
    } catch (const std::exception &error) {
        diagnostics::logError(lcLinks(), u"watch link unavailable: "_s, error);
    }
    cache = CachedOrigin{true, raw, origin};
    return origin;
}

// A query value encoded as a URI component: letters, digits and - _ . ! ~ * ' ( ) stay as they
// are, so an ordinary video id comes out unchanged.
QString queryValue(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value, "!*'()")); }

std::optional<QString> unlessEmpty(const QString &url) { return url.isEmpty() ? std::nullopt : std::optional(url); }
}  // namespace

QString youtubeWatchUrl(const QString &videoId)
{
    thread_local CachedOrigin cache;
    const QString origin = originOf(u"youtubeWatchUrl"_s, cache);
    return origin.isEmpty() ? QString() : origin + "/watch?v="_L1 + queryValue(videoId);
}

QString vantorelLiveUrl(const QString &videoId)
{
    thread_local CachedOrigin cache;
    const QString origin = originOf(u"productWatchUrl"_s, cache);
    return origin.isEmpty() ? QString() : origin + "/watch?video="_L1 + queryValue(videoId);
}

std::optional<QString> watchUrlFor(const std::optional<QString> &videoId, bool live)
{
    if (!videoId || videoId->isEmpty())
        return std::nullopt;
    return unlessEmpty(live ? vantorelLiveUrl(*videoId) : youtubeWatchUrl(*videoId));
}

std::optional<QString> youtubeWatchLink(const std::optional<QString> &videoId)
{
    return videoId ? unlessEmpty(youtubeWatchUrl(*videoId)) : std::nullopt;
}
