#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

#include "engine/engine_export.h"
#include "engine/engine_project.h"

class QQmlEngine;
class QQuickView;

namespace engine {

class Messenger;
class PluginRegistrar;

// The running engine: the loaded application library, its QML engine and the messenger.
// The application binds to it through Engine::current() from its entry point.
class ENGINE_EXPORT Engine : public QObject {
    Q_OBJECT
public:
    // The engine that loaded the running application, or nullptr.
    static Engine *current();

    const EngineProject &project() const;
    QQmlEngine *qmlEngine() const;
    QQuickView *view() const;
    Messenger *messenger() const;

    // Registrar for a plug-in by its registration name (created on first use, kept).
    PluginRegistrar *registrarForPlugin(const QString &pluginName);
    // Names in the order they were first asked for.
    QStringList registeredPluginNames() const;

    void reloadSystemFonts();

    ~Engine() override;

    // Loads the application library; nullptr with a reason when it is missing or has no entry point.
    static std::unique_ptr<Engine> create(const EngineProject &project, QQuickView *view, QString *error = nullptr);

    // Queues the application's entry point on the event loop (once).
    void run();

    // Called when the view has produced a frame; see ViewController::setNextFrameCallback.
    void setNextFrameCallback(std::function<void()> callback);
    void forceRedraw();

private:
    Engine();
    struct Private;
    std::unique_ptr<Private> d;
};

// Entry-point symbol every application library exports: extern "C" void vantorel_app_main();
inline constexpr const char *kEntryPointSymbol = "vantorel_app_main";

}  // namespace engine
