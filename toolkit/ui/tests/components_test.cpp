#include "snack_bar_queue.h"
#include "ui_theme.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vantorel_UiPlugin)

// The kit's components in a window (offscreen): keyboard and mouse use, accessible names,
// the snack-bar host, images and themed scopes.
class ComponentsTest : public QObject {
    Q_OBJECT

    QQmlEngine *engine = nullptr;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;

    QQuickItem *load(const QByteArray &body)
    {
        root.reset();
        QQmlComponent c(engine);
        c.setData("import QtQuick\nimport QtQuick.Controls\nimport Vantorel.Ui\nItem { width: 600; height: 400\n" + body + "\n}",
                  QUrl("file:///components_test.qml"));
        QObject *obj = c.create();
        if (!obj) {
            qWarning() << c.errorString();
            return nullptr;
        }
        root.reset(qobject_cast<QQuickItem *>(obj));
        root->setParentItem(window->contentItem());
        return root.get();
    }
    QQuickItem *item(const char *name) { return root->findChild<QQuickItem *>(QString::fromLatin1(name)); }
    static QQuickItem *findItem(QQuickItem *from, const QString &name)
    {
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    static QPoint centre(QQuickItem *i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }

private slots:
    void initTestCase()
    {
        engine = new QQmlEngine(this);
        engine->addImportPath("qrc:/qt/qml");
        window = std::make_unique<QQuickWindow>();
        window->resize(600, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanupTestCase()
    {
        root.reset();
        window.reset();
    }

    void switchTileAsksForOtherValue()
    {
        QVERIFY(load("SwitchTile { objectName: 't'; width: 400; title: 'Alert sound'; subtitle: 'Alerts play a sound'; checked: true }"));
        QQuickItem *tile = item("t");
        QSignalSpy toggled(tile, SIGNAL(toggled(bool)));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(tile));
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.first().first().toBool(), false);
        QCOMPARE(tile->property("checked").toBool(), true);  // the owner decides
        tile->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window.get(), Qt::Key_Space);
        QCOMPARE(toggled.count(), 2);
        QCOMPARE(tile->property("focusPolicy").toInt(), int(Qt::StrongFocus));
    }

    void tilesAndButtonsHaveAccessibleNames()
    {
        QVERIFY(load("Column {\n"
                     " IconButton { objectName: 'ib'; iconName: 'refresh'; toolTip: 'Refresh' }\n"
                     " FilledButton { objectName: 'fb'; text: 'Retry'; iconName: 'refresh' }\n"
                     " RadioTile { objectName: 'rt'; width: 300; title: 'Dark'; selected: true }\n"
                     " CheckboxTile { objectName: 'ct'; width: 300; title: 'Also alert me for new videos'; checked: true }\n"
                     " ExtendedFab { objectName: 'fab'; text: 'Choose channels'; iconName: 'tune' }\n"
                     "}"));
        const std::pair<const char *, const char *> names[] = {
            {"ib", "Refresh"}, {"fb", "Retry"}, {"rt", "Dark"}, {"ct", "Also alert me for new videos"}, {"fab", "Choose channels"}};
        for (const auto &[object, name] : names) {
            QQuickItem *i = item(object);
            QVERIFY2(i, object);
            QObject *accessible = qmlAttachedPropertiesObject<QQuickItem>(i, false);
            Q_UNUSED(accessible);
            QQmlExpression e(qmlContext(i), i, "Accessible.name");
            QCOMPARE(e.evaluate().toString(), QString::fromLatin1(name));
            QCOMPARE(i->property("focusPolicy").toInt(), int(Qt::StrongFocus));
        }
    }

