/*
 * Reads alert records from JSON objects into AlertEvent values and converts JSON numbers to 64-bit
 * integers with range checking. AlertEvent::fromJson checks each field's kind and fills defaults
 * for absent optional ones. It relies on jsonToInteger for "createdAt".
 */
#include "features/live/data/alert_event.h"

#include "core/watch_urls/watch_urls.h"
#include "json/json_read.h"

#include "pattern_models.h"

#include <QVariant>

#include <cmath>

using namespace Qt::StringLiterals;

std::int64_t jsonToInteger(const QJsonValue &number, const QString &key)
{
    // Integers that fit are stored exactly; everything else arrives as a double.
    const QVariant v = number.toVariant();
    // An integer that fits in a long long is returned exactly, with no round trip through a
    // double.
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    // Truncation is toward zero, so 1.9 gives 1 and -1.9 gives -1.
    const double d = std::trunc(number.toDouble());
    // 2^63 is exact in a double; the valid range is [-2^63, 2^63).
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        throw RangeError(u"'%1' is out of range"_s.arg(key));
    return static_cast<std::int64_t>(d);
}

std::optional<QString> AlertEvent::watchUrl() const { return youtubeWatchLink(videoId); }

AlertEvent AlertEvent::fromJson(const QJsonObject &json)
{
    // Read only for its kind check; the value is not kept.
    json_read::optionalText(json, u"id"_s);
    AlertEvent event;
    event.channelId = json_read::requiredText(json, u"channelId"_s);
    event.kind = json_read::optionalText(json, u"kind"_s).value_or(u"live"_s);
    const QJsonValue createdAt = json.value(u"createdAt"_s);
    // A missing or null "createdAt" leaves the default 0.
    if (createdAt.isDouble())
        event.createdAt = jsonToInteger(createdAt, u"createdAt"_s);
    else if (!createdAt.isNull() && !createdAt.isUndefined())
        json_read::fail(u"createdAt"_s, u"a number or null"_s, createdAt);
    event.channelName = json_read::optionalText(json, u"channelName"_s);
    event.channelThumbnailUrl = json_read::optionalText(json, u"channelThumbnailUrl"_s);
    event.videoId = json_read::optionalText(json, u"videoId"_s);
    event.title = json_read::optionalText(json, u"title"_s);
    event.scheduledStartTime = json_read::optionalText(json, u"scheduledStartTime"_s);
    event.actualStartTime = json_read::optionalText(json, u"actualStartTime"_s);
    const QJsonValue test = json.value(u"test"_s);
    // Only a JSON true counts; a string "true" or a number gives false.
    event.isTest = test.isBool() && test.toBool();
    return event;
}
