/*
 * Wraps a coroutine in a count kept on the object, emitting runningChanged on the 0→1 and 1→0
 * steps and rethrowing any failure last.
 */
#include "async/running_tasks.h"

#include <QPointer>

QCoro::Task<> RunningTasks::run(std::function<QCoro::Task<>()> work)
{
    // If the object is destroyed while work is awaited, the count-out step is skipped.
    QPointer<RunningTasks> self(this);
    if (++m_count == 1)
        emit runningChanged();
    std::exception_ptr failure;
    try {
        co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && --self->m_count == 0)
        emit self->runningChanged();
    if (failure)
        std::rethrow_exception(failure);
}
