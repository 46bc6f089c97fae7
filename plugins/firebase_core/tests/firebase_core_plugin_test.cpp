/*
 * Tests the firebase_core plug-in over a real messenger. Each test gets a fresh messenger and
 * registrar with the plug-in registered, and call() invokes methods from the app side of the same
 * channel, then waits for the reply. The tests cover initialising the default and named apps,
 * refused duplicates, the checks on arguments and options with their error codes and message
 * fragments, an unknown method, and the registry accessor that other plug-ins use.
 */
#include <QTest>

#include <optional>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "firebase_core/firebase_app_registry.h"
#include "firebase_core/firebase_core_plugin.h"

using firebase_core::FirebaseAppRegistry;

namespace {

// Every option is set here; apiKey, appId and projectId are the required ones, and the apiKey
// value is later checked to stay out of error messages.
QVariantMap goodOptions()
{
    return {{"apiKey", "key-123"},         {"appId", "1:2:web:3"},         {"messagingSenderId", "2"},
            {"projectId", "demo-project"}, {"authDomain", "demo.example"}, {"storageBucket", "demo.bucket"}};
}

}  // namespace

class FirebaseCorePluginTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void initializeDefaultApp();
    void namedAppsAndDuplicates();
    void badOptions_data();
    void badOptions();
    void unknownMethod();

private:
    engine::MethodReply call(const QString &method, const QVariant &arguments = {});

    std::unique_ptr<engine::Messenger> m_messenger;
    std::unique_ptr<engine::PluginRegistrar> m_registrar;
};

// A fresh messenger per test gives an empty registry, because the registry and the plug-in both
// live as children of the messenger.
void FirebaseCorePluginTest::init()
{
    m_messenger = std::make_unique<engine::Messenger>();
    m_registrar = std::make_unique<engine::PluginRegistrar>("firebase_core", m_messenger.get(), nullptr);
    registerFirebaseCorePlugin(m_registrar.get());
}

void FirebaseCorePluginTest::cleanup()
{
    // The messenger is released first, taking the plug-in and the registry with it; the registrar
    // is released after it.
    m_messenger.reset();
    m_registrar.reset();
}

engine::MethodReply FirebaseCorePluginTest::call(const QString &method, const QVariant &arguments)
{
    // A channel of the same name on the app side reaches the plug-in's handler through the shared
    // messenger.
    engine::MethodChannel channel(m_messenger.get(), "vantorel/firebase_core", engine::ChannelSide::app);
    std::optional<engine::MethodReply> reply;
    channel.invokeMethod(method, arguments, [&](const engine::MethodReply &r) { reply = r; });
    // The wait processes events for up to two seconds; a call that gets no answer returns a
    // default-constructed reply instead of blocking.
    if (!QTest::qWaitFor([&] { return reply.has_value(); }, 2000))
        return {};
    return *reply;
}

void FirebaseCorePluginTest::initializeDefaultApp()
{
    engine::MethodReply reply = call("initializeCore");
    QVERIFY(reply.ok);
    QCOMPARE(reply.value, QVariant(QVariantList{}));

    QVariantMap options = goodOptions();
    // Unknown option keys are dropped, so the reply matches the good options alone.
    options.insert("unknownOption", "ignored");
    reply = call("initializeApp", QVariantMap{{"options", options}});
    QVERIFY2(reply.ok, qPrintable(reply.errorMessage));
    const QVariantMap expected{{"name", "[DEFAULT]"}, {"options", goodOptions()}};
    QCOMPARE(reply.value, QVariant(expected));

    reply = call("initializeCore");
    QCOMPARE(reply.value, QVariant(QVariantList{expected}));

    // The host-side accessor the other plug-ins use.
    const FirebaseAppRegistry *registry = FirebaseAppRegistry::forMessenger(m_messenger.get());
    QVERIFY(registry);
    // A second lookup returns the same registry instead of making a new one.
    QCOMPARE(FirebaseAppRegistry::forMessenger(m_messenger.get()), registry);
    const auto app = registry->app();
    QVERIFY(app);
    QCOMPARE(app->options.apiKey, QStringLiteral("key-123"));
    QCOMPARE(app->options.projectId, QStringLiteral("demo-project"));
    QCOMPARE(app->options.storageBucket, QStringLiteral("demo.bucket"));
    QVERIFY(!registry->app("other"));
    QVERIFY(!FirebaseAppRegistry::forMessenger(nullptr));
}

