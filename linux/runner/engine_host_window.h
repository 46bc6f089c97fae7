#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

#include <memory>

#include "engine/engine_project.h"

namespace engine {
class Engine;
class ViewController;
}

// The program's top-level window: the engine's view, with the plug-ins registered, hidden until
// the engine has drawn its next frame. Ends the event loop once the window has been closed
// (hiding it does not).
class EngineHostWindow : public QObject {
public:
    explicit EngineHostWindow(engine::EngineProject project);
    ~EngineHostWindow() override;

    // Title, origin and size in logical pixels. False when the view controller has no engine or
    // no view, or the native window cannot be made; nothing is shown then.
    bool createNativeWindow(const QString &title, const QPoint &origin, const QSize &size);

    // Shows the window (restoring it when minimised or hidden to the tray), raises and activates
    // it. Before the first frame it does nothing: the window shows itself then.
    void bringForward();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showOnFirstFrame();
    void quitWhenClosed();

    engine::EngineProject m_project;
    bool m_firstFrameShown = false;
    std::unique_ptr<engine::ViewController> m_viewController;
};

// The seven native plug-ins, in their order.
void registerPlugins(engine::Engine *engine);
