#include "sample_catalogue.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kHour = 3600 * 1000;
constexpr qint64 kDay = 24 * kHour;

struct Seed {
    const char *id;
    const char *name;
    const char *handle;
};

constexpr Seed kSeeds[] = {
    {"UCdevHarborLights00000001", "Harbor Lights Radio", "@harborlightsradio"},
    {"UCdevQuietCircuit00000002", "Quiet Circuit", "@quietcircuit"},
    {"UCdevMossyPeakGames000003", "Mossy Peak Games", "@mossypeakgames"},
    {"UCdevTidewaterKitchen0004", "Tidewater Kitchen", "@tidewaterkitchen"},
    {"UCdevNorthwindChess000005", "Northwind Chess Club", "@northwindchess"},
    {"UCdevLanternScience000006", "Lantern Science", "@lanternscience"},
    {"UCdevCopperKettle00000007", "Copper Kettle Crafts", "@copperkettlecrafts"},
    {"UCdevVelvetStatic00000008", "Velvet Static Music", "@velvetstatic"},
};

// Packs the first four digest bytes big-endian into one word; the quint8 casts keep bytes of 0x80
// and above from sign-extending into the upper bits.
quint32 seedOf(const QString &id)
{
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256);
    return quint32(quint8(digest[0])) << 24 | quint32(quint8(digest[1])) << 16 | quint32(quint8(digest[2])) << 8
           | quint32(quint8(digest[3]));
}
}  // namespace

QString isoUtc(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate); }

QList<SampleChannel> sampleCatalogue(qint64 nowMs)
{
    QList<SampleChannel> channels;
    int index = 0;
    for (const Seed &seed : kSeeds) {
        SampleChannel c;
        c.channelId = QString::fromLatin1(seed.id);
        c.name = QString::fromUtf8(seed.name);
        c.handle = QString::fromLatin1(seed.handle);
        c.thumbnailUrl = u"https://images.devstack.invalid/avatars/"_s + c.channelId + u".png"_s;
        // Only the first seed is live and the second upcoming; every other channel keeps the
        // struct's default status.
        if (index == 0) {
            c.liveStatus = u"live"_s;
            c.liveVideoId = u"devLive0001"_s;
            c.liveTitle = u"Night shift: calm songs until sunrise"_s;
        } else if (index == 1) {
            c.liveStatus = u"upcoming"_s;
            c.liveVideoId = u"devSched002"_s;
            c.liveTitle = u"Soldering the tiny clock, part 3"_s;
            c.scheduledStartTime = isoUtc(nowMs + 2 * kHour);
        }
        for (int v = 0; v < 3; ++v) {
            QJsonObject video;
            // The index is zero-padded to two digits: index 3, video 2 gives "devVid032".
            video.insert(u"videoId"_s, u"devVid%1%2"_s.arg(index, 2, 10, QLatin1Char('0')).arg(v));
            video.insert(u"title"_s, u"%1: episode %2"_s.arg(c.name).arg(40 - v));
            // Hours back are (v*2 + index%3 + 1)*10; index 4, video 1 gives (2 + 1 + 1)*10 = 40
            // hours, so later videos in the list are older.
            video.insert(u"publishedAt"_s, isoUtc(nowMs - (v * 2 + index % 3 + 1) * 10 * kHour));
            video.insert(u"liveState"_s, v == 1 ? u"ended"_s : u"none"_s);
            c.recentVideos.append(video);
        }
        channels.append(c);
        ++index;
    }
    return channels;
}

