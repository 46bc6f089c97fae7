/*
 * Keeps the dashboard's day range as a stored preference; both loading and setting pass the value
 * through normalise, so it is always 1, 3 or 7.
 */
#include "core/prefs/video_range_prefs.h"

// Takes qint64 so a stored integer is checked before narrowing: 30 or 2^40 both give 1.
int VideoRangePrefs::normalise(qint64 days) { return (days == 1 || days == 3 || days == 7) ? int(days) : kDefaultDays; }

QString VideoRangePrefs::labelFor(int days)
{
    switch (days) {
    case 1:
        return QStringLiteral("24h");
    case 3:
        return QStringLiteral("3 days");
    case 7:
        return QStringLiteral("this week");
    default:
        // Reached only for a number outside 1, 3 and 7: 14 gives "14 days".
        return QString::number(days) + QStringLiteral(" days");
    }
}

QCoro::Task<> VideoRangePrefs::init()
{
    SettingsStore &store = holdStore(kHistoryDaysKey);
    const std::optional<qint64> stored = store.getInt(QLatin1String(kHistoryDaysKey));
    historyDays.set(stored ? normalise(*stored) : kDefaultDays);
    co_return;
}

QCoro::Task<> VideoRangePrefs::setHistoryDays(int days)
{
    setStored(historyDays, kHistoryDaysKey, normalise(days));
    co_return;
}
