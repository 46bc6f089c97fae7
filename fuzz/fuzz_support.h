#pragma once

// Shared pieces of the fuzz targets.

#include "build_settings/build_settings.h"
#include "errors/exception.h"
#include "http/http_client.h"

#include <QByteArray>
#include <QJsonObject>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Runs a reader. Its documented failures (Exception and its kinds) are an expected outcome and
// their texts are built; anything else escapes and ends the run as a crash.
template <typename Read>
void read(Read &&reader)
{
    try {
        reader();
    } catch (const Exception &error) {
        (void)error.toString();
    }
}

// The input as the body of a 200 reply of the back end, as the API client receives it.
inline HttpResponse okReply(const std::uint8_t *data, std::size_t size, QByteArray contentType = "application/json")
{
    HttpResponse response;
    response.statusCode = 200;
    response.contentType = std::move(contentType);
    response.body = bytes(data, size);
    return response;
}

// Build settings with secure addresses for the links the readers build.
inline void useBuildSettings()
{
    BuildSettings::setInstance(QJsonObject{
        {QStringLiteral("youtubeWatchUrl"), QStringLiteral("https://www.youtube.example")},
        {QStringLiteral("productWatchUrl"), QStringLiteral("https://watch.vantorel.example")},
    });
}

// Zones with a half-hour offset and with daylight-saving changes, so that local times are worked
// out with odd offsets and gaps. Made once per run.
inline const QList<QTimeZone> &zones()
{
    static const QList<QTimeZone> list = [] {
        QList<QTimeZone> out{QTimeZone::utc()};
        for (const char *id : {"Asia/Kolkata", "America/St_Johns", "Europe/Berlin"}) {
            const QTimeZone zone(id);
            if (zone.isValid())
                out << zone;
        }
        return out;
    }();
    return list;
}

}  // namespace fuzz
