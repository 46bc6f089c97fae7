/*
 * Creates a Qt Quick view of the requested size and the engine for it, then starts the
 * application. On failure the view or the engine stays null, error() holds the reason and a
 * warning is logged; the destructor removes the engine before the view.
 */
#include "engine/view_controller.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>

#include "engine/engine.h"

namespace engine {

struct ViewController::Private {
    std::unique_ptr<QQuickView> view;
    std::unique_ptr<Engine> engine;
    QString error;
};

ViewController::ViewController(int width, int height, const EngineProject &project) : d(std::make_unique<Private>())
{
    // qobject_cast rejects a plain QCoreApplication as well as a missing application object.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        d->error = QStringLiteral("A view needs a running QGuiApplication.");
    } else if (width <= 0 || height <= 0) {
        d->error = QStringLiteral("A view of %1x%2 pixels cannot be made.").arg(width).arg(height);
    } else {
        d->view = std::make_unique<QQuickView>();
        // The QML root object follows the window size.
        d->view->setResizeMode(QQuickView::SizeRootObjectToView);
        d->view->resize(width, height);
        d->engine = Engine::create(project, d->view.get(), &d->error);
    }
    // Catches all three failures; without an engine, run() is never called.
    if (!d->engine) {
        qWarning("ViewController: %s", qUtf8Printable(d->error));
        return;
    }
    d->engine->run();
}

ViewController::~ViewController()
{
    // The engine and its plug-ins first: they may still refer to the view.
    d->engine.reset();
    d->view.reset();
}

Engine *ViewController::engine() const { return d->engine.get(); }

QQuickView *ViewController::view() const { return d->view.get(); }

QString ViewController::error() const { return d->error; }

void ViewController::forceRedraw()
{
    if (d->engine)
        d->engine->forceRedraw();
}

void ViewController::setNextFrameCallback(std::function<void()> callback)
{
    if (d->engine)
        d->engine->setNextFrameCallback(std::move(callback));
}

int ViewController::dpiForScreen(const QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    // Logical DPI times the device pixel ratio, e.g. 96 × 2 = 192; 96 is used only when no screen
    // exists at all.
    return qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio());
}

}  // namespace engine
