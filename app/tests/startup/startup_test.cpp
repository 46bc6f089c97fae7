/*
 * Runs startup::run end to end with a real Identity whose messenger is served by FakeCore, a
 * method channel that answers initializeCore and initializeApp. Each test then checks what the
 * QQuickView shows: the "startupError" root with its message when initialisation fails, else
 * "appRoot". FakeCore records each method called and the options sent, and rejects initializeApp
 * when failWith is set. The build settings set once in initTestCase supply the options startup
 * forwards.
 */
#include "core/app_dependencies.h"
#include "errors/exception.h"
#include "build_settings/build_settings.h"
#include "identity/identity.h"
#include "startup.h"
#include "support/await.h"

#include <engine/method_channel.h>

#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

// The app's entry point, called once before any build settings exist.
extern "C" void vantorel_app_main();

namespace {
// A stand-in for the identity provider's core plug-in on a private messenger.
struct FakeCore {
    engine::Messenger messenger;
    // Plugin side of the channel on its own messenger. An Identity built with &messenger sends its
    // calls here.
    engine::MethodChannel channel{&messenger, QStringLiteral("vantorel/firebase_core"), engine::ChannelSide::plugin};
    QVariantList apps;
    QString failWith;
    QStringList calls;
    QVariantMap lastOptions;

    FakeCore()
    {
        // initializeCore answers with apps, which is empty by default, so startup goes on to
        // initialise the default app. initializeApp keeps the options, fails with code bad-options
        // when failWith is set, and otherwise echoes the arguments. Any other method is answered
        // notImplemented.
        channel.setMethodCallHandler([this](const QString &method, const QVariant &args, engine::MethodResult result) {
            calls << method;
            if (method == QLatin1String("initializeCore"))
                return result.success(apps);
            if (method == QLatin1String("initializeApp")) {
                lastOptions = args.toMap().value(QStringLiteral("options")).toMap();
                if (!failWith.isEmpty())
                    return result.error(QStringLiteral("bad-options"), failWith);
                return result.success(args);
            }
            result.notImplemented();
        });
    }
};

// Returns nullptr for a null root rather than dereferencing it.
QQuickItem *findByName(QQuickItem *root, const QString &name)
{
    return root ? root->findChild<QQuickItem *>(name) : nullptr;
}
}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        vantorel_app_main();  // with no engine it only logs: nothing to bind to
        BuildSettings::setInstance(QJsonObject{{"apiBaseUrl", "http://127.0.0.1:9"},
                                               {"firebase", QJsonObject{{"apiKey", "k"},
                                                                        {"appId", "a"},
                                                                        {"messagingSenderId", "1"},
                                                                        {"projectId", "p"},
                                                                        {"authDomain", "d"},
                                                                        {"storageBucket", "b"}}}});
    }

    void failedInitialisationShowsOnlyTheErrorScreen()
    {
        FakeCore core;
        core.failWith = QStringLiteral("apiKey must not be empty");
        Identity identity(&core.messenger);
        QQuickView view;
        awaitTask(startup::run(&view, identity));

        QQuickItem *root = view.rootObject();
        QVERIFY(root);
        QCOMPARE(root->objectName(), QStringLiteral("startupError"));
        QCOMPARE(findByName(root, "startupErrorHeading")->property("text").toString(),
                 QStringLiteral("Vantorel failed to start"));
        // The channel error reaches the screen as PlatformException(code, message) after the
        // step's own sentence.
        QCOMPARE(findByName(root, "startupErrorMessage")->property("text").toString(),
                 QStringLiteral(
                     "Could not initialise Firebase.\n\nPlatformException(bad-options, apiKey must not be empty)"));
        // Nothing after the failed step ran: the sign-in state was never read.
        QCOMPARE(core.calls, (QStringList{"initializeCore", "initializeApp"}));
        // Reading the sign-in state comes after Firebase initialisation, so it stays unknown.
        QVERIFY(!identity.isStateKnown());
    }

    void initialisesTheDefaultAppWithTheBuildOptions()
    {
        FakeCore core;
        Identity identity(&core.messenger);
        QQuickView view;
        awaitTask(startup::run(&view, identity));
        QCOMPARE(core.calls, (QStringList{"initializeCore", "initializeApp"}));
        QCOMPARE(core.lastOptions.value("apiKey").toString(), QStringLiteral("k"));
        // QVariantMap keys come out sorted, so this checks that exactly the six firebase keys of
        // the build settings were sent, with nothing extra.
        QCOMPARE(core.lastOptions.keys(),
                 (QStringList{"apiKey", "appId", "authDomain", "messagingSenderId", "projectId", "storageBucket"}));
        QVERIFY(view.rootObject());
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("appRoot"));
        QVERIFY(identity.isStateKnown());
    }

    void existingAppIsUsedUnchanged()
    {
        FakeCore core;
        // An existing app named [DEFAULT] makes startup use it, so initializeApp is never called.
        core.apps = {QVariantMap{{"name", "[DEFAULT]"}}};
        Identity identity(&core.messenger);
        QQuickView view;
        awaitTask(startup::run(&view, identity));
        QCOMPARE(core.calls, (QStringList{"initializeCore"}));
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("appRoot"));
    }

    void dependenciesAreRequired()
    {
        QQmlEngine engine;
        // of throws StateError both when no dependencies were installed on the engine and when
        // given a null object.
        QVERIFY_THROWS_EXCEPTION(StateError, AppDependencies::of(&engine));
        QVERIFY_THROWS_EXCEPTION(StateError, AppDependencies::of(static_cast<const QObject *>(nullptr)));
        // Null services are accepted here; the test only checks that installOn makes of return
        // this same instance.
        AppDependencies deps(nullptr, nullptr, nullptr, nullptr);
        deps.installOn(&engine);
        QCOMPARE(&AppDependencies::of(&engine), &deps);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
