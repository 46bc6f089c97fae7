/*
 * Drives the live dashboard page. It watches the follow controller's values, the history-days
 * preference and a one-minute timer, and on each of them rebuilds the row list from the
 * controller's channels, grouped into live, scheduled and watching sections. Set-up runs either
 * from the dependencies constructor or from componentComplete when QML creates the object. Both
 * paths call use, which attaches the controller, and then initState, which schedules the first
 * load after the first frame and starts the timer. Actions from QML either run the controller's
 * load, refresh and markWatched as background tasks or push a route.
 */
#include "features/live/screen/live_dashboard_screen.h"

#include "async/background.h"
#include "clock/clock.h"
#include "core/app_dependencies.h"
#include "core/prefs/video_range_prefs.h"
#include "core/routing/app_router.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "features/follows/data/follow_controller.h"
#include "models/keyed_list_model.h"
#include "ui/ui_theme.h"
#include "url_launcher/url_launcher.h"

#include <QQuickWindow>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// Turns the empty string QML passes for "none" into std::nullopt, so openVideo("", "") gives two
// empty optionals.
std::optional<QString> orNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

LiveDashboardScreenState::LiveDashboardScreenState(QObject *parent)
    : QObject(parent), m_clock(&Clock::system()), m_items(new DashboardListModel(this)), m_pulls(new RunningTasks(this))
{
    // The set of running pull tasks drives the `refreshing` property.
    connect(m_pulls, &RunningTasks::runningChanged, this, &LiveDashboardScreenState::refreshingChanged);
}

LiveDashboardScreenState::LiveDashboardScreenState(const AppDependencies &dependencies, QObject *parent)
    : LiveDashboardScreenState(parent)
{
    // use must come first: initState returns without doing anything while m_controller is null.
    use(dependencies);
    initState();
}

void LiveDashboardScreenState::use(const AppDependencies &dependencies)
{
    // Replaces the default Clock::system() given in the delegating constructor.
    m_clock = &dependencies.clock();
    m_router = dependencies.router();
    attach(dependencies.followController());
}

LiveDashboardScreenState::~LiveDashboardScreenState()
{
    // Leaving the page stack ends the periodic refresh.
    if (m_refreshTimer)
        m_refreshTimer->stop();
    // m_rangeListener stays 0 unless attach got a controller, so only a listener that was actually
    // added is removed.
    if (m_rangeListener)
        VideoRangePrefs::instance().historyDays.removeListener(m_rangeListener);
}

void LiveDashboardScreenState::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit viewChanged();
}

void LiveDashboardScreenState::componentComplete()
{
    try {
        // AppDependencies::of throws when no dependencies are reachable. The page then shows the
        // error body, and initState is skipped, so no load runs and no timer starts.
        use(AppDependencies::of(this));
    } catch (const Exception &error) {
        diagnostics::logError(lcDashboard(), u"LiveDashboardScreen: "_s, error);
        setBody(Error, error.toString());
        return;
    }
    initState();
}

void LiveDashboardScreenState::attach(FollowController *controller)
{
    m_controller = controller;
    // Nothing is connected without a controller, and initState later returns early, so the page
    // keeps this error body.
    if (!controller) {
        setBody(Error, StateError(u"no follow controller"_s).toString());
        return;
    }
    for (auto signal : {&FollowController::loadingChanged, &FollowController::errorChanged,
                        &FollowController::channelsChanged, &FollowController::watchedChanged})
        connect(controller, signal, this, &LiveDashboardScreenState::rebuild);
    // Every stored reply, the same as the last one or not, builds the clock's texts again.
    connect(controller, &FollowController::stored, this, &LiveDashboardScreenState::rebuild);
    // The history range changes which uploads the cards list, so a change rebuilds at once.
    m_rangeListener = VideoRangePrefs::instance().historyDays.addListener([this](const int &) { rebuild(); });
    // Builds the body straight away from whatever the controller already holds.
    rebuild();
}

void LiveDashboardScreenState::initState()
{
    // Runs its set-up only once, so a repeated call neither schedules a second load nor creates a
    // second timer.
    if (m_initialised || !m_controller)
        return;
    m_initialised = true;
    // 1. The first load once the first frame has been shown.
    whenFirstFrameEnds();
    // 2. The periodic silent refresh; its first tick comes a full interval after set-up. The tick
    // also brings the clock's texts up to date when the refresh fails.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(u"_refreshTimer"_s);
    m_refreshTimer->setInterval(kRefreshIntervalMs);
    // Connected before refresh, so a tick first redraws the clock-based texts from current data.
    // The refresh's result arrives later through the controller's signals, which rebuild again.
    connect(m_refreshTimer, &QTimer::timeout, this, &LiveDashboardScreenState::rebuild);
    connect(m_refreshTimer, &QTimer::timeout, this, &LiveDashboardScreenState::refresh);
    m_refreshTimer->start();
}

