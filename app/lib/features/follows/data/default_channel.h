#pragma once

#include "features/live/data/live_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// Whether an upload is a live stream now, a finished stream, or neither.
enum class UploadLiveState { none, live, ended };

// "live" -> live, "ended" -> ended (whole text, case-sensitive); anything else and none -> none.
UploadLiveState liveStateFrom(const std::optional<QString> &text);

// One recent upload of a channel. An immutable value: holders share copies read-only.
struct RecentVideo {
    QString videoId;
    std::optional<QString> title;
    std::optional<QString> publishedAt;  // ISO-8601 text as sent
    UploadLiveState liveState = UploadLiveState::none;

    // publishedAt as a time in `zone`; none when absent or unreadable.
    std::optional<QDateTime> publishedAtLocal(const QTimeZone &zone = QTimeZone::systemTimeZone()) const;

    // Throws TypeError for a value of the wrong kind or a missing "videoId".
    static RecentVideo fromJson(const QJsonObject &json);

    bool operator==(const RecentVideo &) const = default;
};

// One channel of the catalogue with the signed-in user's two alert switches.
struct DefaultChannel {
    QString channelId;
    bool enabled = false;
    bool newVideoEnabled = false;
    LiveStatus liveStatus = LiveStatus::none;
    std::optional<QString> name;
    std::optional<QString> handle;
    std::optional<QString> thumbnailUrl;
    std::optional<QString> liveVideoId;
    std::optional<QString> liveTitle;
    std::optional<QString> scheduledStartTime;  // ISO-8601 text as sent
    QList<RecentVideo> recentVideos;

    // scheduledStartTime as a time in `zone`; none when absent or unreadable.
    std::optional<QDateTime> scheduledStart(const QTimeZone &zone = QTimeZone::systemTimeZone()) const;
    // The YouTube watch link of liveVideoId; none without one.
    std::optional<QString> watchUrl() const;

    // Copies with one switch changed.
    DefaultChannel withEnabled(bool value) const;
    DefaultChannel withNewVideoEnabled(bool value) const;

    // Throws TypeError for a value of the wrong kind, a missing "channelId" or a bad upload.
    static DefaultChannel fromJson(const QJsonObject &json);

    bool operator==(const DefaultChannel &) const = default;
};
