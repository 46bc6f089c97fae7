#pragma once

// The "/channels" reply the channel benchmarks read (header only).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace bench {

// `count` channels, every other one switched on, one in ten live, three recent videos each (the
// second one an ended stream); the first video of the first `watched` channels is watched. With
// `avatars`, each channel has an avatar address.
inline QJsonObject channelsReply(int count, int watched, bool avatars)
{
    using namespace Qt::StringLiterals;
    QJsonArray channels;
    for (int i = 0; i < count; ++i) {
        QJsonArray videos;
        for (int v = 0; v < 3; ++v)
            videos.append(QJsonObject{{u"videoId"_s, u"vid%1_%2"_s.arg(i).arg(v)},
                                      {u"title"_s, u"Episode %1"_s.arg(v)},
                                      {u"publishedAt"_s, u"2030-05-01T18:00:00Z"_s},
                                      {u"liveState"_s, v == 1 ? u"ended"_s : u"none"_s}});
        channels.append(
            QJsonObject{{u"channelId"_s, u"UCbench%1"_s.arg(i, 6, 10, QLatin1Char('0'))},
                        {u"enabled"_s, i % 2 == 0},
                        {u"newVideoEnabled"_s, i % 3 == 0},
                        {u"liveStatus"_s, i % 10 == 0 ? u"live"_s : u"none"_s},
                        {u"name"_s, u"Channel %1"_s.arg(i)},
                        {u"handle"_s, u"@channel%1"_s.arg(i)},
                        {u"thumbnailUrl"_s, avatars ? u"https://images.example.invalid/%1.png"_s.arg(i) : QString()},
                        {u"liveVideoId"_s, i % 10 == 0 ? QJsonValue(u"live%1"_s.arg(i)) : QJsonValue()},
                        {u"liveTitle"_s, QJsonValue()},
                        {u"scheduledStartTime"_s, QJsonValue()},
                        {u"recentVideos"_s, videos}});
    }
    QJsonArray watchedIds;
    for (int i = 0; i < watched; ++i)
        watchedIds.append(u"vid%1_0"_s.arg(i));
    return QJsonObject{{u"channels"_s, channels}, {u"watchedVideoIds"_s, watchedIds}};
}

}  // namespace bench
