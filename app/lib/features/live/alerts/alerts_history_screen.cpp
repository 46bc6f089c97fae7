/*
 * Loads recent alerts through the Sources function objects, drops test alerts unless test builds
 * are on, and groups the rest by calendar day, with one card per alert. Each refresh clears the
 * screen, sets Loading and bumps a generation number. Only the load holding the latest generation
 * may apply its result or failure. Card indexes point into m_events, which open uses to mark a
 * video watched and launch its watch link. Sources come from the constructor, else from
 * AppDependencies' own sources, else from its repository and follow controller.
 */
#include "features/live/alerts/alerts_history_screen.h"

#include "async/background.h"
#include "core/app_dependencies.h"
#include "core/notifications/notification_image.h"
#include "core/watch_urls/watch_urls.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "features/follows/data/follow_controller.h"
#include "features/live/data/live_alert_repository.h"
#include "text/remote_text.h"
#include "text/secure_image_url.h"
#include "time/iso_time.h"
#include "update_service.h"
#include "url_launcher/url_launcher.h"

#include <algorithm>
#include <array>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
QCoro::Task<QList<AlertEvent>> failedLoad(QString message)
{
    // The co_return makes this a coroutine, so the throw is stored in the task. It is raised where
    // the task is awaited, inside runLoad's catch, rather than at the call.
    throw StateError(message);
    co_return {};
}

// Sources whose load fails with `message` (no way to the back end from here).
AlertsHistoryScreenState::Sources unavailable(const QString &message)
{
    AlertsHistoryScreenState::Sources sources;
    // Only recentAlerts is set. openEvent skips the empty markWatched and openUrl, and clock()
    // falls back to the system clock when none is given.
    sources.recentAlerts = [message] { return failedLoad(message); };
    return sources;
}

// now - then, clamped to the 64-bit range.
std::int64_t elapsedMs(std::int64_t now, std::int64_t then)
{
    std::int64_t diff = 0;
    // On overflow, the sign of then picks the end of the range. then = INT64_MIN with now = 0
    // gives the maximum. A large positive then with a very negative now gives the minimum.
    if (__builtin_sub_overflow(now, then, &diff))
        return then < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return diff;
}
}  // namespace

AlertsHistoryScreenState::AlertsHistoryScreenState(QObject *parent) : QObject(parent)
{
    connect(m_pulls, &RunningTasks::runningChanged, this, &AlertsHistoryScreenState::refreshingChanged);
}

AlertsHistoryScreenState::AlertsHistoryScreenState(Sources sources, QObject *parent) : AlertsHistoryScreenState(parent)
{
    // m_hasSources stops componentComplete from replacing these sources, though it still starts
    // the first load.
    m_sources = std::move(sources);
    m_hasSources = true;
}

AlertsHistoryScreenState::Sources AlertsHistoryScreenState::sourcesFrom(const AppDependencies &deps)
{
    LiveAlertRepository *repository = deps.repository();
    FollowController *follows = deps.followController();
    if (!repository || !follows)
        return unavailable(u"AlertsHistoryScreen: no repository or follow controller"_s);
    Sources sources;
    sources.recentAlerts = [repository] { return repository->recentAlerts(); };
    sources.testBuildsEnabled = [] { return UpdateService::instance().testBuildsEnabled.value(); };
    // Fire and forget: opening the card does not wait for the watched mark.
    sources.markWatched = [follows](const QString &videoId) { runDetached(follows->markWatched(videoId)); };
    // A failure to open the browser is not shown; the launcher logs it.
    sources.openUrl = [](const QUrl &url) {
        // link is a by-value parameter, so the coroutine frame keeps its own copy after the lambda
        // returns.
        runDetached([](QUrl link) -> QCoro::Task<> { co_await UrlLauncher::open(link); }(url));
    };
    sources.clock = &deps.clock();
    return sources;
}

QString AlertsHistoryScreenState::emptyText() const
{
    return u"When a channel you've switched on goes live, schedules a stream or posts a new video, the alert will "
           u"appear here \u2014 even if you miss the notification."_s;
}

void AlertsHistoryScreenState::componentComplete()
{
    if (!m_hasSources) {
        try {
            const AppDependencies &deps = AppDependencies::of(this);
            const AlertsHistorySources *given = deps.alertsHistorySources();
            // Sources supplied by AppDependencies take precedence over ones built from its
            // repository and controller.
            m_sources = given ? *given : sourcesFrom(deps);
        } catch (...) {
            const QString text = errorText(std::current_exception());
            diagnostics::log(lcAlerts(), u"AlertsHistoryScreen: "_s + text);
            // Any exception leaves sources whose load fails with this text, so the screen ends as
            // Failed instead of staying in Loading.
            m_sources = unavailable(text);
        }
        m_hasSources = true;
    }
    initState();
}

void AlertsHistoryScreenState::initState()
{
    // Only the first call starts a load; after that, loads come from refresh and pullRefresh.
    if (m_started)
        return;
    m_started = true;
    runDetached(runRefresh());
}

