#pragma once

// Small pieces the benchmark programs share (header only).

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

namespace bench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

// Runs the event loop until `done` or `timeoutMs`; whether `done`.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct RunsAndChannels {
    int runs;
    int channels;
};

// "--runs N" and "--channels N" over the defaults; none (after the usage line) for anything else.
inline std::optional<RunsAndChannels> readRunsAndChannels(int argc, char *argv[], RunsAndChannels values,
                                                          const char *program)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            values.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--channels" && i + 1 < argc) {
            values.channels = std::max(10, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--channels N]\n", program);
            return std::nullopt;
        }
    }
    return values;
}

}  // namespace bench
