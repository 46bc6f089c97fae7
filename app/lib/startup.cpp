#include "startup.h"

#include "async/background.h"
#include "build_settings/build_settings.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "identity/identity.h"
#include "tarvik_theme_service.h"
#include "update_service.h"

#include "core/api/api_client.h"
#include "core/app_dependencies.h"
#include "core/notifications/app_notification_service.h"
#include "core/notifications/local_notifier.h"
#include "core/notifications/notification_prefs.h"
#include "core/prefs/video_range_prefs.h"
#include "core/tray/windows_prefs.h"
#include "core/tray/windows_tray.h"
#include "core/watch_urls/watch_urls.h"
#include "features/follows/data/follow_controller.h"
#include "features/live/data/alert_sync_service.h"
#include "features/live/data/live_alert_repository.h"
#include "platform_channel/platform_channel.h"
#include "toast/toast_service.h"

#include <QDesktopServices>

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

// The window controller's show (also restores a minimised window), not waited for.
QCoro::Task<> invokeShow()
{
    static const PlatformChannel windowControl(QStringLiteral("vantorel/window_control"));
    co_await windowControl.invoke(QStringLiteral("show"));
}

void showWindow() { runDetached(invokeShow()); }

// The sign-in state handler: signed in, load the channels, then start alert sync; signed out,
// stop alert sync (unregistering the device), then clear the channels.
QCoro::Task<> onUser(std::optional<IdentityUser> user, FollowController *follows, AlertSyncService *alertSync)
{
    if (user) {
        co_await follows->load();
        co_await alertSync->start();
    } else {
        co_await alertSync->stop();
        follows->clear();
    }
}
} // namespace

void handleActivation(const AlertNotification &notification, FollowController &follows, const std::function<void()> &showWindow)
{
    runDetached(follows.refresh());
    if (showWindow)
        showWindow();
    const std::optional<QString> &videoId = notification.videoId;
    if (!videoId || videoId->isEmpty() || *videoId == QLatin1String(FollowController::kTestVideoId))
        return;
    runDetached(follows.markWatched(*videoId));
    if (const std::optional<QString> url = watchUrlFor(videoId, notification.kind == QLatin1String("live")))
        QDesktopServices::openUrl(QUrl(*url));
}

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

    // 3. The tray controller (not started yet); its icon hears the tray plug-in from here on.
    auto *tray = new WindowsTray();

    // 4. The window settings, window control, and the tray as the listener for close requests
    //    (prevent-close follows the minimise-to-tray setting).
    try {
        co_await WindowsPrefs::instance().init();
        co_await WindowController::instance().initialize();
        co_await tray->configureWindow();
    } catch (...) {
        diagnostics::logError(QStringLiteral("Windows window/tray init failed (non-fatal): "), std::current_exception());
    }

    // 5. Start the update checker, not waited for; its own failures are dropped.
    try {
        runDetached(UpdateService::instance().init(UpdateConfig::forThisProgram()));
    } catch (...) {
        diagnostics::logError(QStringLiteral("UpdateService.init failed (non-fatal): "), std::current_exception());
    }

    // 6. The theme mode; the first run stores dark.
    try {
        co_await TarvikThemeService::init();
        if (!TarvikThemeService::hasStoredMode())
            co_await TarvikThemeService::setMode(TarvikThemeMode::dark);
    } catch (...) {
        diagnostics::logError(QStringLiteral("TarvikThemeService.init failed (non-fatal): "), std::current_exception());
    }

    // 7. The API client and the repository.
    ApiClient::Options apiOptions;
    apiOptions.baseUrl = BuildSettings::instance().secureUrl(QStringLiteral("apiBaseUrl"));
    apiOptions.identity = &identity;
    auto *apiClient = new ApiClient(apiOptions);
    auto *repository = new LiveAlertRepository(*apiClient);

    // 8. The sound setting.
    try {
        co_await NotificationPrefs::instance().init();
    } catch (...) {
        diagnostics::logError(QStringLiteral("NotificationPrefs.init failed (non-fatal): "), std::current_exception());
    }

    // 9. The video-range setting.
    try {
        co_await VideoRangePrefs::instance().init();
    } catch (...) {
        diagnostics::logError(QStringLiteral("VideoRangePrefs.init failed (non-fatal): "), std::current_exception());
    }

    // 10. The notification service around the toast facility.
    Observable<bool> &testBuilds = UpdateService::instance().testBuildsEnabled;
    auto *toasts = new ToastService();
    auto *notifier = new LocalNotifier(*toasts, testBuilds);
    auto *notifications = new AppNotificationService(*notifier);
    try {
        co_await notifications->init();
    } catch (...) {
        diagnostics::logError(QStringLiteral("NotificationService.init failed (non-fatal): "), std::current_exception());
    }

    // 11. The follow controller.
    auto *followController = new FollowController(*notifications, *repository);

    // 12. Alert sync (cursor 0, no timer, no registration yet).
    auto *alertSync = new AlertSyncService(*repository, *notifications, testBuilds);

    // 13. Toast clicks.
    notifications->setOnTap([followController](const AlertNotification &notification) {
        handleActivation(notification, *followController, showWindow);
    });

    // 14. Follow the sign-in state; the stream yields the current state first.
    if (const std::optional<IdentityUser> user = identity.currentUser())
        runDetached(onUser(user, followController, alertSync));
    identity.subscribe([followController, alertSync](const std::optional<IdentityUser> &user) {
        runDetached(onUser(user, followController, alertSync));
    });

    // 15. Register the device again whenever "Receive test builds" changes while signed in.
    testBuilds.addListener([alertSync, identityPtr = &identity](const bool &) {
        if (identityPtr->currentUser())
            runDetached(alertSync->_register());
    });

    // The holder through which the screens reach the shared objects.
    auto *dependencies = new AppDependencies(repository, followController, alertSync, tray, view);
    dependencies->installOn(view->engine());

    // 16. Show the root. The sign-in state becomes known once the persisted session is read.
    setRoot(view, kMainQml, {});

    // 17. After the root's first frame: start at log-on and the tray icon with its menu. Open shows
    //     the window; quit removes the icon and closes the window, and the host then ends.
    auto *firstFrame = new QObject(view);
    QObject::connect(view, &QQuickWindow::frameSwapped, firstFrame, [firstFrame, tray] {
        if (firstFrame->property("done").toBool())
            return;
        firstFrame->setProperty("done", true);
        firstFrame->deleteLater();
        runInBackground(tray->start(showWindow,
                                    [tray] {
                                        runInBackground(quitApplication(*tray, WindowController::instance()),
                                                        QStringLiteral("Quit failed: "));
                                    }),
                        QStringLiteral("WindowsTray.start failed: "));
    }, Qt::QueuedConnection);

    try {
        co_await identity.restore();
    } catch (...) {
        diagnostics::logError(QStringLiteral("Identity restore failed (non-fatal): "), std::current_exception());
        identity.setState(std::nullopt);
    }
}

} // namespace startup
