// The application library the engine and host tests load as data/app.so.
//
// VANTOREL_TEST_MODE chooses what it does:
//   (unset)  marks the engine, answers "test/echo" and calls "test/plugin" "hello" (in-process tests);
//   args     reports what it saw, then closes the still hidden window;
//   full     reports, calls plug-in channels, sets its content after a pause, closes once shown;
//   hide     sets its content, hides the shown window, shows and closes a second window, then
//            closes the main window;
//   stay     sets its content and reports when shown; stays until it is ended.
// What it saw goes as JSON into the file VANTOREL_TEST_REPORT names.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickView>
#include <QSaveFile>
#include <QTimer>
#include <QWindow>

#include "engine/engine.h"
#include "engine/method_channel.h"

namespace {

// Collects JSON values under keys for the host tests; each set rewrites the whole report file, so
// a reader always sees every key set so far.
class Reporter : public QObject {
public:
    explicit Reporter(QObject *parent) : QObject(parent) {}

    void set(const QString &key, const QJsonValue &value)
    {
        m_report.insert(key, value);
        const QString path = qEnvironmentVariable("VANTOREL_TEST_REPORT");
        if (path.isEmpty())
            return;
        // QSaveFile replaces the target only on commit, so a reader never sees half a report; if
        // opening fails, the key stays in memory only.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(m_report).toJson());
            file.commit();
        }
    }
    bool has(const QString &key) const { return m_report.contains(key); }

private:
    QJsonObject m_report;
};

QJsonObject replyToJson(const engine::MethodReply &reply)
{
    return {{"ok", reply.ok},
            {"value", QJsonValue::fromVariant(reply.value)},
            {"errorCode", reply.errorCode},
            {"errorMessage", reply.errorMessage}};
}

