#include "core/routing/app_router.h"
#include "identity/identity.h"
#include "tarvik_theme.h"
#include "tarvik_theme_service.h"
#include "ui/ui_theme.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

extern "C" void vantorel_app_main();

// Main.qml offscreen: splash until the sign-in state is known, then the routed page in the page
// slot under the banner and badge slots, painted and styled with the current mode's theme.
class AppShellTest : public QObject {
    Q_OBJECT

    template <typename T = QQuickItem>
    static T *find(QQuickView &view, const char *name)
    {
        return view.rootObject()->findChild<T *>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        // Keeps the application library linked in (its QML module lives there).
        volatile auto keep = &vantorel_app_main;
        Q_UNUSED(keep);
    }

    void shellFollowsSignInStateAndTheme()
    {
        TarvikThemeService::mode().set(TarvikThemeMode::light);
        QQuickView view;
        view.engine()->addImportPath("qrc:/qt/qml");
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(800, 600);
        view.setSource(QUrl("qrc:/qt/qml/Vantorel/App/Main.qml"));
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().value(0).toString()));
        view.show();

        QTRY_VERIFY(find(view, "splashScreen"));
        QVERIFY(!find(view, "shell"));

        Identity::instance().setState(std::nullopt);
        QTRY_VERIFY(find(view, "shell"));
        QTRY_VERIFY(!find(view, "splashScreen"));
        for (const char *slot : {"bannerSlot", "badgeSlot", "pageSlot"})
            QVERIFY2(find(view, slot), slot);
        auto *pageSlot = find(view, "pageSlot");
        auto *routerView = find(view, "routerView");
        QVERIFY(routerView);
        QCOMPARE(routerView->parentItem(), pageSlot);
        QTRY_COMPARE(appRouter().location(), QString("/login"));
        QTRY_COMPARE(routerView->property("depth").toInt(), 1);
        QVERIFY(routerView->property("currentItem").value<QQuickItem *>());

        // The theme object of the mode is the current theme; the page is painted with it.
        auto *background = find(view, "shellBackground");
        QVERIFY(background);
        QCOMPARE(background->property("color").value<QColor>(), TarvikThemes::light()->data().pageBackground);
        TarvikThemeService::mode().set(TarvikThemeMode::dark);
        QTRY_COMPARE(background->property("color").value<QColor>(), TarvikThemes::dark()->data().pageBackground);
        QQmlExpression current(qmlContext(view.rootObject()), view.rootObject(), "Theme.current");
        QCOMPARE(current.evaluate().value<QObject *>(), static_cast<QObject *>(TarvikThemes::dark()));
        // Qt Quick Controls in the shell follow the theme.
        auto *shell = find(view, "shell");
        QQmlExpression material(qmlContext(shell), shell, "[Material.theme, Material.primary]");
        const QVariantList values = material.evaluate().toList();
        QVERIFY2(!material.hasError(), qPrintable(material.error().toString()));
        QCOMPARE(values.value(0).toInt(), 1);  // Material.Dark
        QCOMPARE(values.value(1).value<QColor>(), TarvikThemes::dark()->data().primary);

        // Signing in moves to the dashboard.
        Identity::instance().setState(IdentityUser{"u1", "Ada", "", ""});
        QTRY_COMPARE(appRouter().location(), QString("/live"));
        QTRY_COMPARE(routerView->property("depth").toInt(), 1);
        appRouter().push("/settings");
        QTRY_COMPARE(routerView->property("depth").toInt(), 2);
        Identity::instance().setState(std::nullopt);
        QTRY_COMPARE(routerView->property("depth").toInt(), 1);
        QCOMPARE(appRouter().location(), QString("/login"));
    }
};

QTEST_MAIN(AppShellTest)
#include "app_shell_test.moc"
