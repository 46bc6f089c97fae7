#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>

// Counts the tasks started through run() that have not ended yet, for a flag a screen shows while
// work it started is under way (a pull-to-refresh indicator, a "signing out" state).
// runningChanged is emitted when the count leaves 0 and when it comes back to 0. A task that
// outlives this object ends without touching it.
class RunningTasks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool running() const { return m_count > 0; }

    // Counts itself in, starts `work` and awaits it, then counts itself out; a failure of `work`
    // is thrown on after that.
    QCoro::Task<> run(std::function<QCoro::Task<>()> work);

signals:
    void runningChanged();

private:
    int m_count = 0;
};
