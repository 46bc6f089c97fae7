/*
 * Drives ViewController end to end against the application library named by ENGINE_TEST_APP.
 * Construction yields either an engine, a hidden QQuickView of the requested size and the
 * process-wide current engine, or no engine plus a warning and an error text. The other tests
 * check what a built controller provides: the entry point runs from the event loop with its
 * arguments, and method channels reach the application and back. They also check that registrars
 * are kept by name and that one-shot next-frame callbacks fire only once content exists.
 */
#include <QGuiApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "engine/view_controller.h"

#include <chrono>

using engine::ViewController;

namespace {

// Starts from the data folder layout and replaces only the application library and entry point
// arguments, so each test chooses which library the controller loads.
engine::EngineProject projectFor(const QString &application, const QStringList &arguments = {})
{
    engine::EngineProject project = engine::EngineProject::fromDataFolder("data");
    project.m_application = application;
    project.setEntryPointArguments(arguments);
    return project;
}

QString testApp() { return qEnvironmentVariable("ENGINE_TEST_APP"); }

}  // namespace

class EngineViewControllerTest : public QObject {
    Q_OBJECT
private slots:
    void refusesBrokenApplication_data();
    void refusesBrokenApplication();
    void createsEngineAndView();
    void runsEntryPointOnEventLoop();
    void channelsThroughTheApplication();
    void registrarsByName();
    void nextFrame_data();
    void nextFrame();
    void frameBeforeCallbackIsRemembered();
    void itemFrameFile();
    void dpiForScreen();

private:
    QTemporaryDir m_dir;
};

void EngineViewControllerTest::refusesBrokenApplication_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QVERIFY(m_dir.isValid());
    const QString text = m_dir.filePath("text/app.so");
    QDir().mkpath(m_dir.filePath("text"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a library\n");
    file.close();
    QTest::newRow("missing") << m_dir.filePath("missing/app.so") << "does not exist";
    // Passing the folder itself must give the same reason as a missing file, so a directory is not
    // accepted as a library.
    QTest::newRow("folder") << m_dir.path() << "does not exist";
    QTest::newRow("not a library") << text << "cannot be loaded";
    // Here the expected reason is the entry point's symbol name, so the error has to name what the
    // library lacks.
    QTest::newRow("no entry point") << qEnvironmentVariable("ENGINE_TEST_NO_ENTRY_APP") << "vantorel_app_main";
}

void EngineViewControllerTest::refusesBrokenApplication()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // The controller must log a warning with this prefix; QTest fails the row if none arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ViewController: "));
    ViewController controller(640, 480, projectFor(path));
    QVERIFY(!controller.engine());
    QVERIFY(!engine::Engine::current());
    QVERIFY2(controller.error().contains(reason), qPrintable(controller.error()));
    // Nothing is shown, and the calls that need an engine do nothing.
    QVERIFY(!controller.view() || !controller.view()->isVisible());
    controller.forceRedraw();
    // The callback fails the test if it ever runs; the short wait gives the event loop a chance to
    // deliver a frame that should not exist.
    controller.setNextFrameCallback([] { QFAIL("no frame without an engine"); });
    QTest::qWait(10);
}

void EngineViewControllerTest::createsEngineAndView()
{
    {
        ViewController controller(320, 200, projectFor(testApp()));
        QVERIFY2(controller.engine(), qPrintable(controller.error()));
        QVERIFY(controller.view());
        QCOMPARE(controller.view()->size(), QSize(320, 200));
        QCOMPARE(controller.view()->resizeMode(), QQuickView::SizeRootObjectToView);
        QVERIFY(!controller.view()->isVisible());
        QCOMPARE(engine::Engine::current(), controller.engine());
        QCOMPARE(controller.engine()->view(), controller.view());
        QCOMPARE(controller.engine()->qmlEngine(), static_cast<QQmlEngine *>(controller.view()->engine()));
        QCOMPARE(controller.engine()->project().applicationLibraryPath(), testApp());
    }
    QVERIFY(!engine::Engine::current());

    // A zero width is refused, and the warning is expected to quote the requested size as width x
    // height.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ViewController: .*0x720"));
    ViewController empty(0, 720, projectFor(testApp()));
    QVERIFY(!empty.engine());
}