QJsonArray rect(const QRect &r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The full, hide and stay modes all load this root QML from the resources.
void setRoot(QQuickView *view) { view->setSource(QUrl(QStringLiteral("qrc:/engine_test/Root.qml"))); }

void runInProcess(engine::Engine *engine)
{
    // Read by the in-process tests, which wait for this property to know the entry point has run.
    engine->setProperty("testAppArguments", engine->project().entryPointArguments());
    // Heap-allocated so the echo handler keeps answering after the entry point returns.
    auto *echo = new engine::MethodChannel(engine->messenger(), QStringLiteral("test/echo"), engine::ChannelSide::app);
    echo->setMethodCallHandler([](const QString &method, const QVariant &arguments, engine::MethodResult result) {
        if (method == QLatin1String("echo"))
            result.success(arguments);
        else
            result.notImplemented();
    });
    engine::MethodChannel plugin(engine->messenger(), QStringLiteral("test/plugin"), engine::ChannelSide::app);
    // The reply callback holds only a QPointer, so it sets pluginReply only if the engine still
    // exists when the reply comes back; an error reply stores its code instead of a value.
    QPointer<engine::Engine> guard(engine);
    plugin.invokeMethod(QStringLiteral("hello"), QVariantMap{{"from", "app"}},
                        [guard](const engine::MethodReply &reply) {
                            if (guard)
                                guard->setProperty("pluginReply", reply.ok ? reply.value : QVariant(reply.errorCode));
                        });
}

void reportStart(Reporter *report, engine::Engine *engine)
{
    QQuickView *view = engine->view();
    report->set("entered", true);
    report->set("arguments", QJsonArray::fromStringList(engine->project().entryPointArguments()));
    report->set("isCurrent", engine::Engine::current() == engine);
    report->set("visibleAtEntry", view->isVisible());
    report->set("title", view->title());
    report->set("geometry", rect(view->geometry()));
    report->set("framePosition", QJsonArray{view->framePosition().x(), view->framePosition().y()});
    report->set("devicePixelRatio", view->devicePixelRatio());
    report->set("software", QQuickWindow::sceneGraphBackend() == QLatin1String("software"));
    report->set("plugins", QJsonArray::fromStringList(engine->registeredPluginNames()));
    // The version block is reported only when that resource exists in the build.
    QFile versionBlock(QStringLiteral(":/vantorel/version_block.json"));
    if (versionBlock.open(QIODevice::ReadOnly))
        report->set("versionBlock", QJsonDocument::fromJson(versionBlock.readAll()).object());
}

void runFull(Reporter *report, engine::Engine *engine)
{
    QQuickView *view = engine->view();
    reportStart(report, engine);

    // Closes the window 50 ms after the last of the six awaited keys arrives, whichever callback
    // that is, so the report is complete before the window goes.
    auto maybeClose = [report, view] {
        if (report->has("shown") && report->has("frameSwapped") && report->has("core") && report->has("firestore")
            && report->has("missing") && report->has("badArguments"))
            QTimer::singleShot(50, view, [view] { view->close(); });
    };
    struct Call {
        const char *key;
        const char *channel;
        const char *method;
        QVariant arguments;
    };
    const Call calls[] = {
        {"core", "vantorel/firebase_core", "initializeCore", {}},
        {"firestore", "vantorel/firebase_firestore", "collection", {}},
        {"missing", "vantorel/no_such_plugin", "anything", {}},
        {"badArguments", "vantorel/firebase_core", "initializeCore", QVariant::fromValue(QRect(1, 2, 3, 4))},
    };
    // Each channel is a local that ends with its loop pass; the reply callback captures only the
    // report, the key and maybeClose.
    for (const Call &call : calls) {
        engine::MethodChannel channel(engine->messenger(), QString::fromLatin1(call.channel), engine::ChannelSide::app);
        const QString key = QString::fromLatin1(call.key);
        channel.invokeMethod(QString::fromLatin1(call.method), call.arguments,
                             [report, key, maybeClose](const engine::MethodReply &reply) {
                                 report->set(key, replyToJson(reply));
                                 maybeClose();
                             });
    }
    // Only the first change to visible is recorded, with whether the root was already set and the
    // geometry at that moment.
    QObject::connect(view, &QWindow::visibleChanged, report, [report, view, maybeClose](bool visible) {
        if (!visible || report->has("shown"))
            return;
        report->set("shown", true);
        report->set("rootSetBeforeShown", view->rootObject() != nullptr);
        report->set("geometryWhenShown", rect(view->geometry()));
        maybeClose();
    });
    // Queued so the handler runs in the report object's thread, whichever thread emits the signal;
    // only the first frame is recorded.
    QObject::connect(
        view, &QQuickWindow::frameSwapped, report,
        [report, view, maybeClose] {
            if (report->has("frameSwapped"))
                return;
            report->set("frameSwapped", true);
            report->set("visibleAtFrame", view->isVisible());
            maybeClose();
        },
        Qt::QueuedConnection);
    // The root is set only after a pause, and whether the window was already visible by then is
    // recorded first.
    QTimer::singleShot(150, view, [report, view] {
        report->set("visibleBeforeRoot", view->isVisible());
        setRoot(view);
    });
}

void runHide(Reporter *report, engine::Engine *engine)
{
    QQuickView *view = engine->view();
    reportStart(report, engine);
    QObject::connect(view, &QWindow::visibleChanged, report, [report, view](bool visible) {
        if (!visible || report->has("shown"))
            return;
        report->set("shown", true);
        // Deferred so the hide happens after the visibleChanged handler returns, not inside it.
        QTimer::singleShot(0, view, [report, view] {
            view->hide();
            // A separate top-level window, shown briefly and closed after 100 ms while the main
            // window is hidden.
            auto *other = new QWindow();
            other->resize(100, 100);
            other->show();
            QTimer::singleShot(100, other, [other] { other->close(); });
            // This key is written only if the process is still running 400 ms later; its value is
            // true when the main window stayed hidden.
            QTimer::singleShot(400, view, [report, view] {
                report->set("aliveAfterHide", !view->isVisible());
                view->close();
            });
        });
    });
    setRoot(view);
}

}  // namespace

// The exported symbol the engine looks up by name; it does nothing when there is no current
// engine.
extern "C" Q_DECL_EXPORT void vantorel_app_main()
{
    engine::Engine *engine = engine::Engine::current();
    if (!engine)
        return;
    const QString mode = qEnvironmentVariable("VANTOREL_TEST_MODE");
    // With no mode set, the in-process path runs and no Reporter is created.
    if (mode.isEmpty()) {
        runInProcess(engine);
        return;
    }
    // Parented to the engine so it is destroyed with it, which also ends the connections that use
    // it as context.
    auto *report = new Reporter(engine);
    if (mode == QLatin1String("args")) {
        reportStart(report, engine);
        engine->view()->close();
    } else if (mode == QLatin1String("full")) {
        runFull(report, engine);
    } else if (mode == QLatin1String("hide")) {
        runHide(report, engine);
    } else if (mode == QLatin1String("stay")) {
        report->set("windowId", QString::number(engine->view()->winId()));
        QObject::connect(engine->view(), &QWindow::visibleChanged, report, [report](bool visible) {
            if (visible)
                report->set("shown", true);
        });
        setRoot(engine->view());
    }
}
