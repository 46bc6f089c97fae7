/*
 * Reads PatternEvent and ChannelPattern from JSON objects. The helpers treat a missing or null key
 * as none and a value of the wrong JSON type as a TypeError naming its path. Numbers become 64-bit
 * integers truncated toward zero, with a RangeError outside that range; instants are further
 * bounded by kMaxInstantMs. Several keys are read only to check their type and the result is
 * discarded, so a wrong type there still aborts the parse. Arrays go through listOf, which names
 * each element "key[i]" in errors.
 */
#include "pattern_models.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

using namespace tarvik_yt_patterns;

// Any other text, including empty text, gives unknown. Note that the text "default" maps to
// defaultRate.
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

// Any text other than these two names gives ok.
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
    // For example, this produces: "liveHistogram[3]" must be a number, not text.
    throw TypeError(QStringLiteral("\"%1\" must be %2, not %3").arg(where, QLatin1String(expected), kindName(v)));
}

// A missing key comes back as Undefined and JSON null as Null, and both are treated alike.
bool absent(const QJsonValue &v) { return v.isNull() || v.isUndefined(); }

// A JSON number as a 64-bit integer, truncated toward zero.
std::int64_t toInteger(const QString &where, const QJsonValue &v)
{
    // Integers kept exactly by the parser come back unchanged (no trip through double).
    const qint64 exact = v.toInteger(0);
    // toInteger(0) returns 0 both for a real 0 and for numbers not held as whole qint64 values,
    // such as 2.5. Those cases fall through to the double path, where 0 stays 0.
    if (exact != 0)
        return exact;
    const double d = v.toDouble();
    // [-2^63, 2^63) is what converts without undefined behaviour.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        throw RangeError(
            QStringLiteral("\"%1\" is outside the 64-bit integer range: %2").arg(where, QString::number(d, 'g', 17)));
    // For example, -2.7 becomes -2.
    return static_cast<std::int64_t>(std::trunc(d));
}

// The value under `key`; none when it is absent or null, and a failure naming `where` when it is
// not of `type`.
std::optional<QJsonValue> valueOrNull(const QJsonObject &json, const QString &key, const QString &where,
                                      QJsonValue::Type type, const char *expected)
{
    const QJsonValue v = json.value(key);
    if (absent(v))
        return std::nullopt;
    // A value of the wrong type is rejected, never coerced: a number where text is expected throws
    // a TypeError.
    if (v.type() != type)
        wrongKind(where, expected, v);
    return v;
}

std::optional<QString> textOrNull(const QJsonObject &json, const QString &key)
{
    const auto v = valueOrNull(json, key, key, QJsonValue::String, "text or null");
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

// where is separate from key so that nested fields can be named with their path, such as
// "driftSummary.medianDriftMs".
std::optional<std::int64_t> integerOrNull(const QJsonObject &json, const QString &key, const QString &where)
{
    const auto v = valueOrNull(json, key, where, QJsonValue::Double, "a number or null");
    return v ? std::optional<std::int64_t>(toInteger(where, *v)) : std::nullopt;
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
    // The bound is symmetric. A value beyond it throws a RangeError that reports the value in
    // milliseconds.
    if (*ms > kMaxInstantMs || *ms < -kMaxInstantMs)
        throw RangeError(QStringLiteral("\"%1\" is outside the range of an instant: %2 ms").arg(key).arg(*ms));
    return Instant(Duration(*ms));
}

std::optional<QJsonArray> arrayOrNull(const QJsonObject &json, const QString &key)
{
    const auto v = valueOrNull(json, key, key, QJsonValue::Array, "an array or null");
    return v ? std::optional<QJsonArray>(v->toArray()) : std::nullopt;
}

// The array under `key` (empty when absent or null), each element read by `read(element, where)`,
// `where` naming it as "key[i]".
template <typename Read>
auto listOf(const QJsonObject &json, const QString &key, Read read) -> QList<decltype(read(QJsonValue(), QString()))>
{
    QList<decltype(read(QJsonValue(), QString()))> out;
    if (const auto array = arrayOrNull(json, key)) {
        out.reserve(array->size());
        // Any exception from read propagates, so one bad element aborts the whole list and the
        // enclosing parse.
        for (qsizetype i = 0; i < array->size(); ++i)
            out.append(read(array->at(i), QStringLiteral("%1[%2]").arg(key).arg(i)));
    }
    return out;
}

QList<std::int64_t> integerList(const QJsonObject &json, const QString &key)
{
    return listOf(json, key, [](const QJsonValue &v, const QString &where) {
        // Null elements are rejected here, unlike in textList.
        if (!v.isDouble())
            wrongKind(where, "a number", v);
        return toInteger(where, v);
    });
}

// Elements must be text or null; each is handed to convert (null as empty text).
template <typename T, typename Convert>
QList<T> textList(const QJsonObject &json, const QString &key, Convert convert)
{
    return listOf(json, key, [&convert](const QJsonValue &v, const QString &where) -> T {
        if (!v.isNull() && !v.isString())
            wrongKind(where, "text or null", v);
        // A null element gives empty text, which both converters map to their fallback value
        // (unknown or ok).
        return convert(v.toString());
    });
}

}  // namespace

