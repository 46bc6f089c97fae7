#pragma once

#include "features/live/screen/dashboard_cards.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>

// The dashboard's cards by channel, kept between builds of the dashboard: a card is built again
// only when something it shows may have changed (its channel, the range of days, the zone, the
// watched state of its uploads, or a moment at which one of its time texts steps on). An
// unchanged card is the very same value again, so the list reports no change for its row.
class CardCache {
public:
    using Kind = DashboardRowKind::Kind;

    // `kind` is one of LiveCard, UpcomingCard and IdleTile.
    const DashboardRow &card(Kind kind, const DefaultChannel &channel, int days, const QSet<QString> &watched,
                             const DashboardTime &time);
    // Drops the cards that were not asked for since the last sweep.
    void sweep();

private:
    struct Entry {
        DefaultChannel channel;
        QTimeZone zone;
        QList<std::optional<qint64>> published;  // ms since the epoch of each upload; none: unreadable
        std::optional<qint64> start;             // of a scheduled stream
        int days = 0;
        QList<int> moment;
        std::optional<DashboardRow> card;
        bool used = false;
    };
    QList<int> momentOf(Kind kind, const Entry &entry, int days, const QSet<QString> &watched,
                        const DashboardTime &time) const;

    QHash<QString, Entry> m_entries;
};
