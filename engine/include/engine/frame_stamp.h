#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdio>

namespace engine {

// Writes the steady clock's time in ns into `path` (through a rename, so a reader sees all or
// nothing): how the host and the benchmarks' floors stamp a frame for the one who measures.
inline void writeSteadyClockNow(const QByteArray &path)
{
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const QByteArray partial = path + ".part";
    if (FILE *f = std::fopen(partial.constData(), "w")) {
        std::fprintf(f, "%lld\n", static_cast<long long>(now));
        std::fclose(f);
        std::rename(partial.constData(), path.constData());
    }
}

}  // namespace engine
