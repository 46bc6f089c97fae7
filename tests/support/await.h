#pragma once

// Test helper: run a task to completion on the event loop and return its value or rethrow its error.
// (QCoro::waitFor hangs when the task throws, so the error is carried out by hand.)

#include <QCoroTask>

#include <exception>
#include <optional>

namespace testing_detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> *out, std::exception_ptr *error)
{
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}
inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}
}  // namespace testing_detail

template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::exception_ptr error;
    QCoro::waitFor(testing_detail::capture(std::move(task), &out, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

inline void awaitTask(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor(testing_detail::captureVoid(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}
