/*
 * Turns the catalogue's channel JSON into DefaultChannel values, each with its list of recent
 * uploads, and derives local times and a watch link from them. fromJson reads each field through
 * json_read. Identifiers are required, other texts stay absent when missing, both switches default
 * to false, and live-state text is mapped to enums. Times are kept as the sent text and parsed
 * into a zone only when asked for. The with* methods return changed copies and leave the original
 * as it was.
 */
#include "features/follows/data/default_channel.h"

#include "core/watch_urls/watch_urls.h"

#include "errors/exception.h"
#include "json/json_read.h"
#include "time/iso_time.h"

using namespace Qt::StringLiterals;

UploadLiveState liveStateFrom(const std::optional<QString> &text)
{
    // A missing liveState field maps to none, the same as unknown text.
    if (!text)
        return UploadLiveState::none;
    if (*text == "live"_L1)
        return UploadLiveState::live;
    if (*text == "ended"_L1)
        return UploadLiveState::ended;
    // Any other text, such as "Live" or "upcoming", also maps to none.
    return UploadLiveState::none;
}

std::optional<QDateTime> RecentVideo::publishedAtLocal(const QTimeZone &zone) const
{
    // Absent text short-circuits to none. Otherwise parseIso8601's result is returned as is, and
    // that result is none when the text is unreadable.
    return publishedAt ? parseIso8601(*publishedAt, zone) : std::nullopt;
}

RecentVideo RecentVideo::fromJson(const QJsonObject &json)
{
    RecentVideo video;
    // requiredText makes a missing or non-text videoId throw, so the upload is rejected.
    video.videoId = json_read::requiredText(json, u"videoId"_s);
    video.title = json_read::optionalText(json, u"title"_s);
    video.publishedAt = json_read::optionalText(json, u"publishedAt"_s);
    video.liveState = liveStateFrom(json_read::optionalText(json, u"liveState"_s));
    return video;
}

std::optional<QDateTime> DefaultChannel::scheduledStart(const QTimeZone &zone) const
{
    return scheduledStartTime ? parseIso8601(*scheduledStartTime, zone) : std::nullopt;
}

// The optional id is passed through unchanged, so a channel that is not live gets no link.
std::optional<QString> DefaultChannel::watchUrl() const { return youtubeWatchLink(liveVideoId); }

DefaultChannel DefaultChannel::withEnabled(bool value) const
{
    // The change is made on a copy, so holders of the original value never see it.
    DefaultChannel copy = *this;
    copy.enabled = value;
    return copy;
}

DefaultChannel DefaultChannel::withNewVideoEnabled(bool value) const
{
    DefaultChannel copy = *this;
    copy.newVideoEnabled = value;
    return copy;
}

DefaultChannel DefaultChannel::fromJson(const QJsonObject &json)
{
    DefaultChannel channel;
    channel.channelId = json_read::requiredText(json, u"channelId"_s);
    // A missing field leaves the live-alert switch off, and the same holds for the new-video
    // switch below.
    channel.enabled = json_read::optionalBool(json, u"enabled"_s).value_or(false);
    channel.newVideoEnabled = json_read::optionalBool(json, u"newVideoEnabled"_s).value_or(false);
    channel.liveStatus = liveStatusFromString(json_read::optionalText(json, u"liveStatus"_s));
    channel.name = json_read::optionalText(json, u"name"_s);
    channel.handle = json_read::optionalText(json, u"handle"_s);
    channel.thumbnailUrl = json_read::optionalText(json, u"thumbnailUrl"_s);
    channel.liveVideoId = json_read::optionalText(json, u"liveVideoId"_s);
    channel.liveTitle = json_read::optionalText(json, u"liveTitle"_s);
    channel.scheduledStartTime = json_read::optionalText(json, u"scheduledStartTime"_s);
    // Each element goes through RecentVideo::fromJson, so one malformed upload makes the whole
    // channel throw.
    channel.recentVideos = json_read::objectList(json, u"recentVideos"_s, &RecentVideo::fromJson);
    return channel;
}
