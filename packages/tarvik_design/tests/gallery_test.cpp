/*
 * Renders the QML gallery on a real window and, for each theme mode row, saves one plain
 * screenshot plus one per overlay ("sheet", "draggable", "dialog"). initTestCase must run first:
 * it fixes the footer's version data, creates the engine and window, and parents the gallery into
 * the window before creation completes. Each row switches the theme through showThemeMode and
 * posts a snack bar. It then resets the overlays and the snack queue, so the next row starts from
 * the same state.
 */
#include "support/theme_modes.h"
#include "ui/snack_bar_queue.h"
#include "tarvik_about_footer_state.h"
#include "tarvik_theme.h"
#include "ui/ui_theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoroTask>

Q_IMPORT_QML_PLUGIN(Tarvik_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)

Q_DECLARE_METATYPE(TarvikThemeMode)

// The gallery of components in each mode on a real window (Xvfb), saved as PNG files into
// $VANTOREL_SCREENSHOT_DIR (default: screenshots/ in the working directory).
class GalleryTest : public QObject {
    Q_OBJECT

    EngineDependencies deps;  // the footer's version
    QQmlEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
    QQuickItem *gallery = nullptr;
    QDir outDir;

    // Asks for a new frame and waits 300 ms so the window has painted the latest change before it
    // is grabbed, because requestUpdate only schedules the frame.
    QImage grab()
    {
        window->requestUpdate();
        QTest::qWait(300);
        return window->grabWindow();
    }

private slots:
    void initTestCase()
    {
        // A fixed version and build number keep the footer text the same in every screenshot.
        deps.setVersionReader([]() -> QCoro::Task<VersionInfo> {
            VersionInfo info;
            info.version = QStringLiteral("1.0.5");
            info.buildNumber = QStringLiteral("13");
            co_return info;
        });
        outDir = QDir(qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR", QDir::current().filePath("screenshots")));
        QVERIFY(outDir.mkpath("."));
        engine = new QQmlEngine(this);
        deps.installOn(engine);
        engine->addImportPath("qrc:/qt/qml");
        QQmlComponent c(engine, QUrl::fromLocalFile(QStringLiteral(TARVIK_DESIGN_TEST_DIR "/Gallery.qml")));
        window = new QQuickWindow;
        window->resize(1400, 900);
        // beginCreate lets the item be parented into the window's content item before
        // completeCreate, so it is already inside the window when creation finishes.
        QObject *obj = c.beginCreate(engine->rootContext());
        QVERIFY2(obj, qPrintable(c.errorString()));
        gallery = qobject_cast<QQuickItem *>(obj);
        gallery->setParentItem(window->contentItem());
        c.completeCreate();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanupTestCase()
    {
        // The gallery is deleted before the window that holds it; the engine is a child of the
        // test object and is destroyed with it.
        delete gallery;
        delete window;
    }

    void shots_data() { addThemeModeRows(); }
    void shots()
    {
        QFETCH(TarvikThemeMode, mode);
        UiTheme *theme = showThemeMode(*engine, mode);
        QVERIFY(theme);
        SnackBarQueue::instance().clear();
        // The 60000 ms duration keeps the snack bar visible through every grab of the row.
        SnackBarQueue::instance().show(QStringLiteral("Could not open email client"), 60000);
        const QString name = TarvikThemeModeX::name(mode);

        QMetaObject::invokeMethod(gallery, "showOverlays", Q_ARG(QVariant, QString()));
        const QImage plain = grab();
        QVERIFY(!plain.isNull());
        // The page is painted with the mode's page background.
        QCOMPARE(QColor(plain.pixel(plain.width() - 4, plain.height() - 4)).rgb(), theme->data().pageBackground.rgb());
        QVERIFY(plain.save(outDir.filePath("gallery_" + name + ".png")));

        for (const char *overlay : {"sheet", "draggable", "dialog"}) {
            QMetaObject::invokeMethod(gallery, "showOverlays", Q_ARG(QVariant, QString::fromLatin1(overlay)));
            const QImage shot = grab();
            QVERIFY(shot.save(outDir.filePath(QStringLiteral("gallery_%1_%2.png").arg(name, QLatin1String(overlay)))));
        }
        QMetaObject::invokeMethod(gallery, "showOverlays", Q_ARG(QVariant, QString()));
        SnackBarQueue::instance().clear();
    }
};

QTEST_MAIN(GalleryTest)
#include "gallery_test.moc"
