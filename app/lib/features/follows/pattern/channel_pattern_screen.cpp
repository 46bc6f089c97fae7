#include "features/follows/pattern/channel_pattern_screen.h"

#include "core/routing/app_router.h"

#include "async/background.h"
#include "core/app_dependencies.h"
#include "errors/exception.h"
#include "features/follows/data/default_channel.h"
#include "features/live/data/live_alert_repository.h"
#include "text/remote_text.h"

#include <QPointer>

namespace {
ChannelPatternScreenState::PatternSource &defaultSource()
{
    static ChannelPatternScreenState::PatternSource source;
    return source;
}
} // namespace

ChannelPatternScreenState::ChannelPatternScreenState(QObject *parent)
    : QObject(parent), _source(defaultSource()), _report(new PatternReport(this))
{
}

void ChannelPatternScreenState::setDefaultPatternSource(PatternSource source)
{
    defaultSource() = std::move(source);
}

ChannelPatternScreenState::~ChannelPatternScreenState() = default;

void ChannelPatternScreenState::setChannel(const DefaultChannel &channel)
{
    _channelId = channel.channelId;
    _channelName = channel.name;
    emit channelChanged();
}

void ChannelPatternScreenState::setChannelId(const QString &id)
{
    if (id == _channelId)
        return;
    _channelId = id;
    emit channelChanged();
}

void ChannelPatternScreenState::setChannelName(const QString &name)
{
    std::optional<QString> value = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    if (value == _channelName)
        return;
    _channelName = std::move(value);
    emit channelChanged();
}

QString ChannelPatternScreenState::title() const
{
    return _channelName ? remoteText(*_channelName) : QStringLiteral("Channel");
}

QString ChannelPatternScreenState::body() const
{
    if (_isLoading)
        return QStringLiteral("loading");
    return _errorText ? QStringLiteral("error") : QStringLiteral("report");
}

void ChannelPatternScreenState::start()
{
    if (_started)
        return;
    _started = true;
    load();
}

void ChannelPatternScreenState::load()
{
    runInBackground(_load(), QStringLiteral("ChannelPatternScreen: load failed: "));
}

QCoro::Task<ChannelPattern> ChannelPatternScreenState::_fetch(QString channelId)
{
    if (_source)
        return _source(std::move(channelId));
    LiveAlertRepository *repository = AppDependencies::of(this).repository();
    if (!repository)
        throw StateError(QStringLiteral("no repository"));
    return repository->channelPattern(std::move(channelId));
}

QCoro::Task<> ChannelPatternScreenState::_load()
{
    QPointer<ChannelPatternScreenState> self(this);
    const int generation = ++_generation;
    _isLoading = true;
    _errorText.reset();
    emit stateChanged();

    std::optional<ChannelPattern> result;
    std::exception_ptr failure;
    try {
        QCoro::Task<ChannelPattern> fetch = _fetch(_channelId);
        result.emplace(co_await std::move(fetch));
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone, or overtaken by a newer load: change nothing.
    if (!self || generation != self->_generation)
        co_return;
    if (failure) {
        _errorText = ::errorText(failure);
    } else {
        _loadedPattern = std::make_shared<const ChannelPattern>(std::move(*result));
        _showReport();
    }
    _isLoading = false;
    emit stateChanged();
    emit loadFinished();
}

void ChannelPatternScreenState::_showReport()
{
    _report->setContent(_loadedPattern, _selectedWindow, [this](PatternWindow window) {
        _selectedWindow = window;
        emit selectedWindowChanged();
        _showReport();
    });
}

bool ChannelPatternScreenState::popFromRouter()
{
    Router &router = appRouter();
    // Only a page this screen's push put on the router's stack: one without a path.
    const QVariantList entries = router.stackEntries();
    if (entries.size() < 2 || !entries.last().toMap().value(QStringLiteral("location")).toString().isEmpty())
        return false;
    return router.pop();
}