void EngineViewControllerTest::runsEntryPointOnEventLoop()
{
    // The empty and non-ASCII entries check that arguments reach the application unchanged and in
    // order.
    const QStringList arguments{"first", "", QString::fromUtf8("ünï 日本"), "--flag=1"};
    ViewController controller(100, 100, projectFor(testApp(), arguments));
    engine::Engine *engine = controller.engine();
    QVERIFY(engine);
    // The test application sets this property from its entry point, so its being invalid right
    // after construction shows the entry point is deferred to the event loop.
    QVERIFY(!engine->property("testAppArguments").isValid());
    QTRY_VERIFY(engine->property("testAppArguments").isValid());
    QCOMPARE(engine->property("testAppArguments").toStringList(), arguments);
    // Once only.
    engine->setProperty("testAppArguments", QVariant());
    // After the property is cleared, a second run() must not call the entry point again, which the
    // short wait then confirms.
    engine->run();
    QTest::qWait(20);
    QVERIFY(!engine->property("testAppArguments").isValid());
}

void EngineViewControllerTest::channelsThroughTheApplication()
{
    ViewController controller(100, 100, projectFor(testApp()));
    engine::Engine *engine = controller.engine();
    QVERIFY(engine);
    // The application calls "test/plugin" "hello" from its entry point.
    engine::MethodChannel plugin(engine->messenger(), "test/plugin", engine::ChannelSide::plugin);
    plugin.setMethodCallHandler([](const QString &method, const QVariant &args, engine::MethodResult result) {
        result.success(QVariantMap{{"method", method}, {"args", args}});
    });
    QTRY_VERIFY(engine->property("pluginReply").isValid());
    QCOMPARE(engine->property("pluginReply"),
             QVariant(QVariantMap{{"method", "hello"}, {"args", QVariantMap{{"from", "app"}}}}));

    // And answers "test/echo" on its side.
    std::optional<engine::MethodReply> reply;
    plugin.invokeMethod("ignored", {}, {});
    engine::MethodChannel echo(engine->messenger(), "test/echo", engine::ChannelSide::plugin);
    // The application's echo handler returns the arguments as its result; any other method gets
    // the not-implemented error checked below.
    echo.invokeMethod("echo", QVariantList{1, "two"}, [&](const engine::MethodReply &r) { reply = r; });
    QTRY_VERIFY(reply.has_value());
    QVERIFY(reply->ok);
    QCOMPARE(reply->value, QVariant(QVariantList{1, "two"}));
    reply.reset();
    echo.invokeMethod("other", {}, [&](const engine::MethodReply &r) { reply = r; });
    QTRY_VERIFY(reply.has_value());
    QCOMPARE(reply->errorCode, QStringLiteral("not-implemented"));
}

void EngineViewControllerTest::registrarsByName()
{
    ViewController controller(100, 100, projectFor(testApp()));
    engine::Engine *engine = controller.engine();
    QVERIFY(engine);
    // Asked for "b" before "a": registrars are created on first request, the same name returns the
    // same object, and the name list keeps request order rather than sorting.
    engine::PluginRegistrar *b = engine->registrarForPlugin("b");
    engine::PluginRegistrar *a = engine->registrarForPlugin("a");
    QVERIFY(a != b);
    QCOMPARE(engine->registrarForPlugin("b"), b);
    QCOMPARE(b->pluginName(), QStringLiteral("b"));
    QCOMPARE(b->messenger(), engine->messenger());
    QCOMPARE(b->view(), static_cast<QQuickWindow *>(controller.view()));
    QCOMPARE(engine->registeredPluginNames(), (QStringList{"b", "a"}));
}

void EngineViewControllerTest::nextFrame_data()
{
    QTest::addColumn<bool>("asRoot");
    QTest::newRow("root source") << true;
    QTest::newRow("child item") << false;
}

void EngineViewControllerTest::nextFrame()
{
    QFETCH(bool, asRoot);
    ViewController controller(100, 100, projectFor(testApp()));
    QVERIFY(controller.engine());
    int frames = 0;
    controller.setNextFrameCallback([&] { ++frames; });
    controller.forceRedraw();
    // No content, no frame.
    QTest::qWait(50);
    QCOMPARE(frames, 0);

    if (asRoot) {
        const QString qml = m_dir.filePath("Root.qml");
        QFile file(qml);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nItem {}\n");
        file.close();
        controller.view()->setSource(QUrl::fromLocalFile(qml));
        QVERIFY(controller.view()->rootObject());
    } else {
        new QQuickItem(controller.view()->contentItem());
    }
    // Adding content does not run the callback synchronously; it arrives with a later frame, and
    // frames are produced while the view stays hidden.
    QCOMPARE(frames, 0);
    QTRY_COMPARE(frames, 1);
    QVERIFY(!controller.view()->isVisible());

    // One-shot: a forced redraw without a new callback calls nobody; with one it does.
    controller.forceRedraw();
    QTest::qWait(20);
    QCOMPARE(frames, 1);
    controller.setNextFrameCallback([&] { frames += 10; });
    controller.forceRedraw();
    QTRY_COMPARE(frames, 11);
}

