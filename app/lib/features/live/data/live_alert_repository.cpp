/*
 * Turns each back-end operation into one request through the API client and reads the decoded JSON
 * reply into a typed result with one static reader per reply. Each coroutine builds its path,
 * query or body, then hands the client a reader, or Ignore when only success matters. A reader
 * throws when the body has the wrong shape, and the whole call fails. The exception is readAlerts,
 * which catches the failure of each event separately and records a line for it. Any id that goes
 * into a path passes through pathSegment first, so a bad id throws before anything is sent.
 */
#include "features/live/data/live_alert_repository.h"

#include "core/api/api_client.h"
#include "json/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Replies whose body is not read.
struct Ignore {
    // Accepts any body and reads nothing, for calls whose caller only needs the request to
    // succeed.
    void operator()(const QJsonValue &) const {}
};

}  // namespace

QString LiveAlertRepository::pathSegment(const QString &id)
{
    // Percent-encoding leaves these three unchanged, so they would still reach the server as an
    // empty or dot segment and alter which path is requested.
    if (id.isEmpty() || id == "."_L1 || id == ".."_L1)
        throw FormatException(u"not a usable id for an address: '%1'"_s.arg(id));
    // Reserved characters are encoded and unreserved ones kept, so "a/b" becomes "a%2Fb" and stays
    // a single segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

AlertsPage LiveAlertRepository::readAlerts(const QJsonValue &body, std::int64_t since)
{
    const QJsonObject json = json_read::requireObject(body, u"the /alerts reply"_s);
    AlertsPage page;
    // A reply without an events array gives an empty page, not an error; each element is read on
    // its own so one bad event cannot fail the batch.
    if (const auto array = json_read::optionalArray(json, u"events"_s)) {
        page.events.reserve(array->size());
        for (qsizetype i = 0; i < array->size(); ++i) {
            try {
                // A non-object element fails in objectAt and is caught like a bad field, so it too
                // becomes a line in unreadable.
                page.events.append(AlertEvent::fromJson(json_read::objectAt(*array, i, u"events"_s)));
            } catch (const Exception &error) {
                // The readers' texts name the key and the kind of value, never the value.
                page.unreadable.append(u"event %1 of %2: "_s.arg(i + 1).arg(array->size()) + error.toString());
            }
        }
    }
    const QJsonValue cursor = json.value(u"cursor"_s);
    // Only a JSON number moves the cursor. Null or a missing key keeps `since`, so the next poll
    // asks from the same place; any other type throws and discards the whole page, events
    // included. Example: {"cursor": null} with since 500 gives page.cursor 500.
    if (cursor.isDouble())
        page.cursor = jsonToInteger(cursor, u"cursor"_s);
    else if (cursor.isNull() || cursor.isUndefined())
        page.cursor = since;
    else
        json_read::fail(u"cursor"_s, u"a number or null"_s, cursor);
    return page;
}

QList<AlertEvent> LiveAlertRepository::readRecentAlerts(const QJsonValue &body)
{
    // There is no per-event catch here: an error from objectList or AlertEvent::fromJson fails the
    // whole list.
    return json_read::objectList(json_read::requireObject(body, u"the /alerts/recent reply"_s), u"events"_s,
                                 &AlertEvent::fromJson);
}

ChannelsPage LiveAlertRepository::readChannels(const QJsonValue &body)
{
    const QJsonObject json = json_read::requireObject(body, u"the /channels reply"_s);
    ChannelsPage page;
    page.channels = json_read::objectList(json, u"channels"_s, &DefaultChannel::fromJson);
    // watchedVideoIds may be absent; each entry must be text, and duplicates collapse in the set.
    if (const auto array = json_read::optionalArray(json, u"watchedVideoIds"_s)) {
        for (qsizetype i = 0; i < array->size(); ++i)
            page.watched.insert(json_read::textAt(*array, i, u"watchedVideoIds"_s));
    }
    return page;
}

ChannelPattern LiveAlertRepository::readPattern(const QJsonValue &body)
{
    return ChannelPattern::fromJson(json_read::requireObject(body, u"the pattern reply"_s));
}

ChannelRequestResult LiveAlertRepository::readChannelRequest(const QJsonValue &body)
{
    const QJsonObject json = json_read::requireObject(body, u"the /requests reply"_s);
    const std::optional<QJsonObject> resolved = json_read::optionalObject(json, u"resolved"_s);
    ChannelRequestResult result;
    // A reply without a status reads as "pending"; name stays empty unless a resolved object is
    // present.
    result.status = json_read::optionalText(json, u"status"_s).value_or(u"pending"_s);
    if (resolved)
        result.name = json_read::optionalText(*resolved, u"name"_s);
    return result;
}

QString LiveAlertRepository::readDeviceRegistration(const QJsonValue &body)
{
    // The registration id is required: a reply without a tokenId text fails the call.
    return json_read::requiredText(json_read::requireObject(body, u"the /devices reply"_s), u"tokenId"_s);
}

QCoro::Task<AlertsPage> LiveAlertRepository::alerts(std::int64_t since)
{
    QVariantMap query;
    // since is sent as decimal text and also captured by the reader, so a reply with no cursor
    // gives it back unchanged.
    query.insert(u"since"_s, QString::number(since));
    co_return co_await m_api->get(
        u"/alerts"_s, [since](const QJsonValue &body) { return readAlerts(body, since); }, query);
}

QCoro::Task<QList<AlertEvent>> LiveAlertRepository::recentAlerts()
{
    co_return co_await m_api->get(u"/alerts/recent"_s, &LiveAlertRepository::readRecentAlerts);
}

QCoro::Task<> LiveAlertRepository::markWatched(QString videoId)
{
    QJsonObject body;
    body.insert(u"videoId"_s, videoId);
    co_await m_api->post(u"/watched"_s, body, Ignore());
}

QCoro::Task<ChannelsPage> LiveAlertRepository::channels()
{
    co_return co_await m_api->get(u"/channels"_s, &LiveAlertRepository::readChannels, m_channels);
}

QCoro::Task<ChannelPattern> LiveAlertRepository::channelPattern(QString channelId)
{
    // pathSegment runs before the request, so an unusable channel id throws here without
    // contacting the back end.
    const QString path = u"/channels/"_s + pathSegment(channelId) + u"/pattern"_s;
    co_return co_await m_api->get(path, &LiveAlertRepository::readPattern);
}

QCoro::Task<> LiveAlertRepository::enableChannel(QString channelId)
{
    const QString path = u"/channels/"_s + pathSegment(channelId) + u"/enable"_s;
    co_await m_api->post(path, QJsonObject(), Ignore());
}

QCoro::Task<> LiveAlertRepository::disableChannel(QString channelId)
{
    const QString path = u"/channels/"_s + pathSegment(channelId) + u"/disable"_s;
    co_await m_api->post(path, QJsonObject(), Ignore());
}

QCoro::Task<> LiveAlertRepository::setNewVideoEnabled(QString channelId, bool enabled)
{
    // The flag picks the last segment, e.g. enabled=false for channel "abc" gives
    // "/channels/abc/new-video/disable".
    const QString path =
        u"/channels/"_s + pathSegment(channelId) + u"/new-video/"_s + (enabled ? u"enable"_s : u"disable"_s);
    co_await m_api->post(path, QJsonObject(), Ignore());
}

QCoro::Task<ChannelRequestResult> LiveAlertRepository::requestChannel(QString channel)
{
    QJsonObject body;
    body.insert(u"channel"_s, channel);
    co_return co_await m_api->post(u"/requests"_s, body, &LiveAlertRepository::readChannelRequest);
}

QCoro::Task<QString> LiveAlertRepository::registerDevice(QString token, bool isTest)
{
    QJsonObject body;
    body.insert(u"token"_s, token);
    // The platform is fixed; isTest carries the caller's flag.
    body.insert(u"platform"_s, u"windows"_s);
    body.insert(u"isTest"_s, isTest);
    co_return co_await m_api->post(u"/devices"_s, body, &LiveAlertRepository::readDeviceRegistration);
}

QCoro::Task<> LiveAlertRepository::deregisterDevice(QString registrationId)
{
    // The id is the tokenId returned by registerDevice, encoded like every other path id; del is
    // given no reader here.
    co_await m_api->del(u"/devices/"_s + pathSegment(registrationId));
}
