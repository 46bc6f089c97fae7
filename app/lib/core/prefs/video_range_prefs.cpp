#include "core/prefs/video_range_prefs.h"

#include "settings/settings_store.h"

#include <memory>

namespace {
std::unique_ptr<VideoRangePrefs> &slot()
{
    static std::unique_ptr<VideoRangePrefs> object;
    return object;
}
}  // namespace

VideoRangePrefs &VideoRangePrefs::instance()
{
    auto &s = slot();
    if (!s)
        s.reset(new VideoRangePrefs());
    return *s;
}

VideoRangePrefs &VideoRangePrefs::resetInstance()
{
    slot().reset(new VideoRangePrefs());
    return *slot();
}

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
        return QString::number(days) + QStringLiteral(" days");
    }
}

QCoro::Task<> VideoRangePrefs::init()
{
    SettingsStore &store = SettingsStore::instance();
    store.contains(QLatin1String(kHistoryDaysKey));  // loads the file; throws when it cannot be read
    m_store = &store;
    const std::optional<qint64> stored = store.getInt(QLatin1String(kHistoryDaysKey));
    historyDays.set(stored ? normalise(*stored) : kDefaultDays);
    co_return;
}

QCoro::Task<> VideoRangePrefs::setHistoryDays(int days)
{
    const int value = normalise(days);
    historyDays.set(value);
    if (m_store)
        m_store->setInt(QLatin1String(kHistoryDaysKey), value);
    co_return;
}
