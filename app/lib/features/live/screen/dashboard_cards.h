#pragma once

#include "features/live/screen/dashboard_list_model.h"
#include "features/follows/data/default_channel.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>

struct UiThemeData;

// The moment one build of the dashboard is made for: the current time and the zone that local
// times are shown in.
struct DashboardTime {
    QDateTime now;
    QTimeZone zone;
};

// Colours that encode a state: live is amber, an ended live stream pale amber.
inline constexpr QRgb kLiveColour = 0xFFFFC107;
inline constexpr QRgb kEndedColour = 0xFFFFE9A6;

// The channel's uploads published strictly after now minus `days` × 24 hours, in the back end's
// order. An upload without a readable publication time counts as published on 1 January 1970
// at 00:00 local time.
QList<RecentVideo> videosWithin(const DefaultChannel &channel, int days, const DashboardTime &time);

// Rules shared by the cards and tiles.
namespace dashboard_cards {
// The channel's name, or its channel id when it has no name (none or empty).
QString channelTitle(const DefaultChannel &channel);
// A colour made readable on `background`: kept when its contrast reaches 4.5:1, otherwise moved
// towards black (light background) or white (dark background) until it does.
QColor readableOn(const QColor &colour, const QColor &background);
// The colour of a tone of an upload row ("live", "ended", "primary", "muted") in `scheme`,
// readable on the scheme's page background.
QColor toneColour(const QString &tone, const UiThemeData &scheme);
}  // namespace dashboard_cards

// The rows of a channel's recent uploads.
class RecentVideos {
public:
    // "" for none; otherwise "just now" (under a minute, or in the future), "<m>m ago",
    // "<h>h ago", or "<d>d ago" from 1440 minutes; every count truncated.
    static QString ago(const std::optional<QDateTime> &time, const QDateTime &now);
    // The step of ago's text at `elapsedMs` after the time: equal steps give equal texts.
    static int agoStep(qint64 elapsedMs);
    // Amber for a live upload, pale amber for an ended one, the scheme's primary colour otherwise.
    static QColor colourFor(const RecentVideo &upload, const UiThemeData &scheme);
    // The broadcast icon for a live or ended upload, the play icon otherwise.
    static QString iconFor(const RecentVideo &upload);
    // The colour role of a row: "muted" when watched, else "live", "ended" or "primary".
    static QString toneFor(const RecentVideo &upload, bool watched);

    // One row per upload of videosWithin.
    static QList<UploadRow> rows(const DefaultChannel &channel, int days, const QSet<QString> &watched,
                                 const DashboardTime &time);
};

// A live channel: title in amber, the stream's title, and "Watch" on the product's watch page.
class LiveCard {
public:
    static QString subtitle(const DefaultChannel &channel);
    // The product's watch page of the live video; none without a live video id.
    static std::optional<QString> watchLink(const DefaultChannel &channel);
    static DashboardRow build(const DefaultChannel &channel, int days, const QSet<QString> &watched,
                              const DashboardTime &time);
};

// A channel with a scheduled stream: when it starts, its title, and "Details" on YouTube.
class UpcomingCard {
public:
    // "now" for a start in the past; "in <m>m" under an hour; "in <h>h" or "in <h>h <m>m" under
    // a day; from 1440 minutes "on <day>/<month> at <hh:mm>"; minutes truncated.
    static QString relative(const QDateTime &start, const QDateTime &now);
    // The step of subtitle's time text `untilMs` before the start: for one start, equal steps
    // give equal texts.
    static int relativeStep(qint64 untilMs);
    static QString subtitle(const DefaultChannel &channel, const DashboardTime &time);
    // The YouTube watch page of the scheduled video; none without a live video id.
    static std::optional<QString> detailsLink(const DefaultChannel &channel);
    static DashboardRow build(const DefaultChannel &channel, int days, const QSet<QString> &watched,
                              const DashboardTime &time);
};

// A channel that is neither live nor scheduled.
class IdleTile {
public:
    // "Not live", or "Not live · <n> new in <range label>" when it has uploads in range.
    static QString subtitle(const DefaultChannel &channel, int days, const DashboardTime &time);
    static DashboardRow build(const DefaultChannel &channel, int days, const QSet<QString> &watched,
                              const DashboardTime &time);
};

// The upper-case label of a section header ("Live now" gives "LIVE NOW").
QString sectionHeaderLabel(const QString &label);

// The enabled channels of a list, by section.
struct DashboardSections {
    QList<DefaultChannel> enabled;    // every enabled channel, in list order
    QList<DefaultChannel> live;       // list order
    QList<DefaultChannel> scheduled;  // by scheduled start, earliest first; no start last
    QList<DefaultChannel> watching;   // list order

    static DashboardSections of(const QList<DefaultChannel> &channels, const QTimeZone &zone);
};