const Clock &AlertsHistoryScreenState::clock() const { return m_sources.clock ? *m_sources.clock : Clock::system(); }

QDateTime AlertsHistoryScreenState::now() const { return clock().nowUtc(); }

QCoro::Task<QList<AlertEvent>> AlertsHistoryScreenState::runLoad()
{
    // Copied: the screen may be gone when the reply arrives.
    const auto recentAlerts = m_sources.recentAlerts;
    const auto testBuildsEnabled = m_sources.testBuildsEnabled;
    if (!recentAlerts)
        throw StateError(u"AlertsHistoryScreen: no repository"_s);
    QList<AlertEvent> events = co_await recentAlerts();
    // The flag is read once per load, after the reply.
    if (testBuildsEnabled && testBuildsEnabled())
        co_return events;
    QList<AlertEvent> shown;
    shown.reserve(events.size());
    // Keeps the reply's order, so groups and cards appear in that order.
    for (const AlertEvent &event : events) {
        if (!event.isTest)
            shown.append(event);
    }
    co_return shown;
}

QCoro::Task<> AlertsHistoryScreenState::runRefresh()
{
    QCoro::Task<QList<AlertEvent>> load = runLoad();
    // For example, refresh A takes generation 1 and refresh B takes 2. When A's reply arrives,
    // apply(1) sees 2 and returns, and the screen stays in B's Loading state until B answers.
    const int generation = ++m_generation;
    m_status = Loading;
    m_events.clear();
    m_groups->setRows({});
    emit changed();
    co_await runLoad(QPointer<AlertsHistoryScreenState>(this), generation, std::move(load));
}

QCoro::Task<> AlertsHistoryScreenState::runLoad(QPointer<AlertsHistoryScreenState> self, int generation,
                                                QCoro::Task<QList<AlertEvent>> load)
{
    try {
        const QList<AlertEvent> events = co_await std::move(load);
        // self is null once the screen is destroyed, so a late reply is dropped; a failure is
        // still logged.
        if (self)
            self->apply(generation, events);
    } catch (...) {
        diagnostics::logError(lcAlerts(), u"AlertsHistoryScreen: loading recent alerts failed: "_s,
                              std::current_exception());
        if (self)
            self->fail(generation);
    }
}

void AlertsHistoryScreenState::apply(int generation, const QList<AlertEvent> &events)
{
    if (generation != m_generation)
        return;
    m_events = events;
    // An empty reply gives status Empty with no groups; any other reply gives Loaded.
    m_groups->setRows(events.isEmpty() ? QList<AlertGroupRow>() : buildList(events));
    m_status = events.isEmpty() ? Empty : Loaded;
    emit changed();
}

void AlertsHistoryScreenState::fail(int generation)
{
    if (generation != m_generation)
        return;
    m_events.clear();
    m_groups->setRows({});
    m_status = Failed;
    emit changed();
}

void AlertsHistoryScreenState::refresh() { runDetached(runRefresh()); }

void AlertsHistoryScreenState::pullRefresh()
{
    // refresh has no such guard, so it can run during a pull; the generation check keeps only the
    // newest result.
    if (m_pulls->running())
        return;  // the pull under way goes on; no second one
    runDetached(m_pulls->run([this] { return runRefresh(); }));
}

QList<AlertGroupRow> AlertsHistoryScreenState::buildList(const QList<AlertEvent> &events) const
{
    QList<AlertGroupRow> groups;
    for (int i = 0; i < events.size(); ++i) {
        const QString label = dayLabel(events.at(i).createdAt);
        // Groups are found by label rather than by adjacency. So [today, yesterday, today] gives
        // Today with cards 0 and 2, then Yesterday with card 1, and groups keep the order of their
        // first appearance.
        auto group =
            std::find_if(groups.begin(), groups.end(), [&label](const AlertGroupRow &g) { return g.label == label; });
        if (group == groups.end()) {
            groups.append(AlertGroupRow{label, label.toUpper(), {}});
            group = groups.end() - 1;
        }
        group->cards.append(cardFor(events.at(i), i));
    }
    return groups;
}

QString AlertsHistoryScreenState::dayLabel(std::int64_t createdAt) const
{
    static const std::array<QString, 7> weekdays = {u"Monday"_s, u"Tuesday"_s,  u"Wednesday"_s, u"Thursday"_s,
                                                    u"Friday"_s, u"Saturday"_s, u"Sunday"_s};
    // Both dates are taken in the clock's time zone and compared as calendar days. An alert at
    // 23:50 seen at 00:10 is "Yesterday" though only 20 minutes old.
    const QDate date = QDateTime::fromMSecsSinceEpoch(createdAt, clock().timeZone()).date();
    const QDate today = now().toTimeZone(clock().timeZone()).date();
    if (!date.isValid() || !today.isValid())
        return QString::number(createdAt);  // outside the calendar's range: the raw time
    const qint64 days = date.daysTo(today);
    if (days == 0)
        return u"Today"_s;
    if (days == 1)
        return u"Yesterday"_s;
    if (days < 7)
        return weekdays.at(date.dayOfWeek() - 1);
    // Seven or more days back gives day/month/year without zero padding.
    return u"%1/%2/%3"_s.arg(date.day()).arg(date.month()).arg(date.year());
}

