/*
 * Keeps one handler table per channel side and delivers calls to it on the event loop. send()
 * checks the arguments, then queues a lambda on the messenger that looks up the target side's
 * handler, wraps the reply callback in a shared MethodResult state and calls the handler. Replies
 * go back through deliverReply, queued as well. Because the messenger is the lambda's context, a
 * call still queued when it is destroyed is dropped.
 */
#include <QHash>
#include <QMetaObject>

#include <exception>

#include "engine/method_channel.h"
#include "src/method_channel_state.h"

namespace engine {

struct Messenger::Private {
    QHash<QString, MethodHandler> handlers[2];

    // plugin uses table 0 and app table 1, so the same channel name can have a handler on each
    // side without clashing.
    QHash<QString, MethodHandler> &of(ChannelSide side) { return handlers[side == ChannelSide::plugin ? 0 : 1]; }
};

Messenger::Messenger(QObject *parent) : QObject(parent), d(std::make_unique<Private>()) {}

Messenger::~Messenger() = default;

void Messenger::setHandler(ChannelSide receivingSide, const QString &channel, MethodHandler handler)
{
    // insert replaces any earlier handler for that side and name, which keeps at most one per
    // side; an empty function removes it.
    if (handler)
        d->of(receivingSide).insert(channel, std::move(handler));
    else
        d->of(receivingSide).remove(channel);
}

void Messenger::send(ChannelSide targetSide, const QString &channel, const QString &method, const QVariant &arguments,
                     ReplyCallback onReply)
{
    // Checked before queuing, so a handler never sees invalid arguments; the error still reaches
    // the caller asynchronously.
    if (!isChannelValue(arguments)) {
        deliverReply(this, onReply,
                     errorReply(QStringLiteral("bad-arguments"),
                                QStringLiteral("The arguments of \"%1\" on channel \"%2\" hold a value that cannot "
                                               "cross a channel (only null, bool, numbers, text, bytes, lists and "
                                               "maps can).")
                                    .arg(method, channel)));
        return;
    }
    // The handler is looked up when the call is delivered, so it sees the state of that moment.
    QMetaObject::invokeMethod(
        this,
        [this, targetSide, channel, method, arguments, onReply = std::move(onReply)]() mutable {
            const MethodHandler handler = d->of(targetSide).value(channel);
            if (!handler) {
                deliverReply(this, onReply,
                             errorReply(QStringLiteral("channel-not-found"),
                                        QStringLiteral("No handler is registered for channel \"%1\".").arg(channel)));
                return;
            }
            // Every copy of result shares this State; when the last copy is released without an
            // answer, including one the handler kept for later, it replies "no-reply".
            MethodResult result(std::make_shared<MethodResult::State>(this, channel, method, std::move(onReply)));
            // If the handler answered before throwing, the error below is ignored because the
            // first answer wins.
            try {
                handler(method, arguments, result);
            } catch (const std::exception &e) {
                result.error(QStringLiteral("handler-failed"), QString::fromUtf8(e.what()));
            } catch (...) {
                result.error(QStringLiteral("handler-failed"),
                             QStringLiteral("The handler of channel \"%1\" failed on \"%2\".").arg(channel, method));
            }
        },
        Qt::QueuedConnection);
}

}  // namespace engine
