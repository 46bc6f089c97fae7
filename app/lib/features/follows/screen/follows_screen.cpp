/*
 * Keeps the channels screen in step with the follow controller. attach connects the controller's
 * loading and list signals to rebuild, which hands the channel list to ChannelListModel and picks
 * the Loading, Empty or List body. The alert switches and refreshes are forwarded to the
 * controller as background tasks whose failures are only logged. showPattern opens a channel's
 * pattern page through the router. QML instances find their controller and router in
 * componentComplete; C++ instances get them in the constructor.
 */
#include "features/follows/screen/follows_screen.h"

#include "features/live/screen/dashboard_cards.h"

#include "async/background.h"
#include "core/app_dependencies.h"
#include "core/routing/app_router.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "features/follows/data/follow_controller.h"
#include "text/remote_text.h"
#include "text/secure_image_url.h"

using namespace Qt::StringLiterals;

const QUrl &FollowsScreenState::patternScreenPage()
{
    static const QUrl page(u"qrc:/qt/qml/Vantorel/Follows/Pattern/ChannelPatternScreen.qml"_s);
    return page;
}

FollowsScreenState::FollowsScreenState(QObject *parent)
    : QObject(parent), m_channels(new ChannelListModel(this)), m_pulls(new RunningTasks(this))
{
    // refreshing reads m_pulls, so its change signal is relayed from there.
    connect(m_pulls, &RunningTasks::runningChanged, this, &FollowsScreenState::refreshingChanged);
}

FollowsScreenState::FollowsScreenState(const AppDependencies &dependencies, QObject *parent)
    : FollowsScreenState(parent)
{
    use(dependencies);
}

void FollowsScreenState::use(const AppDependencies &dependencies)
{
    // A null router is allowed; router() then falls back to appRouter().
    m_router = dependencies.router();
    attach(dependencies.followController());
}

void FollowsScreenState::componentComplete()
{
    try {
        // On failure nothing is attached and rebuild never runs, so the body stays at its initial
        // Empty.
        use(AppDependencies::of(this));
    } catch (const Exception &error) {
        diagnostics::logError(lcFollows(), u"FollowsScreen: "_s, error);
    }
}

void FollowsScreenState::attach(FollowController *controller)
{
    m_controller = controller;
    if (!controller)
        return;
    // The screen observes the loading flag and the list only.
    connect(controller, &FollowController::loadingChanged, this, &FollowsScreenState::rebuild);
    connect(controller, &FollowController::channelsChanged, this, &FollowsScreenState::rebuild);
    // Run once right away so the current list and loading state show before any signal arrives.
    rebuild();
}

QString FollowsScreenState::emptyText() const
{
    return u"The channel list is being set up. You can request a YouTuber to be added."_s;
}

QString FollowsScreenState::subtitle(const DefaultChannel &channel)
{
    switch (channel.liveStatus) {
    case LiveStatus::live:
        return u"LIVE now"_s;
    case LiveStatus::upcoming:
        return u"Upcoming stream"_s;
    case LiveStatus::none:
        break;
    }
    // Live and upcoming statuses take precedence over the handle, and an empty handle counts as
    // none.
    return channel.handle && !channel.handle->isEmpty() ? remoteText(*channel.handle) : u"Not live"_s;
}

ChannelTileRow FollowsScreenState::tile(const DefaultChannel &channel)
{
    ChannelTileRow tile;
    tile.channelId = channel.channelId;
    tile.title = dashboard_cards::channelTitle(channel);
    tile.subtitle = subtitle(channel);
    tile.avatarUrl = secureImageUrl(channel.thumbnailUrl);
    // Only LiveStatus::live counts; an upcoming stream gets its own subtitle but no live flag.
    tile.live = channel.liveStatus == LiveStatus::live;
    tile.enabled = channel.enabled;
    tile.newVideoEnabled = channel.newVideoEnabled;
    // Mirrors enabled, so the new-video switch row appears only while live alerts are on.
    tile.showNewVideo = channel.enabled;
    return tile;
}

void FollowsScreenState::rebuild()
{
    // No controller gives Empty. A non-empty list gives List, even while loading. An empty list
    // gives Loading while loading, otherwise Empty.
    Body body = List;
    QList<DefaultChannel> list;
    if (m_controller) {
        // QList assignment shares the controller's data rather than duplicating it, which lets
        // setChannels spot an unchanged list cheaply.
        list = m_controller->channels.value();
        if (list.isEmpty())
            body = m_controller->loading.value() ? Loading : Empty;
    } else {
        body = Empty;
    }
    m_channels->setChannels(std::move(list));
    if (body != m_body) {
        m_body = body;
        emit bodyChanged();
    }
}

Router &FollowsScreenState::router() const { return m_router ? *m_router : appRouter(); }

void FollowsScreenState::refresh()
{
    // Unlike pullToRefresh, this is not tracked by m_pulls, so refreshing stays false while it
    // runs.
    if (m_controller)
        runInBackground(m_controller->refresh(), u"FollowsScreen: refresh failed: "_s, lcFollows());
}

void FollowsScreenState::pullToRefresh()
{
    runInBackground(runPullToRefresh(), u"FollowsScreen: refresh failed: "_s, lcFollows());
}

QCoro::Task<> FollowsScreenState::runPullToRefresh()
{
    if (m_controller)
        co_await m_pulls->run([this] { return m_controller->refresh(); });
}

void FollowsScreenState::setEnabled(const QString &channelId, bool value)
{
    if (m_controller)
        runInBackground(m_controller->setEnabled(channelId, value), u"FollowsScreen: switch failed: "_s, lcFollows());
}

void FollowsScreenState::setNewVideoEnabled(const QString &channelId, bool value)
{
    if (m_controller)
        runInBackground(m_controller->setNewVideoEnabled(channelId, value), u"FollowsScreen: switch failed: "_s,
                        lcFollows());
}

void FollowsScreenState::showPattern(const QString &channelId)
{
    if (!m_controller)
        return;
    // Looks the channel up in the controller's current list, not in the model. A missing name is
    // passed as an empty string.
    for (const DefaultChannel &channel : m_controller->channels.value()) {
        if (channel.channelId != channelId)
            continue;
        router().pushPage(patternScreenPage(),
                          {{u"channelId"_s, channel.channelId}, {u"channelName"_s, channel.name.value_or(QString())}});
        return;
    }
    // An unknown id pushes nothing and is only logged.
    diagnostics::log(lcFollows(), u"FollowsScreen: no channel "_s + channelId + u" for the pattern screen"_s);
}

void FollowsScreenState::back() { router().pop(); }
