// Screenshots of the application root's own screens at 1280 x 720 on a real window (Xvfb): the
// start-up error screen as start-up shows it (before any theme is read), and the waiting screen
// in the four theme modes, themed as the root themes it. PNG files go to $VANTOREL_SCREENSHOT_DIR.

#include "startup.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Renders each screen into a 1280 x 720 window, grabs it and writes a PNG named after the current
// data tag into outDir.
class StartupScreenshotsTest : public QObject {
    Q_OBJECT

    QDir outDir;

    void save(QQuickWindow *window, const QString &name)
    {
        // The 300 ms wait after requestUpdate gives the window time to render a frame before
        // grabWindow; the size check then fails if the window was not sized to 1280 x 720.
        window->requestUpdate();
        QTest::qWait(300);
        const QImage image = window->grabWindow();
        QCOMPARE(image.size(), QSize(1280, 720));
        QVERIFY(image.save(outDir.filePath(name + u".png"_s)));
    }

private slots:
    void initTestCase()
    {
        // Falls back to a screenshots folder under the current directory when
        // VANTOREL_SCREENSHOT_DIR is unset; mkpath makes sure the folder exists.
        outDir = QDir(qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR", QDir::current().filePath(u"screenshots"_s)));
        QVERIFY(outDir.mkpath(u"."_s));
    }

    void startupError_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("startup_error")
            << u"Could not initialise Firebase.\n\nPlatformException(bad-options, apiKey must not be empty)"_s;
        // One sentence is repeated four times so the message runs over many lines on the error
        // screen.
        QTest::newRow("startup_error_long")
            << (u"Could not initialise Firebase.\n\nPlatformException(network-request-failed, "_s
                + QString(
                      u"A network error (such as timeout, interrupted connection or unreachable host) has occurred. "_s)
                      .repeated(4)
                + u")"_s);
    }
    void startupError()
    {
        QFETCH(QString, message);
        QQuickView view;
        view.resize(1280, 720);
        // Start-up's own routine fills the view, so no theme is read before the grab; the root
        // object name confirms the error screen loaded.
        startup::showStartupError(&view, message);
        QVERIFY(view.rootObject());
        QCOMPARE(view.rootObject()->objectName(), u"startupError"_s);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        save(&view, QString::fromLatin1(QTest::currentDataTag()));
    }

    void splash_data()
    {
        QTest::addColumn<int>("mode");
        // Modes 0 to 3 follow the order light, dark, classic, high contrast, matching the tag
        // names.
        QTest::newRow("splash_light") << 0;
        QTest::newRow("splash_dark") << 1;
        QTest::newRow("splash_classic") << 2;
        QTest::newRow("splash_highContrast") << 3;
    }
    void splash()
    {
        QFETCH(int, mode);
        QQmlEngine engine;
        // Lets the engine find the modules the inline QML imports from the resource tree.
        engine.addImportPath(u"qrc:/qt/qml"_s);
        // The inline Binding reads shotMode to set Theme.current before the splash screen draws.
        engine.rootContext()->setContextProperty(u"shotMode"_s, mode);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Vantorel.Ui
            import Tarvik.Design
            import Vantorel.App
            Window {
                id: root
                width: 1280; height: 720; visible: true
                Binding { target: Theme; property: "current"; value: TarvikTheming.themeForMode(shotMode) }
                readonly property UiTheme theme: Theme.current
                Material.theme: theme.dark ? Material.Dark : Material.Light
                Material.primary: theme.primary
                Material.accent: theme.primary
                Material.background: theme.pageBackground
                Material.foreground: theme.onSurface
                SplashScreen { anchors.fill: parent }
            })",
                          QUrl());
        // root owns the created Window and deletes it when the test ends; the QML sets visible
        // itself, so no show() is needed.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // The cast fails if the root is not a QQuickWindow, and the exposure wait then fails the
        // test.
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        save(window, QString::fromLatin1(QTest::currentDataTag()));
    }
};

QTEST_MAIN(StartupScreenshotsTest)
#include "startup_screenshots_test.moc"
