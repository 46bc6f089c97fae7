/*
 * Polls the repository for alerts newer than a cursor and shows each one as a local notification.
 * start() restores the persisted cursor, registers the device's push token, then polls once and
 * again on a repeating timer. Each poll advances the cursor and persists it. stop() increments
 * m_session so that a start() or registration still awaiting can see it is stale, and it
 * deregisters the token. m_polling keeps polls from overlapping. m_shownAtCursor remembers alerts
 * already shown while the cursor cannot advance.
 */
#include "features/live/data/alert_sync_service.h"

#include "async/background.h"
#include "core/notifications/app_notification_service.h"
#include "core/notifications/local_notifier.h"
#include "core/notifications/notification_service.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "features/live/data/live_alert_repository.h"
#include "settings/settings_store.h"
#include "text/remote_text.h"
#include "time/iso_time.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

AlertSyncService::AlertSyncService(LiveAlertRepository &repository, AppNotificationService &notifications,
                                   const Observable<bool> &testBuildsEnabled, QObject *parent)
    : AlertSyncService(repository, notifications, testBuildsEnabled, Options(), parent)
{
}

AlertSyncService::AlertSyncService(LiveAlertRepository &repository, AppNotificationService &notifications,
                                   const Observable<bool> &testBuildsEnabled, Options options, QObject *parent)
    : QObject(parent), m_repository(repository), m_notifications(notifications), m_testBuildsEnabled(testBuildsEnabled),
      m_options(std::move(options))
{
    // With no clock given, the system clock is used so that now() always has a clock to ask.
    if (!m_options.clock)
        m_options.clock = &Clock::system();
    m_timer.setSingleShot(false);
    // Each tick starts a poll without waiting for it; a tick during a running poll returns at
    // once.
    connect(&m_timer, &QTimer::timeout, this, [this] { runDetached(pollOnce()); });
}

QDateTime AlertSyncService::now() const { return m_options.clock->nowUtc(); }

bool AlertSyncService::isTooFarAhead(std::int64_t cursor) const
{
    // A cursor exactly at now plus kCursorAheadMargin is accepted; one millisecond more is
    // rejected.
    return cursor > now().toMSecsSinceEpoch() + kCursorAheadMargin.count();
}

std::optional<qint64> AlertSyncService::storedCursor()
{
    try {
        const std::optional<qint64> stored = SettingsStore::instance().getInt(QLatin1String(kCursorKey));
        if (stored && isTooFarAhead(*stored)) {
            // Kept, it would ask for alerts after a time that has not come: none would show.
            if (!m_reportedBadCursor)
                diagnostics::log(lcSync(), u"AlertSyncService: the stored cursor is more than a day ahead of this "
                                           u"computer's clock, starting from now"_s);
            // The flag is never reset, so each problem is logged at most once per service object.
            m_reportedBadCursor = true;
            return std::nullopt;
        }
        return stored;
    } catch (const TypeError &error) {
        // Failing here would stop alerts for good: the value counts as absent, and the next
        // cursor a poll stores replaces it.
        if (!m_reportedBadCursor)
            diagnostics::logError(lcSync(), u"AlertSyncService: the stored cursor is unusable, starting from now: "_s,
                                  error);
        m_reportedBadCursor = true;
        return std::nullopt;
    }
}

QCoro::Task<> AlertSyncService::start()
{
    const std::optional<qint64> stored = storedCursor();
    // Never backwards: a cursor that could not be stored stays ahead in memory.
    m_cursor = std::max<std::int64_t>(m_cursor, stored.value_or(now().toMSecsSinceEpoch()));
    m_running = true;
    // stop() increments m_session, so a different value after the await means a stop came in
    // meanwhile.
    const int session = m_session;
    QPointer<AlertSyncService> self(this);
    co_await registerDevice();
    if (!self || self->m_session != session)
        co_return;  // stopped while registering
    // The first poll runs at once instead of after a full interval.
    runDetached(pollOnce());
    m_timer.start(m_options.pollInterval);
}

