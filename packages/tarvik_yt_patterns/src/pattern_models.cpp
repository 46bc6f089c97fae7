#include "pattern_models.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

using namespace tarvik_yt_patterns;

SlotClass slotClassFromText(const QString &text)
{
    if (text == QLatin1String("tight"))
        return SlotClass::tight;
    if (text == QLatin1String("default"))
        return SlotClass::defaultRate;
    if (text == QLatin1String("relaxed"))
        return SlotClass::relaxed;
    if (text == QLatin1String("asleep"))
        return SlotClass::asleep;
    return SlotClass::unknown;
}

SlotConflict slotConflictFromText(const QString &text)
{
    if (text == QLatin1String("underPoll"))
        return SlotConflict::underPoll;
    if (text == QLatin1String("overPoll"))
        return SlotConflict::overPoll;
    return SlotConflict::ok;
}

namespace {

QString kindName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("undefined");
}

[[noreturn]] void wrongKind(const QString &where, const char *expected, const QJsonValue &v)
{
    throw TypeError(QStringLiteral("\"%1\" must be %2, not %3").arg(where, QLatin1String(expected), kindName(v)));
}

bool absent(const QJsonValue &v) { return v.isNull() || v.isUndefined(); }

// A JSON number as a 64-bit integer, truncated toward zero.
std::int64_t toInteger(const QString &where, const QJsonValue &v)
{
    // Integers kept exactly by the parser come back unchanged (no trip through double).
    const qint64 exact = v.toInteger(0);
    if (exact != 0)
        return exact;
    const double d = v.toDouble();
    // [-2^63, 2^63) is what converts without undefined behaviour.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        throw RangeError(
            QStringLiteral("\"%1\" is outside the 64-bit integer range: %2").arg(where, QString::number(d, 'g', 17)));
    return static_cast<std::int64_t>(std::trunc(d));
}

std::optional<QString> textOrNull(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isString())
        wrongKind(key, "text or null", v);
    return v.toString();
}

std::optional<std::int64_t> integerOrNull(const QJsonObject &json, const QString &key, const QString &where)
{
    const QJsonValue v = json.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isDouble())
        wrongKind(where, "a number or null", v);
    return toInteger(where, v);
}

std::optional<std::int64_t> integerOrNull(const QJsonObject &json, const QString &key)
{
    return integerOrNull(json, key, key);
}

std::optional<Instant> instantOrNull(const QJsonObject &json, const QString &key)
{
    const auto ms = integerOrNull(json, key);
    if (!ms)
        return std::nullopt;
    if (*ms > kMaxInstantMs || *ms < -kMaxInstantMs)
        throw RangeError(QStringLiteral("\"%1\" is outside the range of an instant: %2 ms").arg(key).arg(*ms));
    return Instant(Duration(*ms));
}

std::optional<QJsonArray> arrayOrNull(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isArray())
        wrongKind(key, "an array or null", v);
    return v.toArray();
}

QList<std::int64_t> integerList(const QJsonObject &json, const QString &key)
{
    QList<std::int64_t> out;
    const auto array = arrayOrNull(json, key);
    if (!array)
        return out;
    out.reserve(array->size());
    for (qsizetype i = 0; i < array->size(); ++i) {
        const QJsonValue v = array->at(i);
        const QString where = QStringLiteral("%1[%2]").arg(key).arg(i);
        if (!v.isDouble())
            wrongKind(where, "a number", v);
        out.append(toInteger(where, v));
    }
    return out;
}

// Elements must be text or null; each is handed to convert (null as empty text).
template <typename T, typename Convert>
QList<T> textList(const QJsonObject &json, const QString &key, Convert convert)
{
    QList<T> out;
    const auto array = arrayOrNull(json, key);
    if (!array)
        return out;
    out.reserve(array->size());
    for (qsizetype i = 0; i < array->size(); ++i) {
        const QJsonValue v = array->at(i);
        if (v.isNull()) {
            out.append(convert(QString()));
            continue;
        }
        if (!v.isString())
            wrongKind(QStringLiteral("%1[%2]").arg(key).arg(i), "text or null", v);
        out.append(convert(v.toString()));
    }
    return out;
}

}  // namespace