// All keys are read and type-checked before anything is assigned. Absent values leave the
// PatternEvent defaults in place, and videoId is checked but not kept.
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
    // driftMs is taken as milliseconds.
    if (driftMs)
        e.drift = Duration(*driftMs);
    return e;
}

ChannelPattern ChannelPattern::fromJson(const QJsonObject &json)
{
    // Keys are read in this order, so the first bad key in this order is the one whose error is
    // reported.
    ChannelPattern p;

    textOrNull(json, QStringLiteral("channelId"));
    textOrNull(json, QStringLiteral("title"));

    p.liveHistogram = integerList(json, QStringLiteral("liveHistogram"));
    // This is checked for type only and the result is discarded, as are the other reads whose
    // results are unused.
    integerList(json, QStringLiteral("uploadHistogram"));
    p.scheduledHistogram = integerList(json, QStringLiteral("scheduledHistogram"));

    // Absent observation counts become 0.
    p.liveObservations = integerOrNull(json, QStringLiteral("liveObservations")).value_or(0);
    integerOrNull(json, QStringLiteral("uploadObservations"));
    p.scheduledObservations = integerOrNull(json, QStringLiteral("scheduledObservations")).value_or(0);

    const QString driftKey = QStringLiteral("driftSummary");
    // An absent summary leaves medianDrift and driftSampleCount at their defaults. A present
    // summary with a missing field sets that field to 0.
    if (const auto drift = valueOrNull(json, driftKey, driftKey, QJsonValue::Object, "an object or null")) {
        const QJsonObject summary = drift->toObject();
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

    // adminOverrideMs stays optional so that an absent value remains distinct from 0.
    // effectiveBaseMs falls back to 0.
    p.adminOverrideMs = integerOrNull(json, QStringLiteral("adminOverrideMs"));
    p.effectiveBaseMs = integerOrNull(json, QStringLiteral("effectiveBaseMs")).value_or(0);

    p.lastEdgeAt = instantOrNull(json, QStringLiteral("lastEdgeAt"));

    const QString quietKey = QStringLiteral("allowQuietHours");
    // An absent or null flag leaves allowQuietHours at its default.
    if (const auto quiet = valueOrNull(json, quietKey, quietKey, QJsonValue::Bool, "a boolean or null"))
        p.allowQuietHours = quiet->toBool();

    // Each element must be an object and is parsed by PatternEvent::fromJson. An error inside an
    // event names only the inner key, such as "at", not its index.
    p.events = listOf(json, QStringLiteral("events"), [](const QJsonValue &v, const QString &where) {
        if (!v.isObject())
            wrongKind(where, "an object", v);
        return PatternEvent::fromJson(v.toObject());
    });
    return p;
}
