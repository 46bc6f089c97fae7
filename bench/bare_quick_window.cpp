// A bare Qt Quick window of the host's size and place: the floor of the start-up benchmark.
// Writes the steady-clock time of its first presented frame into VANTOREL_FIRST_FRAME_FILE.
#include <QGuiApplication>
#include <QQuickView>

#include <atomic>
#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setTitle(QStringLiteral("Bare"));
    view.setFramePosition(QPoint(10, 10));
    view.resize(1280, 720);
    view.setSource(QUrl(QStringLiteral("qrc:/bench/Bare.qml")));

    const QByteArray path = qgetenv("VANTOREL_FIRST_FRAME_FILE");
    std::atomic_bool written{false};
    if (!path.isEmpty()) {
        QObject::connect(&view, &QQuickWindow::frameSwapped, [&path, &written] {
            if (written.exchange(true))
                return;
            const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
            const QByteArray partial = path + ".part";
            if (FILE *f = std::fopen(partial.constData(), "w")) {
                std::fprintf(f, "%lld\n", static_cast<long long>(now));
                std::fclose(f);
                std::rename(partial.constData(), path.constData());
            }
        });
    }
    view.show();
    return app.exec();
}
