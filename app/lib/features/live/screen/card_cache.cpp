/*
 * Keeps one built dashboard card per kind and channel, and decides when to rebuild it by reducing
 * everything its time texts depend on to a list of integers. card() first re-reads the upload and
 * start times when the channel or zone changed. It then compares the new list and day range with
 * the stored ones, and returns the stored card when both match. sweep() should follow each round
 * of card() calls: it drops the entries not asked for since the previous sweep and clears the used
 * flag on the rest.
 */
#include "features/live/screen/card_cache.h"

namespace {
constexpr qint64 kDayMs = 24 * 60 * 60'000;

std::optional<qint64> msOf(const std::optional<QDateTime> &time)
{
    return time ? std::optional<qint64>(time->toMSecsSinceEpoch()) : std::nullopt;
}

// The kind number and a colon come first, so one channel can hold separate entries as a live card
// and as an idle tile.
QString keyOf(CardCache::Kind kind, const QString &channelId) { return QString::number(int(kind)) + u':' + channelId; }
}  // namespace

QList<int> CardCache::momentOf(Kind kind, const Entry &entry, int days, const QSet<QString> &watched,
                               const DashboardTime &time) const
{
    // Mirrors videosWithin, RecentVideos::rows and UpcomingCard::subtitle: what each upload and
    // the scheduled start show at this moment.
    const qint64 now = time.now.toMSecsSinceEpoch();
    const qint64 cutoff = now - qint64(days) * kDayMs;
    // An unreadable time counts as midnight of 1 January 1970 in the entry's zone, the same rule
    // as videosWithin and rows, so the same uploads fall out of range.
    const qint64 unknown = QDateTime(QDate(1970, 1, 1), QTime(0, 0), entry.zone).toMSecsSinceEpoch();
    QList<int> moment;
    moment.reserve(entry.published.size() + 1);
    for (qsizetype i = 0; i < entry.published.size(); ++i) {
        const std::optional<qint64> &published = entry.published.at(i);
        // Every out-of-range upload codes -1, so an upload crossing the cutoff changes the list
        // and forces a rebuild.
        if (published.value_or(unknown) <= cutoff) {
            moment.append(-1);
            continue;
        }
        const int step = published ? RecentVideos::agoStep(now - *published) : -1;
        // Age step and watched flag share one number, 2×(step+1)+watched. Example: an upload 90
        // minutes old has step 10 001, so codes 20 004, or 20 005 once watched; an in-range upload
        // with no time has step -1 and codes 0 or 1.
        moment.append(2 * (step + 1) + (watched.contains(entry.channel.recentVideos.at(i).videoId) ? 1 : 0));
    }
    if (kind == Kind::UpcomingCard)
        moment.append(entry.start ? UpcomingCard::relativeStep(*entry.start - now) : -3);
    return moment;
}

const DashboardRow &CardCache::card(Kind kind, const DefaultChannel &channel, int days, const QSet<QString> &watched,
                                    const DashboardTime &time)
{
    Entry &entry = m_entries[keyOf(kind, channel.channelId)];
    entry.used = true;
    // A change of channel data or zone makes the parsed times and the card stale; re-parsing
    // happens only then, not on every call.
    if (!entry.card || entry.zone != time.zone || !(entry.channel == channel)) {
        entry.channel = channel;
        entry.zone = time.zone;
        entry.published.clear();
        for (const RecentVideo &video : channel.recentVideos)
            entry.published.append(msOf(video.publishedAtLocal(time.zone)));
        entry.start = kind == Kind::UpcomingCard ? msOf(channel.scheduledStart(time.zone)) : std::nullopt;
        entry.card.reset();
    }
    QList<int> moment = momentOf(kind, entry, days, watched, time);
    // days is compared as well because it also changes the range label in the idle subtitle, which
    // the moment list does not cover.
    if (entry.card && entry.days == days && entry.moment == moment)
        return *entry.card;
    switch (kind) {
    case Kind::LiveCard:
        entry.card = LiveCard::build(channel, days, watched, time);
        break;
    case Kind::UpcomingCard:
        entry.card = UpcomingCard::build(channel, days, watched, time);
        break;
    // Any kind other than the two cards builds an idle tile.
    default:
        entry.card = IdleTile::build(channel, days, watched, time);
        break;
    }
    entry.days = days;
    entry.moment = std::move(moment);
    return *entry.card;
}

void CardCache::sweep()
{
    // Unused entries are erased; the rest are reset so the next round of card() calls must mark
    // them again.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->used) {
            it = m_entries.erase(it);
        } else {
            it->used = false;
            ++it;
        }
    }
}