    void busyButtonShowsProgressAndIgnoresClicks()
    {
        QVERIFY(load("FilledButton { objectName: 'b'; text: 'Signing in…'; iconName: 'login'; busy: true; enabled: false }"));
        QQuickItem *b = item("b");
        QQuickItem *progress = b->findChild<QQuickItem *>("buttonProgress");
        QVERIFY(progress && progress->isVisible());
        QSignalSpy clicked(b, SIGNAL(clicked()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(b));
        QCOMPARE(clicked.count(), 0);
    }

    void textFieldErrorAndEnter()
    {
        QVERIFY(load("OutlinedTextField { objectName: 'f'; width: 300; label: 'Channel'; errorText: 'Bad'; prefixIconName: 'alternate_email' }"));
        QQuickItem *f = item("f");
        QQuickItem *error = f->findChild<QQuickItem *>("errorText");
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->property("text").toString(), QString("Bad"));
        QSignalSpy accepted(f, SIGNAL(accepted()));
        f->forceActiveFocus();
        for (char ch : QByteArray("@abc"))
            QTest::keyClick(window.get(), ch);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(f->property("text").toString(), QString("@abc"));
        QCOMPARE(accepted.count(), 1);
        f->setProperty("errorText", QString());
        QVERIFY(!error->isVisible());
    }

    void segmentedButtonReportsChoice()
    {
        QVERIFY(load("SegmentedButton { objectName: 's'; segments: ['All time', 'Last 30 days']; currentIndex: 0 }"));
        QQuickItem *s = item("s");
        QSignalSpy selected(s, SIGNAL(selected(int)));
        QQuickItem *second = findItem(s, "segment1");
        QVERIFY(second);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(second));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toInt(), 1);
    }

    void snackBarHostShowsOneAtATime()
    {
        SnackBarQueue::instance().clear();
        QVERIFY(load("SnackBarHost { objectName: 'host' }"));
        QQuickItem *bar = item("snackBar");
        QVERIFY(bar && !bar->isVisible());
        SnackBarQueue::instance().show("first", 50);
        SnackBarQueue::instance().show("second", 50);
        QVERIFY(bar->isVisible());
        QCOMPARE(item("snackBarText")->property("text").toString(), QString("first"));
        QTRY_COMPARE(item("snackBarText")->property("text").toString(), QString("second"));
        QTRY_VERIFY(!bar->isVisible());
    }

    void pullToRefreshAsksOnceWhenPulledFarEnough()
    {
        QVERIFY(load("ListView { id: list; objectName: 'list'; anchors.fill: parent; model: 0 }\n"
                     "PullToRefresh { objectName: 'ptr'; anchors.fill: parent; flickable: list }"));
        QQuickItem *ptr = item("ptr");
        QSignalSpy requested(ptr, SIGNAL(refreshRequested()));
        QPoint p(300, 40);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, p);
        for (int i = 0; i < 30; ++i) {
            p.ry() += 10;
            QTest::mouseMove(window.get(), p, 16);
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, p, 16);
        QTRY_COMPARE(requested.count(), 1);
    }

    void avatarFallsBackUnlessImageLoads()
    {
        QTemporaryDir dir;
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString file = dir.filePath("a.png");
        QVERIFY(image.save(file));
        QVERIFY(load("Column {\n"
                     " Avatar { objectName: 'none' }\n"
                     " Avatar { objectName: 'plainHttp'; source: 'http://127.0.0.1:1/a.png' }\n"
                     " Avatar { objectName: 'local'; source: '" + QUrl::fromLocalFile(file).toEncoded() + "' }\n"
                     "}"));
        QVERIFY(!item("none")->property("loaded").toBool());
        QVERIFY(!item("plainHttp")->property("loaded").toBool());
        QTRY_VERIFY(item("local")->property("loaded").toBool());
    }

    void scopeMakesTextReadableOnFixedSurface()
    {
        auto *holder = engine->singletonInstance<ThemeHolder *>(qmlTypeId("Vantorel.Ui", 1, 0, "Theme"));
        QVERIFY(holder);
        QVERIFY(load("ThemeScope { surfaceColor: '#052156'; width: 300; height: 100\n"
                     " ListTile { objectName: 'inside'; width: 300; title: 'On navy' } }\n"
                     "ListTile { objectName: 'outside'; y: 200; width: 300; title: 'On page' }"));
        const QColor inside = item("inside")->findChild<QQuickItem *>("tileTitle")->property("color").value<QColor>();
        const QColor outside = item("outside")->findChild<QQuickItem *>("tileTitle")->property("color").value<QColor>();
        QCOMPARE(outside, holder->current()->data().onSurface);
        QVERIFY(contrastRatio(inside, QColor(0xFF052156)) >= 4.5);
    }
};

QTEST_MAIN(ComponentsTest)
#include "components_test.moc"
