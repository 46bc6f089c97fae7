/*
 * Tests RouterView from the statically linked QML plugin against a live Router. It writes two
 * small QML pages to a temporary folder and creates the view with the router as an initial
 * property. It then drives the router and waits for the view's depth and currentItem to follow. It
 * checks that creating the view starts the router. It also checks that a route whose page cannot
 * be loaded shows a placeholder that carries the location.
 */
#include "router/router.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the statically built plugin so the "import Vantorel.Router" in the component below
// resolves.
Q_IMPORT_QML_PLUGIN(Vantorel_RouterPlugin)

// RouterView keeps a StackView in step with the router, with placeholders for missing pages.
class RouterViewTest : public QObject {
    Q_OBJECT

    QString pageDir;

    // Read through the property system because the view's type is known only on the QML side.
    QQuickItem *currentItem(QQuickItem *view) { return view->property("currentItem").value<QQuickItem *>(); }

private slots:
    void initTestCase()
    {
        pageDir = QDir::temp().filePath("router_view_test_pages");
        QDir().mkpath(pageDir);
        // The pages are real files so that routes /a and /b load; each sets an objectName to
        // identify it and declares a tag property.
        for (const char *name : {"A", "B"}) {
            QFile f(pageDir + "/" + name + ".qml");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("import QtQuick\nItem { objectName: \"page") + name + "\"; property string tag }\n");
        }
    }

    void followsRouter()
    {
        bool closed = false;
        Router router({{"/a", QUrl::fromLocalFile(pageDir + "/A.qml")},
                       {"/b", QUrl::fromLocalFile(pageDir + "/B.qml")},
                       {"/missing", QUrl("qrc:/nowhere/Missing.qml")}},
                      "/a", [&](const RouterState &s) -> std::optional<QString> {
                          // Once closed is set, every location except /missing is redirected
                          // there.
                          if (closed && s.matchedLocation != "/missing")
                              return QString("/missing");
                          return std::nullopt;
                      });
        QQmlEngine engine;
        engine.addImportPath("qrc:/qt/qml");
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vantorel.Router\nRouterView { width: 300; height: 200 }", QUrl());
        QScopedPointer<QObject> object(
            component.createWithInitialProperties({{"router", QVariant::fromValue(&router)}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *view = qobject_cast<QQuickItem *>(object.data());
        // start() was never called here, so creating the view must have started the router.
        QVERIFY(router.started());
        QCOMPARE(view->property("depth").toInt(), 1);
        QCOMPARE(currentItem(view)->objectName(), QString("pageA"));

        router.push("/b");
        // QTRY_COMPARE processes events until the value matches or a timeout expires, since the
        // view may update after the signal.
        QTRY_COMPARE(view->property("depth").toInt(), 2);
        QTRY_COMPARE(currentItem(view)->objectName(), QString("pageB"));

        // The properties map sets the tag property on the created page item.
        router.pushPage(QUrl::fromLocalFile(pageDir + "/A.qml"), {{"tag", "plain"}});
        QTRY_COMPARE(view->property("depth").toInt(), 3);
        QCOMPARE(currentItem(view)->property("tag").toString(), QString("plain"));

        router.pop();
        QTRY_COMPARE(view->property("depth").toInt(), 2);

        closed = true;
        // The shown location /b now redirects to /missing, which replaces the stack with a single
        // entry.
        router.refresh();
        QTRY_COMPARE(view->property("depth").toInt(), 1);
        // Missing.qml does not exist, so the view must show its placeholder page for that
        // location.
        QCOMPARE(currentItem(view)->objectName(), QString("placeholderPage"));
        QCOMPARE(currentItem(view)->property("location").toString(), QString("/missing"));
    }
};

QTEST_MAIN(RouterViewTest)
#include "router_view_test.moc"
