// Firestore and screen information answer "not-implemented" to every method; the others to
// every method they do not know.
#include <QTest>

#include <functional>
#include <optional>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "firebase_auth/firebase_auth_plugin.h"
#include "firebase_firestore/firebase_firestore_plugin.h"
#include "screen_info/screen_info_plugin.h"
#include "tray/tray_plugin.h"
#include "url_opener/url_opener_plugin.h"
#include "window_control/window_control_plugin.h"

using RegisterFunction = void (*)(engine::PluginRegistrar *);
// Lets a QTest data column hold a plain registration function pointer, so each row can register a
// different plug-in through the same test body.
Q_DECLARE_METATYPE(RegisterFunction)

class PluginsSkeletonTest : public QObject {
    Q_OBJECT
private slots:
    void answersNotImplemented_data();
    void answersNotImplemented();
};

void PluginsSkeletonTest::answersNotImplemented_data()
{
    QTest::addColumn<RegisterFunction>("registerPlugin");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("message");
    // Only the Firestore and screen-information rows give expected wording; it names the feature
    // and quotes the method that was called.
    QTest::newRow("firestore") << &registerFirebaseFirestorePlugin << "vantorel/firebase_firestore"
                               << "Firestore is not available in this build (method \"noSuchMethod\").";
    QTest::newRow("screen info") << &registerScreenInfoPlugin << "vantorel/screen_info"
                                 << "Screen information is not available in this build (method \"noSuchMethod\").";
    QTest::newRow("auth") << &registerFirebaseAuthPlugin << "vantorel/firebase_auth"
                          << "";
    QTest::newRow("tray") << &registerTrayPlugin << "vantorel/tray"
                          << "";
    QTest::newRow("url opener") << &registerUrlOpenerPlugin << "vantorel/url_opener"
                                << "";
    QTest::newRow("window control") << &registerWindowControlPlugin << "vantorel/window_control"
                                    << "";
}

void PluginsSkeletonTest::answersNotImplemented()
{
    QFETCH(RegisterFunction, registerPlugin);
    QFETCH(QString, channel);
    QFETCH(QString, message);
    engine::Messenger messenger;
    // Each row gets a fresh messenger and registrar, so no channel handler from an earlier row can
    // answer in its place.
    engine::PluginRegistrar registrar("name", &messenger, nullptr);
    registerPlugin(&registrar);
    // Every entry point must return quietly on a null registrar; the tray, for one, checks for it
    // before constructing anything.
    registerPlugin(nullptr);  // ignored

    engine::MethodChannel app(&messenger, channel, engine::ChannelSide::app);
    std::optional<engine::MethodReply> reply;
    // The reply comes back through the callback, possibly after a trip through the event loop, so
    // it is captured into an optional and polled.
    app.invokeMethod("noSuchMethod", QVariantMap{{"a", 1}}, [&](const engine::MethodReply &r) { reply = r; });
    // QTRY_VERIFY keeps processing events until the condition holds or its timeout passes, which
    // lets a queued reply be delivered.
    QTRY_VERIFY(reply.has_value());
    QVERIFY(!reply->ok);
    QCOMPARE(reply->errorCode, QStringLiteral("not-implemented"));
    // QVERIFY2 prints the actual error message when the expected text is not found in it.
    QVERIFY2(reply->errorMessage.contains(message), qPrintable(reply->errorMessage));
}

QTEST_GUILESS_MAIN(PluginsSkeletonTest)
#include "plugins_skeleton_test.moc"
