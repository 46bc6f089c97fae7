#pragma once

#include "clock/clock.h"
#include "version_info/version_info.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

class QQmlEngine;

// What the QML types of the toolkit and the packages reach outside themselves: the clock and the
// running version. Installed on the QML engine that creates them (the application's
// AppDependencies is one); a type built where none is installed uses the system clock and the
// version block.
class EngineDependencies : public QObject {
    Q_OBJECT
public:
    using VersionReader = std::function<QCoro::Task<VersionInfo>()>;

    explicit EngineDependencies(QObject *parent = nullptr);

    // The system clock unless another was set.
    const Clock &clock() const { return *m_clock; }
    // nullptr: the system clock. The clock outlives the holder.
    void setClock(const Clock *clock);
    // How the running version is read: from the version block (VersionInfo::current()) unless
    // another reader was set.
    VersionReader versionReader() const;
    // Empty: the version block.
    void setVersionReader(VersionReader reader);
    // The reader of the version block.
    static VersionReader versionBlockReader();

    void installOn(QQmlEngine *engine);
    // The holder installed on `engine` (on the engine of `object`), nullptr where there is none.
    static EngineDependencies *find(const QQmlEngine *engine);
    static EngineDependencies *find(const QObject *object);

private:
    const Clock *m_clock;
    VersionReader m_versionReader;
};
