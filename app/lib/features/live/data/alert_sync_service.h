#pragma once

#include "clock/clock.h"
#include "features/live/data/alert_event.h"
#include "observable/observable.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class AppNotificationService;
class LiveAlertRepository;
struct AlertNotification;

// While a user is signed in: keeps this computer registered as a device, polls the back end for
// alerts newer than a stored cursor (at once on start, then every 30 s) and shows each as a toast.
// An alert of the batch that cannot be read is logged (without its content) and skipped.
//
// Polls never overlap: a tick or a start while a poll is under way starts none, so no alert is
// shown twice. A stop while a start waits for its registration keeps that start from polling
// and setting up its timer; a registration that completes after a stop (with no start since) is
// removed again. A new registration id replaces the previous one, which is then removed.
//
// A cursor more than kCursorAheadMargin ahead of this computer's clock (from a reply, or stored
// so) is taken for a fault and never used: one bad reply must not silence alerts for good.
class AlertSyncService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kCursorKey = "vtrl_alert_cursor";
    static constexpr const char *kDeviceToken = "windows-tray";
    // How far a cursor may lie ahead of this computer's clock. The back end's clock and this one
    // disagree by seconds when both keep time, by hours when one is set in the wrong time zone
    // (up to 14 h between UTC-12 and UTC+14 read as UTC): a day covers every such skew, and a
    // cursor further ahead can only be a fault.
    static constexpr std::chrono::milliseconds kCursorAheadMargin{24LL * 3600 * 1000};

    struct Options {
        std::chrono::milliseconds pollInterval{30'000};
        const Clock *clock = &Clock::system();  // the current time and the local time of the texts
    };

    // `testBuildsEnabled`: the "Receive test builds" flag, sent as the device's test marker.
    AlertSyncService(LiveAlertRepository &repository, AppNotificationService &notifications,
                     const Observable<bool> &testBuildsEnabled, QObject *parent = nullptr);
    AlertSyncService(LiveAlertRepository &repository, AppNotificationService &notifications,
                     const Observable<bool> &testBuildsEnabled, Options options, QObject *parent = nullptr);

    // Reads the cursor (now when none is stored, or when the stored value is not an integer or
    // lies more than the margin ahead, which is logged once), registers, polls once and sets up the poll timer
    // (replacing an earlier one). Throws when the store cannot be read; then nothing is registered, polled or timed.
    QCoro::Task<> start();
    // Ends polling and removes the device's registration (failures ignored).
    QCoro::Task<> stop();

    // Registers the device with the current test flag; never fails.
    QCoro::Task<> registerDevice();

    std::int64_t cursor() const { return m_cursor; }
    const std::optional<QString> &tokenId() const { return m_tokenId; }
    bool isTimerActive() const { return m_timer.isActive(); }
    bool isPolling() const { return m_polling; }

    // The texts of a toast.
    static QString titleFor(const AlertEvent &event);
    static QString hhmm(const QDateTime &localTime);

signals:
    // After a poll has ended, shown or not (for views and tests).
    void pollFinished();

private:
    friend struct AlertSyncServiceTestAccess;

    // One poll; never fails.
    QCoro::Task<> pollOnce();
    static QString bodyFor(const AlertEvent &event, const QDateTime &now, const QTimeZone &zone);
    static std::optional<QString> startsIn(const std::optional<QString> &iso, const QDateTime &now,
                                           const QTimeZone &zone);
    static std::optional<QString> liveSince(const std::optional<QString> &iso, const QDateTime &now,
                                            const QTimeZone &zone);
    static QString humanise(std::int64_t minutes);

    QDateTime now() const;
    bool isTooFarAhead(std::int64_t cursor) const;
    std::optional<qint64> storedCursor();
    QCoro::Task<> deregister(QString tokenId);

    LiveAlertRepository &m_repository;
    AppNotificationService &m_notifications;
    const Observable<bool> &m_testBuildsEnabled;
    Options m_options;
    QTimer m_timer;
    std::int64_t m_cursor = 0;
    std::optional<QString> m_tokenId;
    bool m_running = false;  // from a start until the next stop
    int m_session = 0;       // counts stops
    bool m_polling = false;
    bool m_reportedBadCursor = false;
    bool m_reportedCursorAhead = false;
    // The alerts shown since `m_cursor` by a batch whose cursor was refused: the next poll asks
    // from the same cursor and gets them again.
    QList<AlertEvent> m_shownAtCursor;
};
