/*
 * Holds the state behind the QML channel pattern screen. componentComplete gives the report a
 * clock and calls start, which runs load only once. load runs runLoad in the background. runLoad
 * raises m_generation, fetches through the injected source or the repository, and ignores any
 * outcome that a newer load or the screen's destruction has made stale. A loaded pattern is kept
 * as a shared const value and handed to PatternReport by showReport. The report's window callback
 * stores the choice and calls showReport again, so the chosen window survives reloads.
 */
#include "features/follows/pattern/channel_pattern_screen.h"

#include "core/routing/app_router.h"

#include "async/background.h"
#include "core/app_dependencies.h"
#include "errors/exception.h"
#include "features/follows/data/default_channel.h"
#include "features/live/data/live_alert_repository.h"
#include "text/remote_text.h"

#include <QPointer>

ChannelPatternScreenState::ChannelPatternScreenState(QObject *parent)
    : QObject(parent), m_report(new PatternReport(this))
{
}

ChannelPatternScreenState::~ChannelPatternScreenState() = default;

void ChannelPatternScreenState::setChannel(const DefaultChannel &channel)
{
    // Unlike the single setters, this always emits, even when nothing changed.
    m_channelId = channel.channelId;
    m_channelName = channel.name;
    emit channelChanged();
}

void ChannelPatternScreenState::setChannelId(const QString &id)
{
    if (id == m_channelId)
        return;
    m_channelId = id;
    emit channelChanged();
}

void ChannelPatternScreenState::setChannelName(const QString &name)
{
    // An empty name is stored as none, so title falls back to "Channel".
    std::optional<QString> value = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    if (value == m_channelName)
        return;
    m_channelName = std::move(value);
    emit channelChanged();
}

QString ChannelPatternScreenState::title() const
{
    return m_channelName ? remoteText(*m_channelName) : QStringLiteral("Channel");
}

QString ChannelPatternScreenState::body() const
{
    // Loading takes precedence over error. Since m_isLoading starts true, the body reads "loading"
    // before the first load.
    if (m_isLoading)
        return QStringLiteral("loading");
    return m_errorText ? QStringLiteral("error") : QStringLiteral("report");
}

void ChannelPatternScreenState::componentComplete()
{
    if (const AppDependencies *dependencies = AppDependencies::find(this))
        m_report->setClock(tarvik_yt_patterns::PatternClock::of(dependencies->clock()));
    start();
}

void ChannelPatternScreenState::start()
{
    // Later calls are ignored. load itself has no such guard, so Retry can always reload.
    if (m_started)
        return;
    m_started = true;
    load();
}

void ChannelPatternScreenState::load()
{
    runInBackground(runLoad(), QStringLiteral("ChannelPatternScreen: load failed: "), lcFollows());
}

QCoro::Task<ChannelPattern> ChannelPatternScreenState::fetch(QString channelId)
{
    // An injected source always wins over the repository.
    if (m_source)
        return m_source(std::move(channelId));
    LiveAlertRepository *repository = AppDependencies::of(this).repository();
    // The throw happens before any await. Because fetch is called inside runLoad's try, it turns
    // into the error state.
    if (!repository)
        throw StateError(QStringLiteral("no repository"));
    return repository->channelPattern(std::move(channelId));
}

QCoro::Task<> ChannelPatternScreenState::runLoad()
{
    QPointer<ChannelPatternScreenState> self(this);
    // For example, if loads 1 and 2 overlap and load 1 finishes first, 1 no longer equals 2, so
    // its outcome is dropped and loading stays true until load 2 ends.
    const int generation = ++m_generation;
    m_isLoading = true;
    // Clearing the error here moves the body from "error" back to "loading".
    m_errorText.reset();
    emit stateChanged();

    std::optional<ChannelPattern> result;
    std::exception_ptr failure;
    try {
        QCoro::Task<ChannelPattern> fetching = fetch(m_channelId);
        result.emplace(co_await std::move(fetching));
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone, or overtaken by a newer load: change nothing.
    if (!self || generation != self->m_generation)
        co_return;
    if (failure) {
        // On failure, the previously loaded pattern is kept and the report is not handed anything
        // new.
        m_errorText = ::errorText(failure);
    } else {
        m_loadedPattern = std::make_shared<const ChannelPattern>(std::move(*result));
        showReport();
    }
    m_isLoading = false;
    emit stateChanged();
    emit loadFinished();
}

void ChannelPatternScreenState::showReport()
{
    // The callback captures the raw this, which is safe here because the report is owned by this
    // object. Each choice re-renders the same loaded pattern with the new window.
    m_report->setContent(m_loadedPattern, m_selectedWindow, [this](PatternWindow window) {
        m_selectedWindow = window;
        emit selectedWindowChanged();
        showReport();
    });
}

bool ChannelPatternScreenState::popFromRouter()
{
    const AppDependencies *dependencies = AppDependencies::find(this);
    // Without a router in AppDependencies, the application-wide appRouter() is used.
    Router &router = dependencies && dependencies->router() ? *dependencies->router() : appRouter();
    // Only a page this screen's push put on the router's stack: one without a path.
    const QVariantList entries = router.stackEntries();
    // For example, with the stack [home at "/", this page at ""], pop runs. A single entry, or a
    // top entry with a location, returns false.
    if (entries.size() < 2 || !entries.last().toMap().value(QStringLiteral("location")).toString().isEmpty())
        return false;
    return router.pop();
}
