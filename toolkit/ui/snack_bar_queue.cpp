/*
 * Keeps one bar current and the rest in FIFO order. Every path that changes the current bar goes
 * through next(), which dequeues the head, bumps the serial and emits currentChanged, so a host
 * can tell a new bar from a repeat of the same text.
 */
#include "ui/snack_bar_queue.h"

SnackBarQueue::SnackBarQueue(QObject *parent) : QObject(parent) {}

SnackBarQueue &SnackBarQueue::instance()
{
    static SnackBarQueue *queue = new SnackBarQueue();
    return *queue;
}

SnackBarQueue *SnackBarQueue::create(QQmlEngine *, QJSEngine *)
{
    SnackBarQueue *queue = &instance();
    QJSEngine::setObjectOwnership(queue, QJSEngine::CppOwnership);
    return queue;
}

void SnackBarQueue::show(const QString &text, int durationMs)
{
    emit requested(text, durationMs);
    // A zero or negative duration is stored as 4000 ms; requested has already gone out with the
    // value as passed.
    m_pending.enqueue({text, durationMs > 0 ? durationMs : 4000});
    if (!m_active)
        next();
}

void SnackBarQueue::dismissCurrent()
{
    if (!m_active)
        return;
    m_active = false;
    next();
    // next() emits only when it dequeues, so an emptied queue needs this emit to report active
    // turning false.
    if (!m_active)
        emit currentChanged();
}

void SnackBarQueue::replaceCurrent(const QString &text, int durationMs)
{
    emit requested(text, durationMs);
    m_pending.prepend({text, durationMs > 0 ? durationMs : 4000});
    next();
}

void SnackBarQueue::clear()
{
    m_pending.clear();
    if (m_active) {
        m_active = false;
        m_text.clear();
        emit currentChanged();
    }
}

void SnackBarQueue::next()
{
    if (m_pending.isEmpty())
        return;
    const Bar bar = m_pending.dequeue();
    m_active = true;
    m_text = bar.text;
    m_duration = bar.duration;
    ++m_serial;
    emit currentChanged();
}
