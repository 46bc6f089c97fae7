// Start-up benchmark: process start to first presented frame, and resident memory after idling,
// for the bundle's host program and for a bare Qt Quick window of the same size (the floor), the
// bare window once on Qt's default (OpenGL) and once on Qt Quick's software renderer. The programs
// run in turns, several times; medians are printed, and the ratios against the bare window that
// drew with the renderer the host drew with (read from the libraries each process has mapped
// after its first frame: an OpenGL driver or none).
//
//   startup_bench [--runs N] [--idle SECONDS] [--host PATH] [--floor PATH] [--settings FILE] [--verbose]
//
// Both programs run with one private, initially empty profile (HOME and the XDG folders) for the
// whole benchmark, so the unmeasured first round is the first start and the measured ones are
// later starts. The bundle gets build settings in which every address is a closed port on
// 127.0.0.1 (made from the bundle's own data/build_settings.json), so nothing leaves the machine;
// --settings FILE (or VANTOREL_BUILD_SETTINGS) names other settings instead, e.g. the devstack's.
// Besides the wall time, the CPU time of all the program's threads up to the first frame is
// shown: it is steadier than the wall time on a busy machine.
// --verbose keeps the programs' own output (otherwise it is discarded).
//
// Needs a display: xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX" dbus-run-session startup_bench
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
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

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double startMs = 0;
    double cpuMs = 0;
    double rssMiB = 0;
    std::string renderer;
};

struct Program {
    std::string label;
    std::string path;
    std::vector<Sample> samples;
    std::vector<std::string> environment;  // on top of the profile's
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

// How a process draws, from what it has mapped: "OpenGL" once a GL driver is loaded (Mesa's DRI
// drivers, llvmpipe among them, or NVIDIA's), "software" otherwise (Qt Quick's software renderer
// needs none).
std::string rendererOf(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("_dri.so") != std::string::npos || line.find("libgallium") != std::string::npos
            || line.find("libnvidia-glcore") != std::string::npos)
            return "OpenGL";
    }
    return "software";
}

// CPU time of every live thread of a process, in ms (from the scheduler's statistics).
double cpuMs(pid_t pid)
{
    double total = 0;
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        unsigned long long onCpuNs = 0;
        if (stat >> onCpuNs)
            total += double(onCpuNs) / 1e6;
    }
    return total;
}

// A TCP port on 127.0.0.1 that nothing listens on (taken from the kernel and given back).
int closedLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 9;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 9;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

QJsonValue toLoopback(const QJsonValue &value, const QString &origin)
{
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            *it = toLoopback(*it, origin);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = toLoopback(*it, origin);
        return array;
    }
    const QString text = value.toString();
    if (text.startsWith(QLatin1String("https://")) || text.startsWith(QLatin1String("http://")))
        return origin;
    return value;
}

