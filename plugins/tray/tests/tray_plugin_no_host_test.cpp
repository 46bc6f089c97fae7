// The tray plug-in on a desktop without a notification area (bare Xvfb, an empty private bus).
#include <QApplication>

#include "tests/tray_test_support.h"

class TrayPluginNoHostTest : public QObject {
    Q_OBJECT
private slots:
    void noNotificationArea()
    {
        TrayAppSide app;
        QCOMPARE(app.call(QStringLiteral("isAvailable")).value, QVariant(false));
        // The icon can still be made (it shows once a notification area turns up).
        const QVariantMap args{
            {"title", "Vantorel"}, {"toolTip", "Vantorel — live alerts"}, {"iconPath", TRAY_TEST_ICON}};
        const engine::MethodReply reply = app.call(QStringLiteral("initSystemTray"), args);
        QVERIFY2(reply.ok, qPrintable(reply.errorMessage));
        QCOMPARE(app.call(QStringLiteral("isAvailable")).value, QVariant(false));
        QVERIFY(app.call(QStringLiteral("setContextMenu"),
                         QVariantMap{{"items", QVariantList{QVariantMap{{"kind", "separator"}}}}})
                    .ok);
        QVERIFY(app.call(QStringLiteral("destroy")).ok);
    }

    void popUpWithoutMenuDoesNothing()
    {
        TrayAppSide app;
        QVERIFY(app.call(QStringLiteral("popUpContextMenu")).ok);
    }
};

int main(int argc, char *argv[])
{
    PrivateBus bus;
    if (!becomeSessionBus(bus))
        return 1;
    QApplication application(argc, argv);
    TrayPluginNoHostTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tray_plugin_no_host_test.moc"
