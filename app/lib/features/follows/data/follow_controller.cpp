/*
 * Holds the signed-in user's catalogue in four Observables, and the constructor forwards each one
 * to a Qt signal for QML. load and refresh fetch a ChannelsPage from the repository and store its
 * channels and watched set. Only load also subscribes enabled channels to notifications. Switch
 * changes and watched marks are shown at once and only then sent to the server, and a failed
 * switch is undone selectively. m_clears acts as a generation counter that every await checks, so
 * a fetch begun before clear() stores nothing. m_loadUnderWay and m_loadsDone let a second load
 * wait for the running one instead of fetching again.
 */
#include "features/follows/data/follow_controller.h"

#include "core/notifications/app_notification_service.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"

#include <QCoroSignal>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
// Maps the live flag to the enabled switch, and anything else to the new-video switch.
bool switchOf(const DefaultChannel &channel, bool live) { return live ? channel.enabled : channel.newVideoEnabled; }
DefaultChannel withSwitch(const DefaultChannel &channel, bool live, bool value)
{
    return live ? channel.withEnabled(value) : channel.withNewVideoEnabled(value);
}
}  // namespace

FollowController::FollowController(AppNotificationService &notifications, LiveAlertRepository &repository,
                                   QObject *parent)
    : QObject(parent), m_notifications(notifications), m_repository(repository)
{
    // Each listener ignores the new value and only emits, so QML rereads the property through its
    // getter.
    channels.addListener([this](const QList<DefaultChannel> &) { emit channelsChanged(); });
    loading.addListener([this](const bool &) { emit loadingChanged(); });
    error.addListener([this](const std::optional<QString> &) { emit errorChanged(); });
    watched.addListener([this](const QSet<QString> &) { emit watchedChanged(); });
}