void FirebaseCorePluginTest::namedAppsAndDuplicates()
{
    QVariantMap minimal{{"apiKey", "k"}, {"appId", "a"}, {"projectId", "p"}};
    // A named app is added before the default one; apps keep the order they were added in, so
    // "second" comes first in the list below.
    QVERIFY(call("initializeApp", QVariantMap{{"name", "second"}, {"options", minimal}}).ok);
    QVERIFY(call("initializeApp", QVariantMap{{"name", "[DEFAULT]"}, {"options", goodOptions()}}).ok);

    // Leaving out the name means "[DEFAULT]", which already exists, so the call is refused.
    engine::MethodReply reply = call("initializeApp", QVariantMap{{"options", minimal}});
    QCOMPARE(reply.errorCode, QStringLiteral("duplicate-app"));
    QVERIFY(reply.errorMessage.contains("[DEFAULT]"));
    reply = call("initializeApp", QVariantMap{{"name", "second"}, {"options", goodOptions()}});
    QCOMPARE(reply.errorCode, QStringLiteral("duplicate-app"));

    // The first options stay; optional ones that were left out are empty.
    const QVariantList apps = call("initializeCore").value.toList();
    QCOMPARE(apps.size(), 2);
    QCOMPARE(apps[0].toMap()["name"], QVariant("second"));
    // authDomain was not given for "second", so it reads as an empty string.
    QCOMPARE(apps[0].toMap()["options"].toMap()["authDomain"], QVariant(QString()));
    QCOMPARE(apps[1].toMap()["options"], QVariant(goodOptions()));
}

void FirebaseCorePluginTest::badOptions_data()
{
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    auto without = [](const char *key) {
        QVariantMap o = goodOptions();
        o.remove(key);
        return QVariant(QVariantMap{{"options", o}});
    };
    auto with = [](const char *key, const QVariant &value) {
        QVariantMap o = goodOptions();
        o.insert(key, value);
        return QVariant(QVariantMap{{"options", o}});
    };
    // Missing arguments, or arguments that are not a map, are refused as bad-arguments before any
    // option is read.
    QTest::newRow("no arguments") << QVariant() << "bad-arguments"
                                  << "options";
    QTest::newRow("arguments not a map") << QVariant(QVariantList{}) << "bad-arguments"
                                         << "options";
    // Missing options arrive as an empty variant, which readOptions refuses as not a map.
    QTest::newRow("no options") << QVariant(QVariantMap{{"name", "x"}}) << "bad-options"
                                << "\"options\"";
    QTest::newRow("options not a map") << QVariant(QVariantMap{{"options", "k"}}) << "bad-options"
                                       << "\"options\"";
    QTest::newRow("apiKey missing") << without("apiKey") << "bad-options"
                                    << "\"apiKey\" is missing";
    QTest::newRow("appId missing") << without("appId") << "bad-options"
                                   << "\"appId\" is missing";
    QTest::newRow("projectId missing") << without("projectId") << "bad-options"
                                       << "\"projectId\" is missing";
    // A null value counts as missing, not as a value that is not text.
    QTest::newRow("apiKey null") << with("apiKey", QVariant()) << "bad-options"
                                 << "\"apiKey\" is missing";
    QTest::newRow("apiKey empty") << with("apiKey", "") << "bad-options"
                                  << "\"apiKey\" is empty";
    QTest::newRow("projectId empty") << with("projectId", "") << "bad-options"
                                     << "\"projectId\" is empty";
    QTest::newRow("apiKey a number") << with("apiKey", 42) << "bad-options"
                                     << "\"apiKey\" must be text";
    QTest::newRow("appId a list") << with("appId", QVariantList{"a"}) << "bad-options"
                                  << "\"appId\" must be text";
    // Optional fields must still be text when they are given.
    QTest::newRow("authDomain a number") << with("authDomain", 1) << "bad-options"
                                         << "\"authDomain\" must be text";
    // A name, when given, must be non-empty text; a number or an empty string is refused as
    // bad-arguments.
    QTest::newRow("name empty") << QVariant(QVariantMap{{"name", ""}, {"options", goodOptions()}}) << "bad-arguments"
                                << "\"name\"";
    QTest::newRow("name a number") << QVariant(QVariantMap{{"name", 3}, {"options", goodOptions()}}) << "bad-arguments"
                                   << "\"name\"";
}

void FirebaseCorePluginTest::badOptions()
{
    QFETCH(QVariant, arguments);
    QFETCH(QString, code);
    QFETCH(QString, message);
    const engine::MethodReply reply = call("initializeApp", arguments);
    QVERIFY(!reply.ok);
    QCOMPARE(reply.errorCode, code);
    // Only a fragment of the message is matched, so the wording around it can change.
    QVERIFY2(reply.errorMessage.contains(message), qPrintable(reply.errorMessage));
    // Nothing was initialised, and the key never appears in the message.
    QVERIFY(!reply.errorMessage.contains("key-123"));
    QCOMPARE(call("initializeCore").value, QVariant(QVariantList{}));
}

void FirebaseCorePluginTest::unknownMethod()
{
    // deleteApp has no handler, so the plug-in answers notImplemented; the reply carries that code
    // and names the method in its message.
    const engine::MethodReply reply = call("deleteApp", QVariantMap{{"name", "[DEFAULT]"}});
    QCOMPARE(reply.errorCode, QStringLiteral("not-implemented"));
    QVERIFY(reply.errorMessage.contains("deleteApp"));
}

QTEST_GUILESS_MAIN(FirebaseCorePluginTest)
#include "firebase_core_plugin_test.moc"
