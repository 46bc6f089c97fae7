/*
 * Implements the channel value check, reply building and the one-shot answer handle. All copies of
 * a MethodResult share one State; answer() flips an atomic flag so only the first success or error
 * is delivered, and the State's destructor delivers "no-reply" when nothing was. deliverReply
 * always queues the callback, so a reply never runs inside the code that produced it.
 * MethodChannel is a thin front on a Messenger held through a QPointer, sending to the side
 * opposite its own.
 */
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QMetaType>

#include <algorithm>

#include "src/method_channel_state.h"

namespace engine {

bool isChannelValue(const QVariant &value)
{
    // An invalid QVariant reports UnknownType and counts as null; any type not listed, such as
    // QStringList, QRect or QDateTime, falls to default and is rejected.
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    // Containers are checked element by element, recursing into nested ones; an empty container
    // passes since all_of over an empty range is true. Map keys are QString by type, so only the
    // values are checked.
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), [](const QVariant &v) { return isChannelValue(v); });
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), [](const QVariant &v) { return isChannelValue(v); });
    }
    default:
        return false;
    }
}

MethodReply errorReply(const QString &code, const QString &message, const QVariant &details)
{
    MethodReply reply;
    reply.ok = false;
    reply.errorCode = code;
    reply.errorMessage = message;
    reply.errorDetails = details;
    return reply;
}

void deliverReply(Messenger *messenger, const ReplyCallback &onReply, MethodReply reply)
{
    if (!onReply)
        return;
    // A null messenger, including a destroyed one seen through the State's QPointer, falls back to
    // the application object; with neither, the reply is dropped.
    QObject *context = messenger ? static_cast<QObject *>(messenger) : QCoreApplication::instance();
    if (!context)
        return;
    // Queued even when already on the right thread, so onReply never runs re-entrantly inside
    // invokeMethod or a handler.
    QMetaObject::invokeMethod(
        context, [onReply, reply = std::move(reply)] { onReply(reply); }, Qt::QueuedConnection);
}

MethodResult::State::State(Messenger *messenger_, QString channel_, QString method_, ReplyCallback onReply_)
    : messenger(messenger_), channel(std::move(channel_)), method(std::move(method_)), onReply(std::move(onReply_))
{
}

MethodResult::State::~State()
{
    // exchange returns the previous flag, so "no-reply" goes out only when no answer was given
    // before the last copy was released.
    if (!answered.exchange(true)) {
        deliverReply(
            messenger, onReply,
            errorReply(QStringLiteral("no-reply"),
                       QStringLiteral("The handler of channel \"%1\" gave no answer to \"%2\".").arg(channel, method)));
    }
}

void MethodResult::State::answer(MethodReply reply)
{
    // The check and the set happen in one atomic step, so two answers from different threads still
    // produce one delivery.
    if (answered.exchange(true))
        return;
    deliverReply(messenger, onReply, std::move(reply));
}

MethodResult::MethodResult(std::shared_ptr<State> state) : m_state(std::move(state)) {}

void MethodResult::success(const QVariant &value) const
{
    // A value that may not cross becomes a "bad-result" error, which still uses up the single
    // answer.
    if (!isChannelValue(value)) {
        m_state->answer(errorReply(QStringLiteral("bad-result"),
                                   QStringLiteral("The answer to \"%1\" on channel \"%2\" holds a value of type %3, "
                                                  "which cannot cross a channel.")
                                       .arg(m_state->method, m_state->channel, QString::fromLatin1(value.typeName()))));
        return;
    }
    MethodReply reply;
    reply.ok = true;
    reply.value = value;
    m_state->answer(std::move(reply));
}

void MethodResult::error(const QString &code, const QString &message, const QVariant &details) const
{
    // Details that may not cross are replaced by null, so the error itself still arrives.
    m_state->answer(errorReply(code, message, isChannelValue(details) ? details : QVariant()));
}

void MethodResult::notImplemented() const
{
    error(QStringLiteral("not-implemented"), QStringLiteral("The method \"%1\" is not implemented on channel \"%2\".")
                                                 .arg(m_state->method, m_state->channel));
}

MethodChannel::MethodChannel(Messenger *messenger, QString name, ChannelSide localSide)
    : m_messenger(messenger), m_name(std::move(name)), m_side(localSide)
{
}

void MethodChannel::setMethodCallHandler(MethodHandler handler)
{
    if (m_messenger)
        m_messenger->setHandler(m_side, m_name, std::move(handler));
}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments, ReplyCallback onReply)
{
    // Calls always go to the opposite side: an app channel reaches the plug-in handler and the
    // other way round.
    const ChannelSide target = m_side == ChannelSide::plugin ? ChannelSide::app : ChannelSide::plugin;
    // The QPointer has turned null because the messenger is gone; the error is still delivered
    // asynchronously, through the application object.
    if (!m_messenger) {
        deliverReply(nullptr, onReply,
                     errorReply(QStringLiteral("channel-not-found"),
                                QStringLiteral("The channel \"%1\" has no engine any more.").arg(m_name)));
        return;
    }
    m_messenger->send(target, m_name, method, arguments, std::move(onReply));
}

}  // namespace engine
