#include "async/background.h"

#include "diagnostics/diagnostics.h"

namespace {
QCoro::Task<> guarded(QCoro::Task<> task, QString what, bool log)
{
    try {
        co_await std::move(task);
    } catch (...) {
        if (log)
            diagnostics::logError(what, std::current_exception());
    }
}
}  // namespace

void runInBackground(QCoro::Task<> task, QString what)
{
    auto t = guarded(std::move(task), std::move(what), true);
    Q_UNUSED(t);
}

void runDetached(QCoro::Task<> task)
{
    auto t = guarded(std::move(task), QString(), false);
    Q_UNUSED(t);
}
