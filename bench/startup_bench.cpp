// Start-up benchmark: process start to first presented frame, and resident memory after idling,
// for the bundle's host program and for a bare Qt Quick window of the same size (the floor).
// Both programs run in turns, several times; medians and the two ratios are printed.
//
//   startup_bench [--runs N] [--idle SECONDS] [--host PATH] [--floor PATH] [--verbose]
//
// --verbose keeps the programs' own output (otherwise it is discarded).
//
// Needs a display: xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" dbus-run-session startup_bench
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double startMs = 0;
    double rssMiB = 0;
};

struct Program {
    std::string label;
    std::string path;
    std::vector<Sample> samples;
};

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::optional<long long> readNumber(const std::filesystem::path &file)
{
    std::ifstream in(file);
    long long value = 0;
    if (in >> value)
        return value;
    return std::nullopt;
}

// VmRSS of a running process, in KiB.
std::optional<long> residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return std::nullopt;
}

bool stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return true;
}

std::optional<Sample> measure(const Program &program, double idleSeconds, bool verbose, std::string *problem)
{
    char dirTemplate[] = "/tmp/startup_bench.XXXXXX";
    const char *dir = mkdtemp(dirTemplate);
    if (!dir) {
        *problem = "cannot make a temporary folder";
        return std::nullopt;
    }
    const std::filesystem::path frameFile = std::filesystem::path(dir) / "first_frame";

    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "VANTOREL_FIRST_FRAME_FILE=", 26) != 0)
            envStrings.emplace_back(*e);
    }
    envStrings.push_back("VANTOREL_FIRST_FRAME_FILE=" + frameFile.string());
    std::vector<char *> envp;
    for (std::string &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program.path;
    char *argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!verbose) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const long long started = nowNs();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        *problem = "cannot start " + path;
        std::filesystem::remove_all(dir);
        return std::nullopt;
    }

    std::optional<Sample> sample;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::optional<long long> frame;
    while (Clock::now() < deadline) {
        if ((frame = readNumber(frameFile)))
            break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            *problem = path + " ended before its first frame (exit code "
                       + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
            pid = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (frame) {
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        if (const auto rss = residentKiB(pid)) {
            sample = Sample{double(*frame - started) / 1e6, double(*rss) / 1024.0};
        } else {
            *problem = path + " ended while idling";
        }
    } else if (pid) {
        *problem = path + " drew no frame within 30 s";
    }
    if (pid)
        stop(pid);
    std::filesystem::remove_all(dir);
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void usage()
{
    std::fprintf(stderr, "usage: startup_bench [--runs N] [--idle SECONDS] [--host PATH] [--floor PATH] [--verbose]\n");
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 7;
    double idle = 2.0;
    bool verbose = false;
    Program host{"bundle (vantorel)", STARTUP_BENCH_HOST, {}};
    Program floor{"bare QQuickView", STARTUP_BENCH_FLOOR, {}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue)
            runs = std::atoi(argv[++i]);
        else if (arg == "--idle" && hasValue)
            idle = std::atof(argv[++i]);
        else if (arg == "--host" && hasValue)
            host.path = argv[++i];
        else if (arg == "--floor" && hasValue)
            floor.path = argv[++i];
        else if (arg == "--verbose")
            verbose = true;
        else {
            usage();
            return 2;
        }
    }
    if (runs < 1 || idle < 0) {
        usage();
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "startup_bench: no display; run it under xvfb-run\n");
        return 2;
    }

    std::printf("startup_bench: %d runs each, %.1f s idle before reading resident memory\n", runs, idle);
    std::printf("  host:  %s\n  floor: %s\n", host.path.c_str(), floor.path.c_str());
    // One unmeasured start each warms the file cache.
    for (int round = -1; round < runs; ++round) {
        // Alternate which program goes first.
        Program *order[2] = {&host, &floor};
        if (round % 2)
            std::swap(order[0], order[1]);
        for (Program *program : order) {
            std::string problem;
            const auto sample = measure(*program, round < 0 ? 0.0 : idle, verbose, &problem);
            if (!sample) {
                std::fprintf(stderr, "startup_bench: %s\n", problem.c_str());
                return 1;
            }
            if (round >= 0) {
                program->samples.push_back(*sample);
                std::printf("  run %d  %-18s  first frame %7.1f ms  RSS %6.1f MiB\n", round + 1,
                            program->label.c_str(), sample->startMs, sample->rssMiB);
            }
        }
    }

    auto medians = [](const Program &p) {
        std::vector<double> start, rss;
        for (const Sample &s : p.samples) {
            start.push_back(s.startMs);
            rss.push_back(s.rssMiB);
        }
        return std::pair{median(start), median(rss)};
    };
    const auto [hostStart, hostRss] = medians(host);
    const auto [floorStart, floorRss] = medians(floor);
    std::printf("\nmedians                    start to first frame   RSS after %.0f s idle\n", idle);
    std::printf("  %-24s %12.1f ms %15.1f MiB\n", host.label.c_str(), hostStart, hostRss);
    std::printf("  %-24s %12.1f ms %15.1f MiB\n", floor.label.c_str(), floorStart, floorRss);
    std::printf("ratios (bundle / floor)    start %.2fx (target <= 1.50)   RSS %.2fx (target <= 1.30)\n",
                hostStart / floorStart, hostRss / floorRss);
    return 0;
}
