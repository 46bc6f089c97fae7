#pragma once

#include "features/live/data/alert_event.h"
#include "core/api/api_client.h"
#include "features/follows/data/default_channel.h"

#include "pattern_models.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Reply of GET /alerts. An event that cannot be read is left out of `events`, so that the rest
// of the batch is shown and the cursor moves past it; `unreadable` tells why, one line each,
// naming its place and the key but none of its values.
struct AlertsPage {
    std::int64_t cursor = 0;
    QList<AlertEvent> events;
    QStringList unreadable;
};

// Reply of GET /channels.
struct ChannelsPage {
    QList<DefaultChannel> channels;
    QSet<QString> watched;
};

// Reply of POST /requests.
struct ChannelRequestResult {
    std::optional<QString> name;  // the channel as the back end resolved it
    QString status;
};

// The application's only way to the back end: one request per operation, no reply cached (a
// "/channels" reply equal to the previous one gives the page read from that one again). Every
// failure reaches the caller: ApiException for an error reply, the HTTP client's error without a
// reply, TypeError (or RangeError) when a reply is not shaped as expected, which fails the
// whole call (but for an "/alerts" event, which is skipped). Ids put into a path are encoded as
// one path segment.
class LiveAlertRepository {
public:
    explicit LiveAlertRepository(ApiClient &api) : m_api(&api) {}

    QCoro::Task<AlertsPage> alerts(std::int64_t since);
    QCoro::Task<QList<AlertEvent>> recentAlerts();
    QCoro::Task<> markWatched(QString videoId);
    QCoro::Task<ChannelsPage> channels();
    QCoro::Task<ChannelPattern> channelPattern(QString channelId);
    QCoro::Task<> enableChannel(QString channelId);
    QCoro::Task<> disableChannel(QString channelId);
    QCoro::Task<> setNewVideoEnabled(QString channelId, bool enabled);
    QCoro::Task<ChannelRequestResult> requestChannel(QString channel);
    QCoro::Task<QString> registerDevice(QString token, bool isTest);
    QCoro::Task<> deregisterDevice(QString registrationId);

    // The reply readers, each over a decoded body.
    static AlertsPage readAlerts(const QJsonValue &body, std::int64_t since);
    static QList<AlertEvent> readRecentAlerts(const QJsonValue &body);
    static ChannelsPage readChannels(const QJsonValue &body);
    static ChannelPattern readPattern(const QJsonValue &body);
    static ChannelRequestResult readChannelRequest(const QJsonValue &body);
    static QString readDeviceRegistration(const QJsonValue &body);

    // An id as one path segment: percent-encoded, so an ordinary id is unchanged. Throws
    // FormatException for "", "." and "..", which no encoding keeps from being a dot segment.
    static QString pathSegment(const QString &id);

private:
    ApiClient *m_api;
    ReplyMemo<ChannelsPage> m_channels;
};