void LiveDashboardScreenState::whenFirstFrameEnds()
{
    if (m_loadScheduled)
        return;
    // With no view there is no frame to wait for, so the load goes to the next turn of the event
    // loop instead.
    if (!m_view) {
        m_loadScheduled = true;
        QTimer::singleShot(0, this, &LiveDashboardScreenState::afterFirstFrame);
        return;
    }
    QQuickWindow *window = m_view->window();
    if (!window) {
        // The item is not in a window yet. This method runs again once it is, and only once,
        // because the connection is single-shot.
        connect(m_view, &QQuickItem::windowChanged, this, &LiveDashboardScreenState::whenFirstFrameEnds,
                Qt::SingleShotConnection);
        return;
    }
    m_loadScheduled = true;
    // Queued, so afterFirstFrame runs in this object's thread rather than wherever frameSwapped is
    // emitted. Single-shot, so only the first frame triggers the load.
    connect(window, &QQuickWindow::frameSwapped, this, &LiveDashboardScreenState::afterFirstFrame,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    // Asks for a frame, so frameSwapped arrives even when nothing else would redraw.
    window->update();
}

void LiveDashboardScreenState::afterFirstFrame()
{
    // m_controller is a QPointer and may have been destroyed since the load was scheduled.
    if (m_controller)
        runInBackground(m_controller->load(), u"LiveDashboardScreen: load failed: "_s, lcDashboard());
}

DashboardTime LiveDashboardScreenState::currentTime() const
{
    const QTimeZone zone = m_clock->timeZone();
    // Takes both the instant and the zone from the injected clock, so a fixed clock gives fixed
    // card texts.
    return {m_clock->nowUtc().toTimeZone(zone), zone};
}

void LiveDashboardScreenState::setBody(Body body, const QString &errorText)
{
    // errorText shares bodyChanged, so a new error text under the same Error body still notifies
    // the view.
    if (body == m_body && errorText == m_errorText)
        return;
    m_body = body;
    m_errorText = errorText;
    emit bodyChanged();
}

void LiveDashboardScreenState::rebuild()
{
    if (!m_controller)
        return;
    const QList<DefaultChannel> &channels = m_controller->channels.value();
    // Loading and error bodies apply only while there are no channels. Once channels are loaded, a
    // later refresh's loading or error state leaves the content showing.
    if (m_controller->loading.value() && channels.isEmpty()) {
        m_items->setRows({});
        m_cards.sweep();
        setBody(Loading, {});
        return;
    }
    if (m_controller->error.value() && channels.isEmpty()) {
        m_items->setRows({});
        m_cards.sweep();
        setBody(Error, *m_controller->error.value());
        return;
    }
    const DashboardTime time = currentTime();
    const DashboardSections sections = DashboardSections::of(channels, time.zone);
    // An empty enabled set gives NoneEnabled, even if channels exist but none is switched on.
    if (sections.enabled.isEmpty()) {
        m_items->setRows({});
        m_cards.sweep();
        setBody(NoneEnabled, {});
        return;
    }
    const int days = VideoRangePrefs::instance().historyDays.value();
    const QSet<QString> &watched = m_controller->watched.value();
    QList<DashboardRow> rows;
    auto header = [&rows](const QString &id, const QString &label) {
        DashboardRow row;
        row.kind = DashboardRowKind::Header;
        row.key = u"header:"_s + id;
        row.label = sectionHeaderLabel(label);
        rows.append(std::move(row));
    };
    auto gap = [&rows](const QString &id) {
        DashboardRow row;
        row.kind = DashboardRowKind::Gap;
        row.key = u"gap:"_s + id;
        rows.append(std::move(row));
    };
    // Five extra rows covers the most headers and gaps added below: header and gap for live,
    // header and gap for scheduled, and the watching header.
    rows.reserve(sections.enabled.size() + 5);
    if (!sections.live.isEmpty()) {
        header(u"live"_s, u"Live now"_s);
        for (const DefaultChannel &channel : sections.live)
            rows.append(m_cards.card(DashboardRowKind::LiveCard, channel, days, watched, time));
        gap(u"live"_s);
    }
    if (!sections.scheduled.isEmpty()) {
        header(u"scheduled"_s, u"Scheduled"_s);
        for (const DefaultChannel &channel : sections.scheduled)
            rows.append(m_cards.card(DashboardRowKind::UpcomingCard, channel, days, watched, time));
        gap(u"scheduled"_s);
    }
    // The watching header is always added, even when its section is empty, and it has no gap after
    // it.
    header(u"watching"_s, u"Watching"_s);
    for (const DefaultChannel &channel : sections.watching)
        rows.append(m_cards.card(DashboardRowKind::IdleTile, channel, days, watched, time));
    m_cards.sweep();
    m_items->setRows(std::move(rows));
    setBody(Content, {});
}

QList<DashboardAction> LiveDashboardScreenState::actions()
{
    using namespace DashboardActionKind;
    // The order of this list is the order of the buttons in the app bar.
    return {{Refresh, u"refresh"_s, u"Refresh"_s, u"refresh"_s},
            {Alerts, u"alerts"_s, u"Recent alerts"_s, u"history"_s},
            {Follows, u"follows"_s, u"Channels"_s, u"subscriptions"_s},
            {Settings, u"settings"_s, u"Settings"_s, u"settings"_s}};
}

QString LiveDashboardScreenState::noneEnabledText() const
{
    return u"Choose the YouTubers you want live alerts for, and they'll show here when they go live."_s;
}

void LiveDashboardScreenState::runAction(DashboardActionKind::Kind kind)
{
    switch (kind) {
    case DashboardActionKind::Refresh:
        refresh();
        return;
    case DashboardActionKind::Alerts:
        push(app_routes::alerts);
        return;
    case DashboardActionKind::Follows:
        openFollows();
        return;
    case DashboardActionKind::Settings:
        push(app_routes::settings);
        return;
    }
    // Reached only for a value outside the enum, such as an unlisted number passed from QML.
    diagnostics::log(lcDashboard(), u"LiveDashboardScreen: unknown action "_s + QString::number(int(kind)));
}

void LiveDashboardScreenState::refresh()
{
    if (m_controller)
        runInBackground(m_controller->refresh(), u"LiveDashboardScreen: refresh failed: "_s, lcDashboard());
}

void LiveDashboardScreenState::pullToRefresh()
{
    // Unlike refresh, this goes through m_pulls, so `refreshing` stays true until the refresh
    // completes.
    runInBackground(runPullToRefresh(), u"LiveDashboardScreen: refresh failed: "_s, lcDashboard());
}

QCoro::Task<> LiveDashboardScreenState::runPullToRefresh()
{
    if (m_controller)
        co_await m_pulls->run([this] { return m_controller->refresh(); });
}

void LiveDashboardScreenState::retry()
{
    if (m_controller)
        runInBackground(m_controller->load(), u"LiveDashboardScreen: load failed: "_s, lcDashboard());
}

void LiveDashboardScreenState::openFollows() { push(app_routes::follows); }

void LiveDashboardScreenState::push(const QString &location)
{
    // Falls back to the global appRouter when no dependencies supplied one, for example after
    // componentComplete failed before use.
    Router &router = m_router ? *m_router : appRouter();
    router.push(location);
}

void LiveDashboardScreenState::openVideo(const QString &link, const QString &videoId)
{
    runInBackground(runOpenVideo(orNone(link), orNone(videoId)), u"LiveDashboardScreen: open failed: "_s,
                    lcDashboard());
}

QCoro::Task<> LiveDashboardScreenState::runOpenVideo(std::optional<QString> link, std::optional<QString> videoId)
{
    // Also covers a direct caller passing a present but empty link: nothing is marked watched and
    // no browser opens.
    if (!link || link->isEmpty())
        co_return;
    // markWatched is not awaited, so the browser opens without waiting for it; a failure there is
    // only logged.
    if (videoId && m_controller)
        runInBackground(m_controller->markWatched(videoId), u"LiveDashboardScreen: markWatched failed: "_s,
                        lcDashboard());
    // A failure to open the browser is not shown; the launcher logs it.
    co_await UrlLauncher::open(QUrl(*link));
}

QColor LiveDashboardScreenState::toneColour(const QString &tone, UiTheme *theme) const
{
    // A null theme uses the fallback theme data, so the colour is always defined.
    return dashboard_cards::toneColour(tone, theme ? theme->data() : UiThemeData::fallback());
}
