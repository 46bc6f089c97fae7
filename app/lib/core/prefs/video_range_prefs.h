#pragma once

#include "observable/observable.h"
#include "settings/stored_prefs.h"

#include <QCoroTask>
#include <QString>

// How many days of recent videos the dashboard shows: 1, 3 or 7 (any other number becomes 1).
class VideoRangePrefs : public StoredPrefs<VideoRangePrefs> {
public:
    static constexpr const char *kHistoryDaysKey = "vtrl_video_history_days";
    static constexpr int kDefaultDays = 1;

    Observable<int> historyDays{kDefaultDays};

    // Loads the stored day count (1 when absent or not one of 1, 3, 7; the stored value is left as
    // it is). Throws when the store cannot be read or the key holds a non-integer.
    QCoro::Task<> init();
    // Sets the observable to `days` (1 unless it is 1, 3 or 7), then stores that value once the
    // store is held. Throws when the write fails; the observable keeps the new value.
    QCoro::Task<> setHistoryDays(int days);

    static int normalise(qint64 days);
    // 1 "24h", 3 "3 days", 7 "this week", any other number its decimal form + " days".
    static QString labelFor(int days);

private:
    friend class StoredPrefs<VideoRangePrefs>;
    VideoRangePrefs() = default;
};
