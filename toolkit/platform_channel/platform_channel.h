#pragma once

#include "errors/exception.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>

namespace engine {
class Messenger;
}

// A plug-in's error as the application sees it.
class PlatformException : public Exception {
public:
    PlatformException(QString code, QString message) : Exception(std::move(message)), m_code(std::move(code)) {}
    const QString &code() const { return m_code; }
    QString toString() const override;

private:
    QString m_code;
};

// The application's end of a named method channel to a native plug-in.
class PlatformChannel {
public:
    // messenger: nullptr means the messenger of the engine that loaded the application.
    explicit PlatformChannel(QString name, engine::Messenger *messenger = nullptr);

    const QString &name() const { return m_name; }

    // Calls a plug-in method; throws PlatformException for the plug-in's errors and StateError
    // when no engine is running.
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {}) const;

    // Handles calls the plug-in makes to the application on this channel.
    using Handler = std::function<QVariant(const QString &method, const QVariant &arguments)>;
    void setHandler(Handler handler) const;

private:
    engine::Messenger *messenger() const;
    QString m_name;
    engine::Messenger *m_messenger;
};
