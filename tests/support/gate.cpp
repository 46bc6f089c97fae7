/*
 * Releases coroutines parked on opened(): open() sets the flag before emitting, so any later
 * wait() returns at once.
 */
#include "support/gate.h"

#include <QCoreApplication>
#include <QCoroSignal>

void Gate::open()
{
    m_open = true;
    emit opened();
    settle();
}

void Gate::fail()
{
    m_failed = true;
    open();
}

QCoro::Task<> Gate::wait()
{
    if (!m_open)
        co_await qCoro(this, &Gate::opened);
}

void Gate::settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}
