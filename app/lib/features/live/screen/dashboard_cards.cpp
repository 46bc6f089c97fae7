/*
 * Builds the dashboard's card and tile rows, and the texts, colours and links in them, from a
 * channel and a DashboardTime. Each card starts from cardBase, which fills the shared fields and
 * the upload rows from RecentVideos::rows; each kind then adds its own subtitle and action.
 * agoStep and relativeStep turn the texts of ago and relative into integers, where equal steps
 * give equal texts, so CardCache can tell when a card needs rebuilding. Any change to those text
 * rules must be matched in the step functions and in CardCache. DashboardSections::of splits the
 * enabled channels by live status and orders the scheduled ones by start.
 */
#include "features/live/screen/dashboard_cards.h"

#include "core/prefs/video_range_prefs.h"
#include "core/watch_urls/watch_urls.h"
#include "features/live/data/alert_sync_service.h"
#include "text/remote_text.h"
#include "text/secure_image_url.h"
#include "ui/ui_theme.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;

// No value and an empty text count alike as no text.
bool hasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }

qint64 msBetween(const QDateTime &from, const QDateTime &to)
{
    return to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch();
}

QString linkText(const std::optional<QString> &link) { return link.value_or(QString()); }
}  // namespace

QList<RecentVideo> videosWithin(const DefaultChannel &channel, int days, const DashboardTime &time)
{
    // Example: now at 12:00 on the 10th with days 3 gives a cutoff of 12:00 on the 7th; an upload
    // at exactly that time is left out.
    const QDateTime cutoff = time.now.addMSecs(-qint64(days) * kDayMs);
    // An unreadable time counts as midnight of 1 January 1970 in the display zone, so such an
    // upload is kept only when the cutoff lies before that moment.
    const QDateTime unknown(QDate(1970, 1, 1), QTime(0, 0), time.zone);
    QList<RecentVideo> kept;
    for (const RecentVideo &video : channel.recentVideos) {
        if (video.publishedAtLocal(time.zone).value_or(unknown) > cutoff)
            kept.append(video);
    }
    return kept;
}

namespace dashboard_cards {

QString channelTitle(const DefaultChannel &channel)
{
    return remoteText(hasText(channel.name) ? *channel.name : channel.channelId);
}

QColor readableOn(const QColor &colour, const QColor &background)
{
    // 4.5:1 is the WCAG AA minimum for body text.
    if (contrastRatio(colour, background) >= 4.5)
        return colour;
    // A background whose luminance is above 0.18 counts as light, so the colour moves towards
    // black; otherwise it moves towards white.
    const bool darken = relativeLuminance(background) > 0.18;
    const QColor target = darken ? QColor(Qt::black) : QColor(Qt::white);
    QColor mixed = colour;
    // The colour moves in 5% steps towards the target and stops at the first mix that reaches
    // 4.5:1; step 20 is the target itself. fromRgbF gives an opaque colour, so any alpha of the
    // input is lost once mixing starts.
    for (int step = 1; step <= 20 && contrastRatio(mixed, background) < 4.5; ++step) {
        const qreal t = step / 20.0;
        mixed = QColor::fromRgbF(colour.redF() + (target.redF() - colour.redF()) * t,
                                 colour.greenF() + (target.greenF() - colour.greenF()) * t,
                                 colour.blueF() + (target.blueF() - colour.blueF()) * t);
    }
    return mixed;
}

QColor toneColour(const QString &tone, const UiThemeData &scheme)
{
    // Any tone other than the three named ones, "primary" included, takes the scheme's primary
    // colour.
    QColor colour = scheme.primary;
    if (tone == "live"_L1)
        colour = QColor::fromRgba(kLiveColour);
    else if (tone == "ended"_L1)
        colour = QColor::fromRgba(kEndedColour);
    else if (tone == "muted"_L1)
        colour = scheme.onSurfaceVariant;
    return readableOn(colour, scheme.pageBackground);
}

}  // namespace dashboard_cards

QString RecentVideos::ago(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time)
        return {};
    // The division truncates towards zero, so a time in the future gives zero or negative minutes
    // and reads "just now". Example: 59 min 59 s reads "59m ago", 1439 min "23h ago", 2880 min "2d
    // ago".
    const qint64 minutes = msBetween(*time, now) / kMinuteMs;
    if (minutes < 1)
        return u"just now"_s;
    if (minutes < 60)
        return QString::number(minutes) + u"m ago"_s;
    if (minutes >= 1440)
        return QString::number(minutes / 1440) + u"d ago"_s;
    return QString::number(minutes / 60) + u"h ago"_s;
}

