#include "startup.h"

#include "async/background.h"
#include "build_settings/build_settings.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "identity/identity.h"
#include "update_service.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

namespace startup {

namespace {
const QUrl kStartupErrorQml(QStringLiteral("qrc:/qt/qml/Vantorel/App/StartupError.qml"));
const QUrl kMainQml(QStringLiteral("qrc:/qt/qml/Vantorel/App/Main.qml"));

void prepare(QQuickView *view)
{
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
}

void setRoot(QQuickView *view, const QUrl &url, const QVariantMap &properties)
{
    prepare(view);
    view->setInitialProperties(properties);
    view->setSource(url);
    for (const QQmlError &error : view->errors())
        diagnostics::log(QStringLiteral("QML: ") + error.toString());
}
} // namespace

QVariantMap firebaseOptions()
{
    const QJsonObject o = BuildSettings::instance().object(QStringLiteral("firebase"));
    QVariantMap options;
    for (const char *key : {"apiKey", "appId", "messagingSenderId", "projectId", "authDomain", "storageBucket"})
        options.insert(QLatin1String(key), o.value(QLatin1String(key)).toVariant());
    return options;
}

void showStartupError(QQuickView *view, const QString &message)
{
    setRoot(view, kStartupErrorQml, {{QStringLiteral("message"), message}});
}

QCoro::Task<> run(QQuickView *view, Identity &identity)
{
    // 1. The UI toolkit is bound: `view` belongs to the engine that loaded us.

    // 2. Initialise the default identity-provider app unless one exists.
    try {
        const QVariantList apps = co_await identity.apps();
        if (apps.isEmpty())
            co_await identity.initializeDefaultApp(firebaseOptions());
    } catch (...) {
        const QString text = errorText(std::current_exception());
        diagnostics::log(QStringLiteral("Firebase.initializeApp failed: ") + text + QStringLiteral("\n(no stack trace)"));
        showStartupError(view, QStringLiteral("Could not initialise Firebase.\n\n") + text);
        co_return;
    }

    // 3.-15. The long-lived objects and their wiring are created below as they exist.

    // 5. Start the update checker, not waited for; its own failures are dropped.
    try {
        runDetached(UpdateService::instance().init(UpdateConfig::forThisProgram()));
    } catch (...) {
        diagnostics::logError(QStringLiteral("UpdateService.init failed (non-fatal): "), std::current_exception());
    }

    // 16. Show the root. The sign-in state becomes known once the persisted session is read.
    setRoot(view, kMainQml, {});
    try {
        co_await identity.restore();
    } catch (...) {
        diagnostics::logError(QStringLiteral("Identity restore failed (non-fatal): "), std::current_exception());
        identity.setState(std::nullopt);
    }
}

} // namespace startup