void EngineViewControllerTest::frameBeforeCallbackIsRemembered()
{
    ViewController controller(100, 100, projectFor(testApp()));
    QVERIFY(controller.engine());
    new QQuickItem(controller.view()->contentItem());
    // Lets a frame for the new item happen before any callback is set; setting one afterwards must
    // still be answered, from the event loop.
    QTest::qWait(30);
    bool called = false;
    controller.setNextFrameCallback([&] { called = true; });
    QVERIFY(!called);  // not from inside the call
    QTRY_VERIFY(called);
}

// With VANTOREL_ITEM_FRAME_FILE and VANTOREL_ITEM_FRAME_NAME set, the first presented frame that
// shows a visible item of that name (with rows, when it has a count) writes its time, once.
void EngineViewControllerTest::itemFrameFile()
{
    const QString file = m_dir.filePath("item_frame");
    // The variables are unset right after construction, so the controller is expected to read them
    // only while it is being built.
    qputenv("VANTOREL_ITEM_FRAME_FILE", file.toUtf8());
    qputenv("VANTOREL_ITEM_FRAME_NAME", "rows");
    ViewController controller(200, 200, projectFor(testApp()));
    qunsetenv("VANTOREL_ITEM_FRAME_FILE");
    qunsetenv("VANTOREL_ITEM_FRAME_NAME");
    QVERIFY(controller.engine());

    const QString qml = m_dir.filePath("Rows.qml");
    QFile source(qml);
    QVERIFY(source.open(QIODevice::WriteOnly));
    // Two items share the name: a hidden Rectangle, and a ListView whose model starts at 0 rows;
    // rowCount aliases that model, so setting it later gives the list rows.
    source.write("import QtQuick\n"
                 "Item {\n"
                 "  property alias rowCount: list.model\n"
                 "  Rectangle { objectName: \"rows\"; visible: false; width: 10; height: 10 }\n"
                 "  ListView { id: list; objectName: \"rows\"; anchors.fill: parent; model: 0\n"
                 "             delegate: Text { text: index } }\n"
                 "}\n");
    source.close();
    QQuickView *view = controller.view();
    view->setSource(QUrl::fromLocalFile(qml));
    QVERIFY(view->rootObject());
    int frames = 0;
    // Queued so the counter changes on the test thread, whichever thread emits frameSwapped.
    connect(
        view, &QQuickWindow::frameSwapped, this, [&] { ++frames; }, Qt::QueuedConnection);
    view->show();
    // Two frames or more make the missing file meaningful: frames happened, but neither named item
    // qualified.
    QTRY_VERIFY(frames >= 2);
    // An invisible item and an empty list of that name do not count.
    QVERIFY(!QFile::exists(file));

    // Three rows make the ListView a visible item of that name with rows, so the next presented
    // frame writes the file.
    view->rootObject()->setProperty("rowCount", 3);
    QTRY_VERIFY(QFile::exists(file));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    bool ok = false;
    const qint64 at = written.readAll().trimmed().toLongLong(&ok);
    QVERIFY(ok);
    // The written time is expected on the steady clock in nanoseconds, so it must be positive and
    // not later than this reading.
    const qint64 now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    QVERIFY(at > 0 && at <= now);
    written.close();

    // Once only.
    QVERIFY(QFile::remove(file));
    // Waits for at least one frame after the removal, so a second write would have had its chance
    // to happen.
    const int seen = frames;
    view->update();
    QTRY_VERIFY(frames > seen);
    QTest::qWait(50);
    QVERIFY(!QFile::exists(file));
}

void EngineViewControllerTest::dpiForScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // The expected value is the logical DPI scaled by the device pixel ratio and rounded, e.g. 96
    // × 1.5 = 144.
    const int expected = qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio());
    QCOMPARE(ViewController::dpiForScreen(screen), expected);
    QCOMPARE(ViewController::dpiForScreen(nullptr), expected);
}

QTEST_MAIN(EngineViewControllerTest)
#include "engine_view_controller_test.moc"
