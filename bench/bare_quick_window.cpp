// A bare Qt Quick window of the host's size and place: the floor of the start-up benchmark.
// Writes the steady-clock time of its first presented frame into VANTOREL_FIRST_FRAME_FILE.
#include "common/bare_view.h"
#include "common/bench_support.h"
#include "engine/frame_stamp.h"

#include <QGuiApplication>

#include <atomic>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickView view;
    bench::setUpBareView(view, QStringLiteral("Bare"));

    const QByteArray path = qgetenv("VANTOREL_FIRST_FRAME_FILE");
    std::atomic_bool written{false};
    if (!path.isEmpty()) {
        QObject::connect(&view, &QQuickWindow::frameSwapped, [&path, &written] {
            if (!written.exchange(true))
                engine::writeSteadyClockNow(path);
        });
    }
    view.show();
    return app.exec();
}
