#pragma once

#include <QObject>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// Waits, on the event loop, for a child process of ours that nobody else reaps, reaps it and
// reports how it ended. Deletes itself once the child is reaped, so a long-lived child leaves no
// zombie behind whoever started the watch.
class ChildExitWatch : public QObject {
    Q_OBJECT
public:
    // Starts watching `pid`; the object is owned by `parent` (or by itself when none is given).
    ChildExitWatch(pid_t pid, QObject *parent = nullptr);
    ~ChildExitWatch() override;

    pid_t pid() const { return m_pid; }

signals:
    // `status` as waitpid gives it, or -1 when the child could not be waited for.
    void exited(int status);

private:
    void poll();

    pid_t m_pid;
    int m_pidfd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
};
