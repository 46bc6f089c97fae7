#pragma once

#include <QPointer>
#include <QString>

#include <atomic>

#include "engine/method_channel.h"

namespace engine {

// Shared by every copy of one MethodResult: the pending call and whether it has been answered.
struct MethodResult::State {
    State(Messenger *messenger, QString channel, QString method, ReplyCallback onReply);
    ~State();

    // Hands the reply to the caller on the event loop; only the first answer counts.
    void answer(MethodReply reply);

    QPointer<Messenger> messenger;
    QString channel;
    QString method;
    ReplyCallback onReply;
    std::atomic_bool answered{false};
};

// Queues onReply(reply) on the messenger's thread; dropped when the messenger is gone.
void deliverReply(Messenger *messenger, const ReplyCallback &onReply, MethodReply reply);

MethodReply errorReply(const QString &code, const QString &message, const QVariant &details = {});

}  // namespace engine