int RecentVideos::agoStep(qint64 elapsedMs)
{
    // Offsets keep the ranges apart: 0 to 59 for minutes, 10 000 plus hours below a day, 100 000
    // plus days from a day, capped at int's maximum. Example: 3 h 20 min and 3 h 59 min both give
    // 10 003, just as both read "3h ago".
    const qint64 minutes = elapsedMs / kMinuteMs;
    if (minutes < 1)
        return 0;
    if (minutes < 60)
        return int(minutes);
    if (minutes >= 1440)
        return int(std::min<qint64>(100'000 + minutes / 1440, std::numeric_limits<int>::max()));
    return 10'000 + int(minutes / 60);
}

QColor RecentVideos::colourFor(const RecentVideo &upload, const UiThemeData &scheme)
{
    switch (upload.liveState) {
    case UploadLiveState::live:
        return QColor::fromRgba(kLiveColour);
    case UploadLiveState::ended:
        return QColor::fromRgba(kEndedColour);
    case UploadLiveState::none:
        break;
    }
    return scheme.primary;
}

QString RecentVideos::iconFor(const RecentVideo &upload)
{
    return upload.liveState == UploadLiveState::none ? u"play_arrow"_s : u"sensors"_s;
}

QString RecentVideos::toneFor(const RecentVideo &upload, bool watched)
{
    if (watched)
        return u"muted"_s;
    switch (upload.liveState) {
    case UploadLiveState::live:
        return u"live"_s;
    case UploadLiveState::ended:
        return u"ended"_s;
    case UploadLiveState::none:
        break;
    }
    return u"primary"_s;
}

QList<UploadRow> RecentVideos::rows(const DefaultChannel &channel, int days, const QSet<QString> &watched,
                                    const DashboardTime &time)
{
    // Each upload's time is read once, for the range and for its age.
    const QDateTime cutoff = time.now.addMSecs(-qint64(days) * kDayMs);
    const QDateTime unknown(QDate(1970, 1, 1), QTime(0, 0), time.zone);
    QList<UploadRow> rows;
    int index = 0;
    for (const RecentVideo &upload : channel.recentVideos) {
        const std::optional<QDateTime> published = upload.publishedAtLocal(time.zone);
        // This is the same rule as videosWithin, so the rows match its list and IdleTile's count.
        if (published.value_or(unknown) <= cutoff)
            continue;
        const bool isWatched = watched.contains(upload.videoId);
        const bool live = upload.liveState == UploadLiveState::live;
        UploadRow row;
        // The position among the kept rows prefixes the key, so a video id listed twice still gets
        // distinct keys.
        row.key = QString::number(index++) + u':' + upload.videoId;
        row.videoId = upload.videoId;
        row.title = hasText(upload.title) ? remoteText(*upload.title) : u"New video"_s;
        row.icon = iconFor(upload);
        row.tone = toneFor(upload, isWatched);
        // Only an unwatched live upload is bold; watched takes precedence over live for the tone
        // and the trailing text.
        row.bold = live && !isWatched;
        row.watched = isWatched;
        if (isWatched) {
            row.trailing = u"watched"_s;
            row.trailingText = u"Watched"_s;
        } else if (live) {
            row.trailing = u"live"_s;
            row.trailingText = u"LIVE now"_s;
        } else {
            row.trailing = u"age"_s;
            row.trailingText = ago(published, time.now);
        }
        // When there is no watch address the link is empty.
        row.link = linkText(watchUrlFor(upload.videoId, live));
        rows.append(row);
    }
    return rows;
}

namespace {
DashboardRow cardBase(DashboardRowKind::Kind kind, const QString &keyPrefix, const DefaultChannel &channel, int days,
                      const QSet<QString> &watched, const DashboardTime &time)
{
    DashboardRow card;
    card.kind = kind;
    // The per-kind prefix keeps a channel's keys distinct when it moves between sections.
    card.key = keyPrefix + u':' + channel.channelId;
    card.channelId = channel.channelId;
    card.title = dashboard_cards::channelTitle(channel);
    card.avatarUrl = secureImageUrl(channel.thumbnailUrl);
    card.videos = RecentVideos::rows(channel, days, watched, time);
    return card;
}

// The action of a card's button: its link ("" for none) and the video it concerns.
void setAction(DashboardRow &card, const QString &label, const std::optional<QString> &link,
               const DefaultChannel &channel)
{
    card.actionLabel = label;
    card.actionLink = linkText(link);
    // The id is set only when there is a link, and it is always the channel's live video id, so a
    // card without a link carries no video id.
    card.actionVideoId = link ? channel.liveVideoId.value_or(QString()) : QString();
}
}  // namespace

QString LiveCard::subtitle(const DefaultChannel &channel)
{
    return hasText(channel.liveTitle) ? remoteText(*channel.liveTitle) : u"Live now"_s;
}

std::optional<QString> LiveCard::watchLink(const DefaultChannel &channel)
{
    return watchUrlFor(channel.liveVideoId, true);
}

DashboardRow LiveCard::build(const DefaultChannel &channel, int days, const QSet<QString> &watched,
                             const DashboardTime &time)
{
    DashboardRow card = cardBase(DashboardRowKind::LiveCard, u"live"_s, channel, days, watched, time);
    card.live = true;
    card.subtitle = subtitle(channel);
    setAction(card, u"Watch"_s, watchLink(channel), channel);
    return card;
}

QString UpcomingCard::relative(const QDateTime &start, const QDateTime &now)
{
    // d is the start minus now; a negative gap means the start has passed.
    const qint64 d = msBetween(now, start);
    if (d < 0)
        return u"now"_s;
    const qint64 m = d / kMinuteMs;
    if (m < 60)
        return u"in "_s + QString::number(m) + u'm';
    if (m >= 1440) {
        // The day and month come from the start's own date and are not zero-padded, e.g. "on 3/7
        // at 18:30".
        return u"on "_s + QString::number(start.date().day()) + u'/' + QString::number(start.date().month()) + u" at "_s
               + AlertSyncService::hhmm(start);
    }
    // Example: 150 minutes ahead gives "in 2h 30m"; exactly 120 minutes gives "in 2h".
    const qint64 h = m / 60, r = m % 60;
    return r == 0 ? u"in "_s + QString::number(h) + u'h'
                  : u"in "_s + QString::number(h) + u"h "_s + QString::number(r) + u'm';
}

int UpcomingCard::relativeStep(qint64 untilMs)
{
    if (untilMs < 0)
        return -1;
    // From 1440 minutes the text is the start's own date and time.
    return int(std::min<qint64>(untilMs / kMinuteMs, 1440));
}

QString UpcomingCard::subtitle(const DefaultChannel &channel, const DashboardTime &time)
{
    const std::optional<QDateTime> start = channel.scheduledStart(time.zone);
    QString text = start ? u"Starts "_s + relative(*start, time.now) : u"Scheduled"_s;
    // The clock time is added only under 24 whole hours, which for a future start is the same cut
    // as relative's 1440 minutes, so it appears exactly when relative shows a gap rather than a
    // date; a start already past gets it too.
    if (start && msBetween(time.now, *start) / kHourMs < 24)
        text += u" (at "_s + AlertSyncService::hhmm(*start) + u')';
    text += u'\n' + remoteText(channel.liveTitle.value_or(QString()));
    // With no title, trimmed removes the trailing newline; it also strips whitespace at the
    // title's ends.
    return text.trimmed();
}

std::optional<QString> UpcomingCard::detailsLink(const DefaultChannel &channel)
{
    // An empty video id is no video.
    if (!hasText(channel.liveVideoId))
        return std::nullopt;
    return channel.watchUrl();
}

DashboardRow UpcomingCard::build(const DefaultChannel &channel, int days, const QSet<QString> &watched,
                                 const DashboardTime &time)
{
    DashboardRow card = cardBase(DashboardRowKind::UpcomingCard, u"upcoming"_s, channel, days, watched, time);
    card.subtitle = subtitle(channel, time);
    setAction(card, u"Details"_s, detailsLink(channel), channel);
    return card;
}

namespace {
QString idleSubtitle(qsizetype uploadsInRange, int days)
{
    if (uploadsInRange == 0)
        return u"Not live"_s;
    // Example: 3 uploads in range give "Not live · 3 new in " followed by the range label for
    // `days`.
    return u"Not live \u00B7 "_s + QString::number(uploadsInRange) + u" new in "_s + VideoRangePrefs::labelFor(days);
}
}  // namespace

QString IdleTile::subtitle(const DefaultChannel &channel, int days, const DashboardTime &time)
{
    // videosWithin applies the same cutoff as rows, so this count matches the one build takes from
    // its rows.
    return idleSubtitle(videosWithin(channel, days, time).size(), days);
}

DashboardRow IdleTile::build(const DefaultChannel &channel, int days, const QSet<QString> &watched,
                             const DashboardTime &time)
{
    DashboardRow tile = cardBase(DashboardRowKind::IdleTile, u"idle"_s, channel, days, watched, time);
    // One row per upload in range: their count is the subtitle's.
    tile.subtitle = idleSubtitle(tile.videos.size(), days);
    return tile;
}

QString sectionHeaderLabel(const QString &label) { return label.toUpper(); }

DashboardSections DashboardSections::of(const QList<DefaultChannel> &channels, const QTimeZone &zone)
{
    DashboardSections s;
    for (const DefaultChannel &channel : channels) {
        // Disabled channels appear in no section.
        if (!channel.enabled)
            continue;
        s.enabled.append(channel);
        switch (channel.liveStatus) {
        case LiveStatus::live:
            s.live.append(channel);
            break;
        case LiveStatus::upcoming:
            s.scheduled.append(channel);
            break;
        case LiveStatus::none:
            s.watching.append(channel);
            break;
        }
    }
    // A missing or unreadable start sorts as 1 January 9999, 00:00 local time; equal starts keep
    // their list order.
    const QDateTime last(QDate(9999, 1, 1), QTime(0, 0), zone);
    // Each start is parsed once into a key, not on every comparison.
    QList<std::pair<qint64, DefaultChannel>> keyed;
    keyed.reserve(s.scheduled.size());
    for (const DefaultChannel &channel : std::as_const(s.scheduled))
        keyed.append({channel.scheduledStart(zone).value_or(last).toMSecsSinceEpoch(), channel});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    s.scheduled.clear();
    for (const auto &[key, channel] : std::as_const(keyed))
        s.scheduled.append(channel);
    return s;
}
