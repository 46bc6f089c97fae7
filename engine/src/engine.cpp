/*
 * Loads the application's shared library, resolves its entry point and surrounds it with a
 * messenger, a frame tracker and per-plug-in registrars for one Qt Quick view. create() checks the
 * view and the library path, loads the library with unloading prevented, resolves
 * kEntryPointSymbol, then builds the engine and makes it the current one. run() queues the entry
 * point once on the event loop, and the application reaches the engine from there through
 * current(). Frame callbacks and forced redraws go straight to the FrameTracker.
 */
#include "engine/engine.h"

#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QQuickView>

#include <exception>
#include <utility>
#include <vector>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "src/frame_tracker.h"

namespace engine {

namespace {
// Set by each successful create(), so the newest engine wins; cleared only by the destructor of
// the engine it still points to.
Engine *g_current = nullptr;
}

// messenger and frames are children of the engine but are deleted by hand in the destructor so
// their order is fixed; registrars is a vector so registeredPluginNames() keeps first-request
// order.
struct Engine::Private {
    EngineProject project;
    // A QPointer because the view is owned elsewhere; it turns null if the view is destroyed,
    // which qmlEngine() and reloadSystemFonts() check.
    QPointer<QQuickView> view;
    Messenger *messenger = nullptr;
    FrameTracker *frames = nullptr;
    std::unique_ptr<QLibrary> library;
    void (*entryPoint)() = nullptr;
    // Makes run() queue the entry point at most once, however often it is called.
    bool started = false;
    std::vector<std::pair<QString, std::unique_ptr<PluginRegistrar>>> registrars;
};

Engine::Engine() : d(std::make_unique<Private>()) {}

Engine::~Engine()
{
    // A later create() may already have replaced g_current; only clear it while it still names
    // this engine.
    if (g_current == this)
        g_current = nullptr;
    // Plug-ins hang off the messenger; they go before their registrars and the frame tracker.
    delete d->messenger;
    d->messenger = nullptr;
    delete d->frames;
    d->frames = nullptr;
    d->registrars.clear();
    // The library stays loaded: the application's types and objects may outlive this engine.
}

Engine *Engine::current() { return g_current; }

std::unique_ptr<Engine> Engine::create(const EngineProject &project, QQuickView *view, QString *error)
{
    // Every early return goes through here, so a caller that passes error always gets a reason
    // along with the null result.
    auto fail = [error](const QString &text) -> std::unique_ptr<Engine> {
        if (error)
            *error = text;
        return nullptr;
    };
    if (!view)
        return fail(QStringLiteral("There is no view for the engine."));

    const QString path = project.applicationLibraryPath();
    if (path.isEmpty())
        return fail(QStringLiteral("The engine project names no application library."));
    // Checked before loading so a missing path, or a folder, gets a plain message instead of the
    // loader's error text.
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The application library \"%1\" does not exist.").arg(path));

    auto library = std::make_unique<QLibrary>(path);
    // PreventUnloadHint keeps the code mapped after the QLibrary object is destroyed, as the
    // destructor relies on.
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load())
        return fail(
            QStringLiteral("The application library \"%1\" cannot be loaded: %2").arg(path, library->errorString()));
    // resolve() returns null when the symbol is absent; the cast assumes the extern "C" void()
    // signature that kEntryPointSymbol documents.
    auto entryPoint = reinterpret_cast<void (*)()>(library->resolve(kEntryPointSymbol));
    if (!entryPoint) {
        return fail(QStringLiteral("The application library \"%1\" has no entry point \"%2\".")
                        .arg(path, QLatin1String(kEntryPointSymbol)));
    }

    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<Engine> engine(new Engine());
    engine->d->project = project;
    engine->d->view = view;
    engine->d->library = std::move(library);
    engine->d->entryPoint = entryPoint;
    engine->d->messenger = new Messenger(engine.get());
    engine->d->frames = new FrameTracker(view, engine.get());
    // Both return at once unless their environment variables name output files.
    recordFirstFramePresented(view);
    recordItemFramePresented(view);
    g_current = engine.get();
    // Clearing on success leaves no stale reason from an earlier failed attempt.
    if (error)
        error->clear();
    return engine;
}

const EngineProject &Engine::project() const { return d->project; }

QQmlEngine *Engine::qmlEngine() const { return d->view ? d->view->engine() : nullptr; }

QQuickView *Engine::view() const { return d->view; }

Messenger *Engine::messenger() const { return d->messenger; }

// Linear lookup by name. On a miss a registrar is appended with the current messenger and view, so
// the same name always returns the same pointer; vector growth moves only the unique_ptr, so that
// pointer stays valid as long as the engine.
PluginRegistrar *Engine::registrarForPlugin(const QString &pluginName)
{
    for (const auto &[name, registrar] : d->registrars) {
        if (name == pluginName)
            return registrar.get();
    }
    d->registrars.emplace_back(pluginName, std::make_unique<PluginRegistrar>(pluginName, d->messenger, d->view.data()));
    return d->registrars.back().second.get();
}

QStringList Engine::registeredPluginNames() const
{
    QStringList names;
    for (const auto &entry : d->registrars)
        names << entry.first;
    return names;
}

void Engine::reloadSystemFonts()
{
    // Qt resolves system fonts through fontconfig when text is laid out; a redraw lets the view
    // pick up what changed.
    if (d->view)
        d->view->update();
}

void Engine::run()
{
    if (d->started)
        return;
    d->started = true;
    // Queued with the engine as context: the entry point runs on a later turn of the event loop,
    // after the caller of run() has returned, and not at all if the engine is destroyed first.
    // Exceptions are caught and logged so none reaches Qt's event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            try {
                d->entryPoint();
            } catch (const std::exception &e) {
                qWarning("Engine: the application's entry point failed: %s", e.what());
            } catch (...) {
                qWarning("Engine: the application's entry point failed.");
            }
        },
        Qt::QueuedConnection);
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    d->frames->setNextFrameCallback(std::move(callback));
}

void Engine::forceRedraw() { d->frames->forceRedraw(); }

}  // namespace engine