QString FollowController::message(const QString &text)
{
    // Only one leading prefix is removed. For example, "Exception: Exception: x" becomes
    // "Exception: x".
    static const QString prefix = u"Exception: "_s;
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

QString FollowController::message(std::exception_ptr error) { return message(::errorText(error)); }

QCoro::Task<> FollowController::load()
{
    // A load that joins a running one still raises the loading flag and clears the error.
    loading.set(true);
    error.set(std::nullopt);
    if (m_loadUnderWay) {
        // The loop waits until the counter moves past the value seen on entry. For example, if it
        // is 3 on joining, the loop ends once the running load makes it 4.
        const quint64 joined = m_loadsDone;
        while (m_loadsDone == joined)
            co_await qCoro(this, &FollowController::loadFinished);
        co_return;
    }
    m_loadUnderWay = true;
    const int clears = m_clears;
    // The watched set from before the fetch lets withMarkedSince find the marks made while the
    // fetch was under way.
    const QSet<QString> watchedBefore = watched.value();
    QPointer<FollowController> self(this);
    std::exception_ptr failure;
    try {
        ChannelsPage page = co_await m_repository.channels();
        // Both the object and the clear generation are checked after the await. Either the
        // controller is gone, or clear() ran and the reply belongs to the old user.
        if (self && self->m_clears == clears) {
            channels.set(page.channels);
            storeWatched(withMarkedSince(page.watched, watchedBefore));
            emit stored();
            // A subscription failure here is caught below and becomes this load's error text.
            co_await reconcileSubscriptions(page.channels);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The flag and the counter change before loadFinished is emitted, so joined callers wake and
    // see the counter moved.
    m_loadUnderWay = false;
    ++m_loadsDone;
    // A failure from before a clear() is not shown. The loading flag still drops.
    if (failure && m_clears == clears)
        error.set(message(failure));
    loading.set(false);
    emit loadFinished();
}

// Unlike load, this shows no loading flag, does not clear the error, joins no other fetch and
// subscribes to nothing.
QCoro::Task<> FollowController::refresh()
{
    const int clears = m_clears;
    const QSet<QString> watchedBefore = watched.value();
    QPointer<FollowController> self(this);
    try {
        ChannelsPage page = co_await m_repository.channels();
        if (!self || self->m_clears != clears)
            co_return;
        channels.set(page.channels);
        storeWatched(withMarkedSince(page.watched, watchedBefore));
        emit stored();
    } catch (...) {
        // The object is reached only through self, since this may already be destroyed.
        if (self && self->m_clears == clears)
            self->error.set(message(std::current_exception()));
    }
}

void FollowController::storeWatched(QSet<QString> next)
{
    // A set store always reports a change; an unchanged reply must not rebuild every screen.
    if (next != watched.value())
        watched.set(std::move(next));
}

// For example, with {a} before the fetch, {a, b} now and a reply of {a}, the result is {a, b}.
QSet<QString> FollowController::withMarkedSince(QSet<QString> loaded, const QSet<QString> &before) const
{
    // Videos marked while the fetch was under way may be missing from its reply.
    for (const QString &id : watched.value())
        if (!before.contains(id))
            loaded.insert(id);
    return loaded;
}

void FollowController::clear()
{
    // The counter is raised before anything is emptied, so every fetch still in flight sees the
    // mismatch.
    ++m_clears;
    channels.set(QList<DefaultChannel>());
    // The loading flag is left as it is. A running load lowers it itself when it completes.
    watched.set(QSet<QString>());
    error.set(std::nullopt);
}

QCoro::Task<> FollowController::reconcileSubscriptions(QList<DefaultChannel> list)
{
    // The subscriptions run one after another. The first failure stops the rest and propagates to
    // load.
    for (const DefaultChannel &channel : std::as_const(list)) {
        if (channel.enabled)
            co_await m_notifications.subscribeToChannel(channel.channelId);
    }
}

QCoro::Task<> FollowController::setEnabled(QString channelId, bool enabled)
{
    // The task is returned directly without a coroutine frame of its own, and the id is moved into
    // applySwitch.
    return applySwitch(Switch::live, std::move(channelId), enabled);
}

QCoro::Task<> FollowController::setNewVideoEnabled(QString channelId, bool enabled)
{
    return applySwitch(Switch::newVideo, std::move(channelId), enabled);
}

QCoro::Task<> FollowController::applySwitch(Switch which, QString channelId, bool value)
{
    const bool live = which == Switch::live;
    // What this channel's switch was before; none when the channel is not in the list.
    std::optional<bool> previous;
    QList<DefaultChannel> next;
    next.reserve(channels.value().size());
    // Every entry with the id is changed, but previous is taken from the first one only.
    for (const DefaultChannel &channel : channels.value()) {
        if (channel.channelId == channelId) {
            if (!previous)
                previous = switchOf(channel, live);
            next.append(withSwitch(channel, live, value));
        } else {
            next.append(channel);
        }
    }
    // The list is stored before any request, so the switch flips on screen at once.
    channels.set(next);

    QPointer<FollowController> self(this);
    std::exception_ptr failure;
    try {
        if (live) {
            if (value)
                co_await m_repository.enableChannel(channelId);
            else
                co_await m_repository.disableChannel(channelId);
            co_await m_notifications.subscribeToChannel(channelId);
        } else {
            co_await m_repository.setNewVideoEnabled(channelId, value);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing more is needed on success. When the controller is gone, neither the list nor the
    // error is touched.
    if (!failure || !self)
        co_return;

    // Undo this switch only, over whatever else changed meanwhile, and only where it still
    // shows the value this call set.
    if (previous) {
        QList<DefaultChannel> restored;
        restored.reserve(channels.value().size());
        bool changed = false;
        for (const DefaultChannel &channel : channels.value()) {
            // For example, with previous false and value true, an entry still showing true goes
            // back to false. An entry that a later call already set to false is left alone.
            if (channel.channelId == channelId && switchOf(channel, live) == value && *previous != value) {
                restored.append(withSwitch(channel, live, *previous));
                changed = true;
            } else {
                restored.append(channel);
            }
        }
        // An unchanged list is not stored, so no extra channelsChanged is emitted.
        if (changed)
            channels.set(restored);
    }
    // The error is set even when nothing was undone, such as when the channel was not in the list.
    error.set(message(failure));
}

QCoro::Task<ChannelRequestResult> FollowController::request(QString text)
{
    // There is no catch here, so a repository failure reaches the caller's await.
    co_return co_await m_repository.requestChannel(std::move(text));
}

QCoro::Task<> FollowController::markWatched(std::optional<QString> videoId)
{
    // Absent, empty, test and already-watched ids return without touching the set or sending
    // anything.
    if (!videoId || videoId->isEmpty() || *videoId == QLatin1String(kTestVideoId) || watched.value().contains(*videoId))
        co_return;
    QSet<QString> next = watched.value();
    next.insert(*videoId);
    // The mark stays in place even if the request below fails.
    watched.set(next);
    try {
        co_await m_repository.markWatched(*videoId);
    } catch (...) {
        diagnostics::log(lcFollows(), u"markWatched failed (non-fatal): "_s + message(std::current_exception()));
    }
}
