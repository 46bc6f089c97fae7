#include "watch_urls.h"

#include "build_settings/build_settings.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
QString originOf(const QString &key)
{
    try {
        const QUrl url = BuildSettings::instance().secureUrl(key);
        return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
            .toString(QUrl::FullyEncoded);
    } catch (const std::exception &error) {
        diagnostics::logError(u"watch link unavailable: "_s, error);
        return {};
    }
}
} // namespace

QString youtubeWatchUrl(const QString &videoId)
{
    const QString origin = originOf(u"youtubeWatchUrl"_s);
    return origin.isEmpty() ? QString() : origin + "/watch?v="_L1 + videoId;
}

QString vantorelLiveUrl(const QString &videoId)
{
    const QString origin = originOf(u"productWatchUrl"_s);
    // Unreserved: letters, digits and - _ . ! ~ * ' ( )
    return origin.isEmpty() ? QString()
                            : origin + "/watch?video="_L1 + QString::fromLatin1(QUrl::toPercentEncoding(videoId, "!*'()"));
}

std::optional<QString> watchUrlFor(const std::optional<QString> &videoId, bool live)
{
    if (!videoId || videoId->isEmpty())
        return std::nullopt;
    const QString url = live ? vantorelLiveUrl(*videoId) : youtubeWatchUrl(*videoId);
    if (url.isEmpty())
        return std::nullopt;
    return url;
}
