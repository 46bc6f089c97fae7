/*
 * Checks that RunningTasks reports one running span across overlapping runs, and that a run still
 * ends when its counter is destroyed while the run is waiting. Each run is held on a Gate. runOver
 * awaits tasks.run on a coroutine that waits for the gate and throws StateError if the gate fails,
 * then records the error text and sets an ended flag. The tests open or fail the gates in turn and
 * check running() and the runningChanged spy after each step.
 */
#include "async/running_tasks.h"
#include "errors/exception.h"

#include "support/await.h"
#include "support/gate.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
QCoro::Task<> waitThenMaybeFail(Gate &gate)
{
    // The tests check the ended flag right after open() or fail(), so they expect the gate to
    // resume this coroutine within that call.
    co_await gate.wait();
    if (gate.hasFailed())
        throw StateError(QStringLiteral("gate failed"));
}

// Starts `tasks.run` over the gate and keeps what it ends with.
QCoro::Task<> runOver(RunningTasks *tasks, Gate &gate, std::optional<QString> *failure, bool *ended)
{
    try {
        // The lambda captures the gate by reference, so the gate must outlive the run; both tests
        // keep it on the stack until they return.
        co_await tasks->run([&gate] { return waitThenMaybeFail(gate); });
    } catch (const Exception &error) {
        *failure = error.toString();
    }
    *ended = true;
}
}  // namespace

class RunningTasksTest : public QObject {
    Q_OBJECT
private slots:
    void overlappingRunsShowOneSpan()
    {
        RunningTasks tasks;
        QSignalSpy changed(&tasks, &RunningTasks::runningChanged);
        Gate first, second;
        std::optional<QString> failure;
        bool firstEnded = false, secondEnded = false;
        auto a = runOver(&tasks, first, &failure, &firstEnded);
        auto b = runOver(&tasks, second, &failure, &secondEnded);
        QVERIFY(tasks.running());
        // The second run starts while the first is still open, so it must not emit again: one
        // signal covers the whole overlapping span.
        QCOMPARE(changed.size(), 1);
        first.open();
        QVERIFY(firstEnded);
        QVERIFY(tasks.running());
        QCOMPARE(changed.size(), 1);
        second.fail();
        QVERIFY(secondEnded);
        QVERIFY(!tasks.running());
        // The second emission marks the end of the span, when the last run is done.
        QCOMPARE(changed.size(), 2);
        // The failure reaches the caller after the count is down.
        QCOMPARE(failure, std::optional<QString>(StateError(QStringLiteral("gate failed")).toString()));
    }

    void aRunOutlivingItsCounterEndsQuietly()
    {
        auto tasks = std::make_unique<RunningTasks>();
        Gate gate;
        std::optional<QString> failure;
        bool ended = false;
        auto task = runOver(tasks.get(), gate, &failure, &ended);
        QVERIFY(tasks->running());
        // The counter is destroyed while its run still waits on the gate; opening the gate
        // afterwards must let the run finish with no error reaching the caller.
        tasks.reset();
        gate.open();
        QVERIFY(ended);
        QVERIFY(!failure);
    }
};

QTEST_GUILESS_MAIN(RunningTasksTest)
#include "running_tasks_test.moc"
