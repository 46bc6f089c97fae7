#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

// One alert of the back end. An immutable value: holders share copies read-only.
struct AlertEvent {
    QString channelId;
    QString kind = QStringLiteral("live");  // "live", "upcoming", "newVideo" or any other text
    std::int64_t createdAt = 0;             // milliseconds since the epoch (UTC)
    std::optional<QString> channelName;
    std::optional<QString> channelThumbnailUrl;
    std::optional<QString> videoId;
    std::optional<QString> title;
    std::optional<QString> scheduledStartTime;  // ISO-8601 text as sent
    std::optional<QString> actualStartTime;     // ISO-8601 text as sent
    bool isTest = false;

    bool isUpcoming() const { return kind == QLatin1String("upcoming"); }
    // The YouTube watch link of videoId (an empty id still gives a link); none without an id.
    std::optional<QString> watchUrl() const;

    // Throws TypeError for a value of the wrong kind (the dropped "id" included) or a missing
    // "channelId", RangeError for a "createdAt" outside the 64-bit range.
    static AlertEvent fromJson(const QJsonObject &json);

    bool operator==(const AlertEvent &) const = default;
};

// A JSON number as a 64-bit integer, truncated toward zero. Throws RangeError when it does not fit.
std::int64_t jsonToInteger(const QJsonValue &number, const QString &key);
