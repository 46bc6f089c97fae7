/*
 * Connects the application to a native plug-in over a named engine method channel. invoke sends
 * one call and suspends until its reply callback fires, turning an error reply into
 * PlatformException. setHandler installs a function that answers the plug-in's calls, turning what
 * it throws into error results. Both look up the messenger at each call, using the current
 * engine's when none was given.
 */
#include "platform_channel/platform_channel.h"

#include <engine/engine.h>
#include <engine/method_channel.h>

#include <QCoroSignal>
#include <QObject>
#include <QPointer>

#include <memory>

namespace {
// Holds the reply and a done flag, so a reply delivered while invokeMethod is still running is not
// missed by the later await.
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    engine::MethodReply reply;
    bool done = false;
    void finish(const engine::MethodReply &r)
    {
        reply = r;
        done = true;
        emit finished();
    }
signals:
    void finished();
};
}  // namespace

QString PlatformException::toString() const
{
    return QStringLiteral("PlatformException(") + m_code + QStringLiteral(", ") + m_message + QLatin1Char(')');
}

PlatformChannel::PlatformChannel(QString name, engine::Messenger *messenger)
    : m_name(std::move(name)), m_messenger(messenger)
{
}

engine::Messenger *PlatformChannel::messenger() const
{
    if (m_messenger)
        return m_messenger;
    engine::Engine *e = engine::Engine::current();
    return e ? e->messenger() : nullptr;
}

QCoro::Task<QVariant> PlatformChannel::invoke(QString method, QVariant arguments) const
{
    engine::Messenger *m = messenger();
    if (!m)
        throw StateError(QStringLiteral("no engine is running to reach ") + m_name);
    auto waiter = std::make_unique<ReplyWaiter>();
    // The callback checks this pointer, so a reply arriving after the coroutine's frame and its
    // waiter are gone is dropped.
    QPointer<ReplyWaiter> guard(waiter.get());
    engine::MethodChannel channel(m, m_name, engine::ChannelSide::app);
    channel.invokeMethod(method, arguments, [guard](const engine::MethodReply &reply) {
        if (guard)
            guard->finish(reply);
    });
    if (!waiter->done)
        co_await qCoro(waiter.get(), &ReplyWaiter::finished);
    if (!waiter->reply.ok)
        throw PlatformException(waiter->reply.errorCode, waiter->reply.errorMessage);
    co_return waiter->reply.value;
}

void PlatformChannel::setHandler(Handler handler) const
{
    engine::Messenger *m = messenger();
    if (!m)
        return;
    engine::MethodChannel channel(m, m_name, engine::ChannelSide::app);
    // An empty handler clears the handler on the channel.
    if (!handler) {
        channel.setMethodCallHandler({});
        return;
    }
    channel.setMethodCallHandler([handler](const QString &method, const QVariant &args, engine::MethodResult result) {
        try {
            result.success(handler(method, args));
        } catch (const PlatformException &e) {
            result.error(e.code(), e.message());
        } catch (const std::exception &e) {
            result.error(QStringLiteral("error"), errorText(e));
        }
    });
}

#include "platform_channel.moc"
