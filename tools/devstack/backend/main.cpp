// The local stand-in back end: serves the REST API on 127.0.0.1 until it is stopped.
#include "dev_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <cstdio>

#include <sys/types.h>
#include <signal.h>
#include <unistd.h>

// Parses and checks the options, starts the back end, then runs the event loop until a stop signal
// or, with --watch-pid, until the watched process is gone. Bad arguments exit with 2, a failed
// bind with 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantorel_devbackend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in back end on 127.0.0.1 (REST API, control API under /_control/)."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption printPort(QStringLiteral("print-port"),
                                       QStringLiteral("Print the port on standard output once listening."));
    const QCommandLineOption projectId(QStringLiteral("project-id"),
                                       QStringLiteral("Firebase project id the ID tokens must name."),
                                       QStringLiteral("id"), QStringLiteral("demo-vantorel"));
    const QCommandLineOption alertEvery(QStringLiteral("alert-every"),
                                        QStringLiteral("Emit a live alert every N seconds (0: never)."),
                                        QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption watchPid(QStringLiteral("watch-pid"), QStringLiteral("Exit when this process has ended."),
                                      QStringLiteral("pid"));
    parser.addOptions({port, printPort, projectId, alertEvery, watchPid});
    parser.process(app);

    bool ok = false;
    // The range check matters because the value is narrowed to quint16 at start(): 70000 would
    // otherwise wrap to port 4464.
    const uint portValue = parser.value(port).toUInt(&ok);
    if (!ok || portValue > 65535) {
        std::fprintf(stderr, "vantorel_devbackend: --port must be 0..65535\n");
        return 2;
    }
    const int every = parser.value(alertEvery).toInt(&ok);
    if (!ok || every < 0) {
        std::fprintf(stderr, "vantorel_devbackend: --alert-every must be a whole number of seconds\n");
        return 2;
    }

    DevBackend::Options options;
    options.projectId = parser.value(projectId);
    DevBackend backend(options);
    const quint16 bound = backend.start(quint16(portValue));
    if (bound == 0) {
        std::fprintf(stderr, "vantorel_devbackend: cannot listen on 127.0.0.1:%u\n", portValue);
        return 1;
    }
    // Seconds become milliseconds here; 0 leaves alerts off.
    backend.setAlertSchedule(every * 1000);
    // Only the number goes to standard output, flushed at once, so a parent reading the pipe gets
    // the port before any other text; the human-readable line below goes to standard error.
    if (parser.isSet(printPort)) {
        std::printf("%u\n", unsigned(bound));
        std::fflush(stdout);
    }
    std::fprintf(stderr, "vantorel_devbackend: listening on http://127.0.0.1:%u (project %s)\n", unsigned(bound),
                 qPrintable(options.projectId));

    QTimer watcher;
    if (parser.isSet(watchPid)) {
        // Text that is not a number gives 0, and the pid > 0 test below then keeps the watcher
        // from ever quitting.
        const pid_t pid = pid_t(parser.value(watchPid).toLongLong());
        QObject::connect(&watcher, &QTimer::timeout, &app, [pid] {
            // Signal 0 delivers nothing and only asks whether the process can be signalled; a
            // nonzero result (no such process, or no permission) ends the loop.
            if (pid > 0 && ::kill(pid, 0) != 0)
                QCoreApplication::quit();
        });
        watcher.start(1000);
    }
    // All state is in memory: on a stop signal there is nothing to save.
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    // Ctrl+C ends the process the same immediate way, skipping destructors and exit handlers.
    std::signal(SIGINT, [](int) { std::_Exit(0); });
    return app.exec();
}
