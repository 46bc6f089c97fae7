#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One channel of the stand-in catalogue (synthetic: none of these exist).
struct SampleChannel {
    QString channelId;
    QString name;
    QString handle;
    QString thumbnailUrl;
    QString liveStatus = QStringLiteral("none");  // "none", "upcoming" or "live"
    QString liveVideoId;                          // "" for none
    QString liveTitle;
    QString scheduledStartTime;  // ISO-8601 or ""
    QList<QJsonObject> recentVideos;
};

// The seeded catalogue, with times relative to `nowMs`.
QList<SampleChannel> sampleCatalogue(qint64 nowMs);

// A synthetic pattern object for a channel, the same for the same id and `nowMs`.
QJsonObject samplePattern(const SampleChannel &channel, qint64 nowMs);

// ISO-8601 UTC text ("2030-05-01T18:00:00Z") of milliseconds since the epoch.
QString isoUtc(qint64 ms);
