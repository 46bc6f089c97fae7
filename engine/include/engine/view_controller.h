#pragma once

#include <functional>
#include <memory>

#include "engine/engine_export.h"
#include "engine/engine_project.h"

class QQuickView;
class QScreen;

namespace engine {

class Engine;

// Owns a Qt Quick view of a given size and the engine running in it. Either may be missing
// when creation failed; callers check engine() and view().
class ENGINE_EXPORT ViewController {
public:
    ViewController(int width, int height, const EngineProject &project);
    ~ViewController();

    Engine *engine() const;
    QQuickView *view() const;
    QString error() const;

    void forceRedraw();
    void setNextFrameCallback(std::function<void()> callback);

    static int dpiForScreen(const QScreen *screen);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace engine