QCoro::Task<> AlertSyncService::stop()
{
    m_timer.stop();
    m_running = false;
    // These steps come before any await, so a start() or registerDevice() that resumes later sees
    // the stop.
    ++m_session;
    if (!m_tokenId)
        co_return;
    const QString id = *m_tokenId;
    // The id is cleared before awaiting, so a second stop() finds nothing and does not deregister
    // the same id again.
    m_tokenId.reset();
    co_await deregister(id);
}

QCoro::Task<> AlertSyncService::deregister(QString tokenId)
{
    try {
        // Errors are swallowed: a failed deregistration must not stop the service from stopping.
        co_await m_repository.deregisterDevice(tokenId);
    } catch (...) {
    }
}

QCoro::Task<> AlertSyncService::registerDevice()
{
    QPointer<AlertSyncService> self(this);
    std::optional<QString> token;
    try {
        // If the token fails, the registration below falls back to kDeviceToken.
        token = co_await m_notifications.deviceToken();
    } catch (...) {
    }
    // The object may have been destroyed during the await; members must not be touched after that.
    if (!self)
        co_return;
    const int session = m_session;
    QString id;
    try {
        id = co_await m_repository.registerDevice(token.value_or(QLatin1String(kDeviceToken)),
                                                  m_testBuildsEnabled.value());
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    // If a stop came in but start() has run again since (m_running true), the registration is kept
    // for the new run.
    if (m_session != session && !m_running) {
        co_await deregister(id);  // stopped meanwhile: this registration must not outlive the stop
        co_return;
    }
    const std::optional<QString> previous = m_tokenId;
    m_tokenId = id;
    // Registering again may return a new id; the replaced id is deregistered so that only one
    // stays registered.
    if (previous && *previous != id)
        co_await deregister(*previous);
}

QCoro::Task<> AlertSyncService::pollOnce()
{
    // An overlapping call ends here without emitting pollFinished.
    if (m_polling)
        co_return;
    m_polling = true;
    QPointer<AlertSyncService> self(this);
    // The start cursor is kept so that the code below can tell whether m_cursor moved during this
    // poll.
    const std::int64_t since = m_cursor;
    std::optional<AlertsPage> page;
    try {
        page = co_await m_repository.alerts(since);
    } catch (...) {
        diagnostics::debug(lcSync(), u"AlertSyncService: a poll failed: "_s + errorText(std::current_exception()));
    }
    if (!self)
        co_return;
    if (page) {
        diagnostics::debug(lcSync(),
                           u"AlertSyncService: a poll read "_s + QString::number(page->events.size()) + u" alerts"_s);
        for (const QString &why : std::as_const(page->unreadable))
            diagnostics::log(lcSync(), u"AlertSyncService: skipped an alert that could not be read, "_s + why);
        for (const AlertEvent &event : std::as_const(page->events)) {
            // An alert already shown while the cursor was held back is not shown twice.
            if (m_shownAtCursor.contains(event))
                continue;
            try {
                AlertNotification alert;
                alert.title = titleFor(event);
                alert.body = bodyFor(event, now(), m_options.clock->timeZone());
                alert.channelId = event.channelId;
                alert.videoId = event.videoId;
                alert.kind = event.kind;
                alert.isTest = event.isTest;
                // Each notification is awaited in turn, so alerts appear in page order.
                co_await m_notifications.notifier().show(alert);
            } catch (...) {
                // This alert is skipped; the next one follows.
            }
            if (!self)
                co_return;
        }
        if (page->cursor > m_cursor && isTooFarAhead(page->cursor)) {
            if (!m_reportedCursorAhead)
                diagnostics::log(lcSync(),
                                 u"AlertSyncService: the back end sent a cursor more than a day ahead of this "
                                 u"computer's clock; it is not stored, polling goes on from the stored cursor"_s);
            m_reportedCursorAhead = true;
            // Alerts are remembered only if the cursor has not moved since the poll began, because
            // the list belongs to that cursor.
            if (since == m_cursor) {
                for (const AlertEvent &event : std::as_const(page->events))
                    if (!m_shownAtCursor.contains(event))
                        m_shownAtCursor.append(event);
            }
        } else if (page->cursor > m_cursor) {
            m_cursor = page->cursor;
            // The next page starts after the new cursor, so earlier remembered alerts can no
            // longer come back.
            m_shownAtCursor.clear();
            try {
                SettingsStore::instance().setInt(QLatin1String(kCursorKey), m_cursor);
            } catch (...) {
                // The stored cursor stays behind the one in memory.
            }
        }
    }
    // This point is reached only while the object still exists, after every alert of the page has
    // been handled.
    m_polling = false;
    emit pollFinished();
}

QString AlertSyncService::titleFor(const AlertEvent &event)
{
    const QString name = remoteText(event.channelName.value_or(u"A channel you follow"_s));
    // "live" and "newVideo" have their own wording; any other kind, "upcoming" included, reads as
    // a scheduled stream.
    if (event.kind == "live"_L1)
        return name + u" is LIVE"_s;
    if (event.kind == "newVideo"_L1)
        return name + u" posted a new video"_s;
    return name + u" scheduled a live stream"_s;
}

// For example, a live event that started at 10:00, seen at 10:45 with a title, gives "Live since
// 10:00 (45m ago) · " followed by the title.
QString AlertSyncService::bodyFor(const AlertEvent &event, const QDateTime &now, const QTimeZone &zone)
{
    // The time, then the title, joined; `fallback` when there is neither.
    const auto timeAndTitle = [&event](const std::optional<QString> &time, const QString &fallback) {
        QStringList parts;
        if (time)
            parts << *time;
        if (event.title && !event.title->isEmpty())
            parts << remoteText(*event.title);
        return parts.isEmpty() ? fallback : parts.join(u" · "_s);
    };
    if (event.kind == "live"_L1)
        return timeAndTitle(liveSince(event.actualStartTime, now, zone), u"Tap to watch now"_s);
    if (event.kind == "upcoming"_L1)
        return timeAndTitle(startsIn(event.scheduledStartTime, now, zone), u"Tap for details"_s);
    // Other kinds use the title alone; a title that is present but empty stays empty here.
    return remoteText(event.title.value_or(u"Tap to watch"_s));
}

namespace {
// Absent, empty or unparseable text gives nothing. A valid time is moved into `zone`, so the clock
// time shown is local.
std::optional<QDateTime> parsedLocal(const std::optional<QString> &iso, const QTimeZone &zone)
{
    if (!iso || iso->isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> t = parseIso8601(*iso, zone);
    if (!t || !t->isValid())
        return std::nullopt;
    return t->toTimeZone(zone);
}
}  // namespace

std::optional<QString> AlertSyncService::startsIn(const std::optional<QString> &iso, const QDateTime &now,
                                                  const QTimeZone &zone)
{
    const std::optional<QDateTime> t = parsedLocal(iso, zone);
    if (!t)
        return std::nullopt;
    // Integer division truncates: 90 s ahead gives 1 ("Starts in 1m"), while 30 s ahead or any
    // time in the past gives "Starting now".
    const std::int64_t minutes = (t->toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / 60'000;
    const QString lead = minutes > 0 ? u"Starts in "_s + humanise(minutes) : u"Starting now"_s;
    return lead + u" (at "_s + hhmm(*t) + u")"_s;
}

std::optional<QString> AlertSyncService::liveSince(const std::optional<QString> &iso, const QDateTime &now,
                                                   const QTimeZone &zone)
{
    const std::optional<QDateTime> t = parsedLocal(iso, zone);
    if (!t)
        return std::nullopt;
    // As in startsIn: under a minute, or a start time in the future, gives "just now".
    const std::int64_t minutes = (now.toMSecsSinceEpoch() - t->toMSecsSinceEpoch()) / 60'000;
    const QString ago = minutes > 0 ? humanise(minutes) + u" ago"_s : u"just now"_s;
    return u"Live since "_s + hhmm(*t) + u" ("_s + ago + u")"_s;
}

// For example, 45 gives "45m", 120 gives "2h" and 135 gives "2h 15m". Callers pass only positive
// counts.
QString AlertSyncService::humanise(std::int64_t minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + u"m"_s;
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + u"h"_s;
    return QString::number(hours) + u"h "_s + QString::number(rest) + u"m"_s;
}

QString AlertSyncService::hhmm(const QDateTime &localTime)
{
    const QTime t = localTime.time();
    // Two-digit, zero-padded 24-hour time, so 9:05 becomes "09:05".
    return u"%1:%2"_s.arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}
