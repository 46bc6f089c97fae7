#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

#include "engine/engine_export.h"

namespace engine {

class Messenger;

// Only null, bool, integers, doubles, QString, QByteArray, QVariantList and QVariantMap
// (recursively) may cross a channel.
ENGINE_EXPORT bool isChannelValue(const QVariant &value);

// Which end of a channel a MethodChannel object speaks for.
enum class ChannelSide { plugin, app };

// The outcome of one method call as the caller sees it.
struct ENGINE_EXPORT MethodReply {
    bool ok = false;
    QVariant value;  // when ok
    // when !ok: "channel-not-found", "not-implemented", "bad-arguments", "bad-result" (the
    // handler answered with a value that may not cross), "no-reply", "handler-failed" (it threw)
    // or the handler's own code
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;
};

// One-shot answer handle given to a method handler. Copyable; the first answer wins, later
// ones are ignored. A handle dropped without an answer answers "no-reply".
class ENGINE_EXPORT MethodResult {
public:
    void success(const QVariant &value = {}) const;
    void error(const QString &code, const QString &message, const QVariant &details = {}) const;
    void notImplemented() const;

    struct State;
    explicit MethodResult(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

using MethodHandler = std::function<void(const QString &method, const QVariant &arguments, MethodResult result)>;
using ReplyCallback = std::function<void(const MethodReply &reply)>;

// A named channel of one engine's messenger. Each side of a name has at most one handler.
// Calls are delivered and replies returned on the event loop, never re-entrantly.
class ENGINE_EXPORT MethodChannel {
public:
    MethodChannel(Messenger *messenger, QString name, ChannelSide localSide);

    const QString &name() const { return m_name; }

    // Handles calls that the other side sends on this name; an empty handler removes it.
    void setMethodCallHandler(MethodHandler handler);

    // Calls a method on the other side. Arguments that are not channel values, an unknown
    // channel and a handler that answers notImplemented all come back as errors.
    void invokeMethod(const QString &method, const QVariant &arguments = {}, ReplyCallback onReply = {});

private:
    QPointer<Messenger> m_messenger;
    QString m_name;
    ChannelSide m_side;
};

// Routes method calls by channel name and side. Lives as long as its engine.
class ENGINE_EXPORT Messenger : public QObject {
    Q_OBJECT
public:
    explicit Messenger(QObject *parent = nullptr);
    ~Messenger() override;

    void setHandler(ChannelSide receivingSide, const QString &channel, MethodHandler handler);
    void send(ChannelSide targetSide, const QString &channel, const QString &method, const QVariant &arguments,
              ReplyCallback onReply);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace engine