PatternEvent PatternEvent::fromJson(const QJsonObject &json)
{
    const auto kind = textOrNull(json, QStringLiteral("kind"));
    textOrNull(json, QStringLiteral("videoId"));
    auto title = textOrNull(json, QStringLiteral("title"));
    const auto at = instantOrNull(json, QStringLiteral("at"));
    auto actual = textOrNull(json, QStringLiteral("actualStartTime"));
    auto scheduled = textOrNull(json, QStringLiteral("scheduledStartTime"));
    const auto driftMs = integerOrNull(json, QStringLiteral("driftMs"));

    PatternEvent e;
    if (kind)
        e.kind = *kind;
    e.title = std::move(title);
    if (at)
        e.at = *at;
    e.actualStartTime = std::move(actual);
    e.scheduledStartTime = std::move(scheduled);
    if (driftMs)
        e.drift = Duration(*driftMs);
    return e;
}

ChannelPattern ChannelPattern::fromJson(const QJsonObject &json)
{
    ChannelPattern p;

    textOrNull(json, QStringLiteral("channelId"));
    textOrNull(json, QStringLiteral("title"));

    p.liveHistogram = integerList(json, QStringLiteral("liveHistogram"));
    integerList(json, QStringLiteral("uploadHistogram"));
    p.scheduledHistogram = integerList(json, QStringLiteral("scheduledHistogram"));

    p.liveObservations = integerOrNull(json, QStringLiteral("liveObservations")).value_or(0);
    integerOrNull(json, QStringLiteral("uploadObservations"));
    p.scheduledObservations = integerOrNull(json, QStringLiteral("scheduledObservations")).value_or(0);

    const QJsonValue drift = json.value(QStringLiteral("driftSummary"));
    if (!absent(drift)) {
        if (!drift.isObject())
            wrongKind(QStringLiteral("driftSummary"), "an object or null", drift);
        const QJsonObject summary = drift.toObject();
        const auto median =
            integerOrNull(summary, QStringLiteral("medianDriftMs"), QStringLiteral("driftSummary.medianDriftMs"));
        p.medianDrift = Duration(median.value_or(0));
        p.driftSampleCount =
            integerOrNull(summary, QStringLiteral("sampleCount"), QStringLiteral("driftSummary.sampleCount"))
                .value_or(0);
    }

    p.slotCadence = textList<SlotClass>(json, QStringLiteral("slotCadence"), slotClassFromText);
    textList<SlotClass>(json, QStringLiteral("pollingProposal"), slotClassFromText);
    textList<SlotConflict>(json, QStringLiteral("proposalConflicts"), slotConflictFromText);

    if (auto status = textOrNull(json, QStringLiteral("liveStatus")))
        p.liveStatus = *status;
    textOrNull(json, QStringLiteral("scheduledStartTime"));

    p.adminOverrideMs = integerOrNull(json, QStringLiteral("adminOverrideMs"));
    p.effectiveBaseMs = integerOrNull(json, QStringLiteral("effectiveBaseMs")).value_or(0);

    p.lastEdgeAt = instantOrNull(json, QStringLiteral("lastEdgeAt"));

    const QJsonValue quiet = json.value(QStringLiteral("allowQuietHours"));
    if (!absent(quiet)) {
        if (!quiet.isBool())
            wrongKind(QStringLiteral("allowQuietHours"), "a boolean or null", quiet);
        p.allowQuietHours = quiet.toBool();
    }

    if (const auto events = arrayOrNull(json, QStringLiteral("events"))) {
        p.events.reserve(events->size());
        for (qsizetype i = 0; i < events->size(); ++i) {
            const QJsonValue v = events->at(i);
            if (!v.isObject())
                wrongKind(QStringLiteral("events[%1]").arg(i), "an object", v);
            p.events.append(PatternEvent::fromJson(v.toObject()));
        }
    }
    return p;
}