QJsonObject samplePattern(const SampleChannel &channel, qint64 nowMs)
{
    // A fixed seed makes every draw repeatable, so the order of the bounded() calls below is part
    // of the output: adding, removing or moving one changes every later value.
    QRandomGenerator rng(seedOf(channel.channelId));
    // A main weekly slot and a weaker second one per channel.
    const int mainHour = int(rng.bounded(24));
    // The second slot falls 6 to 11 hours after the main one, wrapping past midnight: main 20 with
    // a draw of 3 gives (20 + 9) % 24 = 5.
    const int secondHour = (mainHour + 6 + int(rng.bounded(6))) % 24;
    QJsonArray live, scheduled, uploads, cadence, proposal, conflicts;
    qint64 liveTotal = 0, scheduledTotal = 0, uploadTotal = 0;
    for (int slot = 0; slot < 168; ++slot) {
        const int hour = slot % 24;
        int l = 0;
        if (hour == mainHour)
            l = 4 + int(rng.bounded(5));
        else if (hour == secondHour)
            l = 1 + int(rng.bounded(3));
        else if (rng.bounded(20) == 0)
            l = 1;
        // Scheduled counts stay between 0 and the slot's live count; about one slot in twelve gets
        // an upload.
        const int s = l > 0 ? int(rng.bounded(l + 1)) : 0;
        const int u = rng.bounded(12) == 0 ? 1 : 0;
        live.append(l);
        scheduled.append(s);
        uploads.append(u);
        liveTotal += l;
        scheduledTotal += s;
        uploadTotal += u;
        // Circular distance in hours to the main slot: hour 23 against main 1 gives min(22, 2) =
        // 2.
        const int near = std::min({std::abs(hour - mainHour), 24 - std::abs(hour - mainHour)});
        // The main hour is tight, up to two hours away default, then hours 2 to 6 asleep and the
        // rest relaxed; the proposal copies the cadence, and only hours exactly three away are
        // flagged.
        const QString cls = near == 0                  ? u"tight"_s
                            : near <= 2                ? u"default"_s
                            : (hour >= 2 && hour <= 6) ? u"asleep"_s
                                                       : u"relaxed"_s;
        cadence.append(cls);
        proposal.append(cls);
        conflicts.append(near == 3 ? u"underPoll"_s : u"ok"_s);
    }
    QJsonArray events;
    for (int i = 0; i < 30; ++i) {
        // Event i lies i half-days before nowMs, less up to an hour: i = 4 is two days and up to
        // one hour back.
        const qint64 at = nowMs - qint64(i) * kDay / 2 - qint64(rng.bounded(3600)) * 1000;
        const int pick = int(rng.bounded(3));
        QJsonObject e;
        e.insert(u"kind"_s, pick == 0 ? u"live"_s : pick == 1 ? u"scheduled"_s : u"upload"_s);
        e.insert(u"videoId"_s, u"devPat%1"_s.arg(i, 3, 10, QLatin1Char('0')));
        e.insert(u"title"_s, u"%1 stream %2"_s.arg(channel.name).arg(100 - i));
        e.insert(u"at"_s, at);
        if (pick == 0) {
            // Drift runs from -120 s to +479 s; the scheduled start is at - drift, so a positive
            // drift means the stream began after its scheduled time.
            const qint64 drift = qint64(rng.bounded(600)) * 1000 - 120000;
            e.insert(u"scheduledStartTime"_s, isoUtc(at - drift));
            e.insert(u"actualStartTime"_s, isoUtc(at));
            e.insert(u"driftMs"_s, drift);
        } else if (pick == 1) {
            e.insert(u"scheduledStartTime"_s, isoUtc(at + kDay));
        }
        events.append(e);
    }
    QJsonObject pattern;
    pattern.insert(u"channelId"_s, channel.channelId);
    pattern.insert(u"title"_s, channel.name);
    pattern.insert(u"liveHistogram"_s, live);
    pattern.insert(u"uploadHistogram"_s, uploads);
    pattern.insert(u"scheduledHistogram"_s, scheduled);
    pattern.insert(u"liveObservations"_s, liveTotal);
    pattern.insert(u"uploadObservations"_s, uploadTotal);
    pattern.insert(u"scheduledObservations"_s, scheduledTotal);
    QJsonObject drift;
    drift.insert(u"medianDriftMs"_s, qint64(rng.bounded(300)) * 1000);
    drift.insert(u"sampleCount"_s, qint64(scheduledTotal));
    pattern.insert(u"driftSummary"_s, drift);
    pattern.insert(u"slotCadence"_s, cadence);
    pattern.insert(u"pollingProposal"_s, proposal);
    pattern.insert(u"proposalConflicts"_s, conflicts);
    pattern.insert(u"liveStatus"_s, channel.liveStatus);
    // A channel with no scheduled start gets JSON null here rather than an empty string.
    pattern.insert(u"scheduledStartTime"_s,
                   channel.scheduledStartTime.isEmpty() ? QJsonValue() : QJsonValue(channel.scheduledStartTime));
    pattern.insert(u"adminOverrideMs"_s, QJsonValue());
    pattern.insert(u"effectiveBaseMs"_s, 300000);
    pattern.insert(u"lastEdgeAt"_s, nowMs - qint64(rng.bounded(72)) * kHour);
    pattern.insert(u"allowQuietHours"_s, rng.bounded(2) == 1);
    pattern.insert(u"events"_s, events);
    return pattern;
}