// The bundle's build settings with every address replaced by a closed loopback port.
bool writeLoopbackSettings(const std::filesystem::path &bundleSettings, const std::filesystem::path &target,
                           std::string *problem)
{
    QFile in(QString::fromStdString(bundleSettings.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        *problem = "cannot read " + bundleSettings.string();
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *problem = bundleSettings.string() + " is not a JSON object";
        return false;
    }
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(closedLoopbackPort());
    QSaveFile out(QString::fromStdString(target.string()));
    if (!out.open(QIODevice::WriteOnly)
        || out.write(QJsonDocument(toLoopback(document.object(), origin).toObject()).toJson()) < 0 || !out.commit()) {
        *problem = "cannot write " + target.string();
        return false;
    }
    return true;
}

// One private profile for every run: HOME and the XDG folders, the runtime folder private.
struct Profile {
    std::filesystem::path root;
    std::vector<std::string> environment;

    bool make(std::string *problem)
    {
        char dirTemplate[] = "/tmp/startup_bench_profile.XXXXXX";
        const char *dir = mkdtemp(dirTemplate);
        if (!dir) {
            *problem = "cannot make a temporary folder";
            return false;
        }
        root = dir;
        const std::pair<const char *, const char *> folders[] = {{"HOME", "home"},
                                                                 {"XDG_CONFIG_HOME", "config"},
                                                                 {"XDG_DATA_HOME", "data"},
                                                                 {"XDG_CACHE_HOME", "cache"},
                                                                 {"XDG_STATE_HOME", "state"},
                                                                 {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto &[variable, name] : folders) {
            const std::filesystem::path folder = root / name;
            std::filesystem::create_directories(folder);
            environment.push_back(std::string(variable) + "=" + folder.string());
        }
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        return true;
    }
    ~Profile()
    {
        if (!root.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }
};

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

std::optional<Sample> measure(const Program &program, const std::vector<std::string> &extraEnvironment,
                              double idleSeconds, bool verbose, std::string *problem)
{
    char dirTemplate[] = "/tmp/startup_bench.XXXXXX";
    const char *dir = mkdtemp(dirTemplate);
    if (!dir) {
        *problem = "cannot make a temporary folder";
        return std::nullopt;
    }
    const std::filesystem::path frameFile = std::filesystem::path(dir) / "first_frame";

    auto overridden = [&extraEnvironment](const char *entry) {
        if (std::strncmp(entry, "VANTOREL_FIRST_FRAME_FILE=", 26) == 0)
            return true;
        for (const std::string &extra : extraEnvironment) {
            const size_t nameLength = extra.find('=') + 1;
            if (std::strncmp(entry, extra.c_str(), nameLength) == 0)
                return true;
        }
        return false;
    };
    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e) {
        if (!overridden(*e))
            envStrings.emplace_back(*e);
    }
    envStrings.insert(envStrings.end(), extraEnvironment.begin(), extraEnvironment.end());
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
        const double cpu = cpuMs(pid);
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        if (const auto rss = residentKiB(pid)) {
            sample = Sample{double(*frame - started) / 1e6, cpu, double(*rss) / 1024.0, rendererOf(pid)};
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
    std::fprintf(stderr,
                 "usage: startup_bench [--runs N] [--idle SECONDS] [--host PATH] [--floor PATH] [--settings FILE] "
                 "[--verbose]\n");
}

}  // namespace

int main(int argc, char *argv[])
{
    int runs = 7;
    double idle = 2.0;
    bool verbose = false;
    std::string settings = std::getenv("VANTOREL_BUILD_SETTINGS") ? std::getenv("VANTOREL_BUILD_SETTINGS") : "";
    Program host{"bundle (vantorel)", STARTUP_BENCH_HOST, {}, {}};
    // The bare window on Qt's default (OpenGL; Mesa emulates it on the CPU without a GPU) and on Qt
    // Quick's software renderer, which the host picks where no GPU can be opened.
    Program floor{"bare window, OpenGL", STARTUP_BENCH_FLOOR, {}, {}};
    Program softwareFloor{"bare window, software", STARTUP_BENCH_FLOOR, {}, {"QT_QUICK_BACKEND=software"}};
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
            floor.path = softwareFloor.path = argv[++i];
        else if (arg == "--settings" && hasValue)
            settings = argv[++i];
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

    Profile profile;
    std::string problem;
    if (!profile.make(&problem)) {
        std::fprintf(stderr, "startup_bench: %s\n", problem.c_str());
        return 1;
    }
    if (settings.empty()) {
        const std::filesystem::path loopback = profile.root / "build_settings.json";
        if (!writeLoopbackSettings(std::filesystem::path(host.path).parent_path() / "data" / "build_settings.json",
                                   loopback, &problem)) {
            std::fprintf(stderr, "startup_bench: %s\n", problem.c_str());
            return 1;
        }
        settings = loopback.string();
    }
    std::vector<std::string> environment = profile.environment;
    environment.push_back("VANTOREL_BUILD_SETTINGS=" + settings);

    std::printf("startup_bench: %d runs each, %.1f s idle before reading resident memory\n", runs, idle);
    std::printf("  host:  %s\n  floor: %s\n  build settings: %s\n  profile: %s\n", host.path.c_str(),
                floor.path.c_str(), settings.c_str(), profile.root.c_str());
    // One unmeasured start each warms the file cache.
    for (int round = -1; round < runs; ++round) {
        // Rotate which program goes first.
        std::vector<Program *> order = {&host, &floor, &softwareFloor};
        std::rotate(order.begin(), order.begin() + (round + 3) % 3, order.end());
        for (Program *program : order) {
            std::vector<std::string> programEnvironment = environment;
            programEnvironment.insert(programEnvironment.end(), program->environment.begin(),
                                      program->environment.end());
            const auto sample = measure(*program, programEnvironment, round < 0 ? 0.0 : idle, verbose, &problem);
            if (!sample) {
                std::fprintf(stderr, "startup_bench: %s\n", problem.c_str());
                return 1;
            }
            if (round >= 0) {
                program->samples.push_back(*sample);
                std::printf("  run %d  %-22s  first frame %7.1f ms  CPU %7.1f ms  RSS %6.1f MiB  %s\n", round + 1,
                            program->label.c_str(), sample->startMs, sample->cpuMs, sample->rssMiB,
                            sample->renderer.c_str());
            }
        }
    }

    // Every run of a program drew with one renderer; which one.
    auto rendererOfRuns = [](const Program &p) -> std::optional<std::string> {
        for (const Sample &s : p.samples) {
            if (s.renderer != p.samples.front().renderer)
                return std::nullopt;
        }
        return p.samples.front().renderer;
    };
    for (const Program *p : {&host, &floor, &softwareFloor}) {
        if (!rendererOfRuns(*p)) {
            std::fprintf(stderr, "startup_bench: %s drew with different renderers in different runs\n",
                         p->label.c_str());
            return 1;
        }
    }
    const std::string hostRenderer = *rendererOfRuns(host);
    const Program *sameRenderer = nullptr;
    for (const Program *p : {&floor, &softwareFloor}) {
        if (*rendererOfRuns(*p) == hostRenderer)
            sameRenderer = p;
    }
    if (!sameRenderer) {
        std::fprintf(stderr, "startup_bench: no bare window drew with the host's renderer (%s)\n",
                     hostRenderer.c_str());
        return 1;
    }

    struct Medians {
        double start, cpu, rss;
    };
    auto medians = [](const Program &p) {
        std::vector<double> start, cpu, rss;
        for (const Sample &s : p.samples) {
            start.push_back(s.startMs);
            cpu.push_back(s.cpuMs);
            rss.push_back(s.rssMiB);
        }
        return Medians{median(start), median(cpu), median(rss)};
    };
    std::printf("\nmedians                        start to first frame   CPU to first frame   RSS after %.0f s idle\n",
                idle);
    for (const Program *p : {&host, &floor, &softwareFloor}) {
        const Medians m = medians(*p);
        std::printf("  %-28s %12.1f ms %17.1f ms %15.1f MiB\n", p->label.c_str(), m.start, m.cpu, m.rss);
    }
    const Medians h = medians(host);
    const Medians f = medians(*sameRenderer);
    std::printf("renderer of the host: %s; floor on the same renderer: %s\n", hostRenderer.c_str(),
                sameRenderer->label.c_str());
    std::printf(
        "ratios (bundle / same-renderer floor)  start %.2fx (goal <= 1.30)   CPU %.2fx   RSS %.2fx (goal <= 1.50)\n",
        h.start / f.start, h.cpu / f.cpu, h.rss / f.rss);
    return 0;
}