QString AlertsHistoryScreenState::firedAgo(std::int64_t createdAt) const
{
    // The minutes are rounded down, and a createdAt in the future gives a negative count and so
    // "just now". For example, 95 minutes gives "1h 35m", 120 gives "2h" and 3000 gives "2d".
    const std::int64_t minutes = elapsedMs(now().toMSecsSinceEpoch(), createdAt) / 60'000;
    if (minutes < 1)
        return u"Alerted just now"_s;
    if (minutes < 60)
        return u"Alerted %1m ago"_s.arg(minutes);
    if (minutes >= 1440)
        return u"Alerted %1d ago"_s.arg(minutes / 1440);
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (rest == 0)
        return u"Alerted %1h ago"_s.arg(hours);
    return u"Alerted %1h %2m ago"_s.arg(hours).arg(rest);
}

std::optional<QString> AlertsHistoryScreenState::hhmm(const std::optional<QString> &iso) const
{
    if (!iso || iso->isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> parsed = parseIso8601(*iso, clock().timeZone());
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    const QTime t = parsed->toTimeZone(clock().timeZone()).time();
    // Two-digit fields, so 9:05 shows as "09:05".
    return u"%1:%2"_s.arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString AlertsHistoryScreenState::line(const AlertEvent &event) const
{
    // A missing or unparseable time keeps the line without a clock time, and an unknown kind gives
    // "Alert".
    if (event.kind == QLatin1String("live")) {
        const std::optional<QString> at = hhmm(event.actualStartTime);
        return at ? u"Went live at "_s + *at : u"Went live"_s;
    }
    if (event.kind == QLatin1String("upcoming")) {
        const std::optional<QString> at = hhmm(event.scheduledStartTime);
        return at ? u"Live scheduled for "_s + *at : u"Scheduled a live stream"_s;
    }
    if (event.kind == QLatin1String("newVideo"))
        return u"Posted a new video"_s;
    return u"Alert"_s;
}

AlertCardRow AlertsHistoryScreenState::cardFor(const AlertEvent &event, int index) const
{
    const bool live = event.kind == QLatin1String("live");
    QString badgeIcon = u"notifications"_s;
    QString badgeRole = u"primary"_s;
    if (live) {
        badgeIcon = u"sensors"_s;
        badgeRole = u"live"_s;
    } else if (event.kind == QLatin1String("upcoming")) {
        // upcoming keeps the primary role, and an unknown kind keeps both defaults.
        badgeIcon = u"schedule"_s;
    } else if (event.kind == QLatin1String("newVideo")) {
        badgeIcon = u"ondemand_video"_s;
        badgeRole = u"tertiary"_s;
    }
    // An empty video id counts as no video: no thumbnail and no button that could do nothing.
    const bool hasVideo = event.videoId && !event.videoId->isEmpty();
    const QString title = remoteText(event.title.value_or(QString()));
    AlertCardRow card;
    card.index = index;
    // Falls back to the channel id when the event has no name.
    card.channelTitle = remoteText(event.channelName.value_or(event.channelId));
    card.line = line(event);
    card.lineIsLive = live;
    card.title = title;
    card.hasTitle = !title.isEmpty();
    card.age = firedAgo(event.createdAt);
    card.avatarUrl = secureImageUrl(event.channelThumbnailUrl);
    card.badgeIcon = badgeIcon;
    card.badgeRole = badgeRole;
    card.hasVideo = hasVideo;
    card.thumbUrl = hasVideo ? secureImageUrl(NotificationImage::urlFor(*event.videoId)) : QString();
    card.buttonText = live ? u"Watch"_s : u"Open"_s;
    card.buttonFilled = live;
    return card;
}

void AlertsHistoryScreenState::open(int index)
{
    // Indexes come from the cards. An index outside the current m_events, for example after a
    // refresh has cleared it, is ignored.
    if (index < 0 || index >= m_events.size())
        return;
    openEvent(m_events.at(index));
}

void AlertsHistoryScreenState::openEvent(const AlertEvent &event)
{
    const std::optional<QString> link = watchUrlFor(event.videoId, event.kind == QLatin1String("live"));
    // Without a watch link nothing happens, and the video is not marked watched either.
    if (!link)
        return;
    // The video is marked watched before the browser opens. Either source may be empty, as with
    // unavailable sources.
    if (m_sources.markWatched)
        m_sources.markWatched(*event.videoId);
    if (m_sources.openUrl)
        m_sources.openUrl(QUrl(*link));
}
