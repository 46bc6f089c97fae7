#pragma once

// Test helper: a point where a faked call waits until the test lets it go on (or fail), so a test
// can look at the state in between.

#include "errors/exception.h"

#include <QCoroTask>
#include <QObject>

#include <utility>

class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }
    bool hasFailed() const { return m_failed; }

    // Lets every waiting call go on, then turns the event loop a few times so that they finish.
    void open();
    // The same, but the waiting calls see hasFailed() and fail.
    void fail();

    // Returns once the gate is open, at once when it is open already.
    QCoro::Task<> wait();

    // A few turns of the event loop: enough for the coroutines a gate releases to run on.
    static void settle();

signals:
    void opened();

private:
    bool m_open = false;
    bool m_failed = false;
};

// A gate that also carries the answer of the call waiting on it.
template <typename T>
class AnswerGate : public Gate {
public:
    void succeed(T value)
    {
        m_value = std::move(value);
        open();
    }
    const T &value() const { return m_value; }

    // Waits until the gate opens, then gives a copy of the answer, or throws Exception(failure)
    // when the gate failed.
    QCoro::Task<T> answer(QString failure)
    {
        co_await wait();
        if (hasFailed())
            throw Exception(failure);
        co_return T(m_value);
    }

private:
    T m_value{};
};
