#include "src/child_exit_watch.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

ChildExitWatch::ChildExitWatch(pid_t pid, QObject *parent) : QObject(parent), m_pid(pid)
{
#ifdef SYS_pidfd_open
    m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
#endif
    if (m_pidfd >= 0) {
        // A process descriptor becomes readable when the process has ended.
        m_notifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ChildExitWatch::poll);
    } else {
        // Kernels without process descriptors: ask now and then.
        m_timer = new QTimer(this);
        m_timer->setInterval(50);
        connect(m_timer, &QTimer::timeout, this, &ChildExitWatch::poll);
        m_timer->start();
    }
    // The child may have ended already.
    QTimer::singleShot(0, this, &ChildExitWatch::poll);
}

ChildExitWatch::~ChildExitWatch()
{
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

void ChildExitWatch::poll()
{
    if (m_pid <= 0)
        return;
    int status = 0;
    pid_t r = 0;
    do {
        r = ::waitpid(m_pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return;  // still running
    m_pid = 0;
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_timer)
        m_timer->stop();
    emit exited(r < 0 ? -1 : status);
    deleteLater();
}
