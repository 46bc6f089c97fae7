#include "async/background.h"

#include "diagnostics/diagnostics.h"

namespace {
// The category is held by pointer: every category lives as long as the program.
QCoro::Task<> guarded(QCoro::Task<> task, QString what, const QLoggingCategory *category)
{
    try {
        co_await std::move(task);
    } catch (...) {
        if (category)
            diagnostics::logError(*category, what, std::current_exception());
    }
}
}  // namespace

void runInBackground(QCoro::Task<> task, QString what, const QLoggingCategory &category)
{
    auto t = guarded(std::move(task), std::move(what), &category);
    Q_UNUSED(t);
}

void runDetached(QCoro::Task<> task)
{
    auto t = guarded(std::move(task), QString(), nullptr);
    Q_UNUSED(t);
}
