#include "startup.h"

#include "async/background.h"
#include "build_settings/build_settings.h"
#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "identity/identity.h"
#include "settings/settings_store.h"
#include "tarvik_theme_service.h"
#include "update_service.h"
#include "url_launcher/url_launcher.h"

#include "core/api/api_client.h"
#include "core/app_dependencies.h"
#include "core/notifications/app_notification_service.h"
#include "core/notifications/local_notifier.h"
#include "core/notifications/notification_prefs.h"
#include "core/prefs/video_range_prefs.h"
#include "core/tray/window_controller.h"
#include "core/tray/windows_prefs.h"
#include "core/sign_in/sign_in_follower.h"
#include "core/tray/windows_tray.h"
#include "core/watch_urls/watch_urls.h"
#include "features/follows/data/follow_controller.h"
#include "features/live/data/alert_sync_service.h"
#include "features/live/data/live_alert_repository.h"
#include "toast/toast_service.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

using namespace Qt::StringLiterals;

namespace startup {

namespace {
const QUrl kStartupErrorQml(QStringLiteral("qrc:/qt/qml/Vantorel/App/StartupError.qml"));
const QUrl kMainQml(QStringLiteral("qrc:/qt/qml/Vantorel/App/Main.qml"));

void prepare(QQuickView *view)
{
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
}

// Whether the root could be made; its errors are logged.
bool setRoot(QQuickView *view, const QUrl &url, const QVariantMap &properties)
{
    prepare(view);
    view->setInitialProperties(properties);
    view->setSource(url);
    for (const QQmlError &error : view->errors())
        diagnostics::log(lcStartup(), QStringLiteral("QML: ") + error.toString());
    return view->status() == QQuickView::Ready && view->rootObject();
}

// Asks the identity provider for the ID token: it reads the kept session from the secret store
// and renews an expired token. Its failures are dropped; the restore and the first request
// that need them meet and report them again.
QCoro::Task<> readSessionAhead(Identity &identity) { co_await identity.idToken(false); }

}  // namespace

void handleActivation(const AlertNotification &notification, FollowController &follows,
                      const std::function<void()> &showWindow)
{
    runDetached(follows.refresh());
    if (showWindow)
        showWindow();
    const std::optional<QString> &videoId = notification.videoId;
    if (!videoId || videoId->isEmpty() || *videoId == QLatin1String(FollowController::kTestVideoId))
        return;
    runDetached(follows.markWatched(*videoId));
    if (const std::optional<QString> url = watchUrlFor(videoId, notification.kind == QLatin1String("live")))
        runDetached([](QUrl link) -> QCoro::Task<> { co_await UrlLauncher::open(link); }(QUrl(*url)));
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

namespace {

// A start-up step without a guard that failed: what it was doing and why.
struct StepFailed {
    QString what;
    std::exception_ptr error;
};

template <typename Step>
void required(const char *what, Step step)
{
    try {
        step();
    } catch (...) {
        throw StepFailed{QString::fromLatin1(what), std::current_exception()};
    }
}

template <typename Step>
QCoro::Task<> guarded(const QString &text, Step step)
{
    try {
        co_await step();
    } catch (...) {
        diagnostics::logError(lcStartup(), text, std::current_exception());
    }
}

// The real steps: they create the long-lived objects, which live until the process ends.
class RealSteps : public Steps {
public:
    RealSteps(QQuickView *view, Identity &identity, WindowController &window)
        : m_view(view), m_identity(identity), m_window(window)
    {
    }

    QCoro::Task<QVariantList> firebaseApps() override { return m_identity.apps(); }
    QCoro::Task<> initializeFirebase() override { return m_identity.initializeDefaultApp(firebaseOptions()); }
    void showStartupError(const QString &message) override { startup::showStartupError(m_view, message); }

    void createTray() override
    {
        // The provider's app exists from here on: the kept session is read while the rest of
        // start-up runs, so that restoreSignIn at the end does not wait for the secret store.
        runDetached(readSessionAhead(m_identity));
        m_tray = new WindowsTray();
    }
    QCoro::Task<> initWindowsPrefs() override { return WindowsPrefs::instance().init(); }
    QCoro::Task<> initWindowControl() override { return m_window.initialize(); }
    QCoro::Task<> configureTrayWindow() override { return m_tray->configureWindow(); }

    void startUpdateService() override { runDetached(UpdateService::instance().init(UpdateConfig::forThisProgram())); }

    QCoro::Task<> initTheme() override
    {
        return TarvikThemeService::init([]() -> SettingsStore & { return SettingsStore::instance(); });
    }
    bool hasStoredThemeMode() override { return TarvikThemeService::hasStoredMode(); }
    QCoro::Task<> storeDarkTheme() override { return TarvikThemeService::setMode(TarvikThemeMode::dark); }

    void createApiAndRepository() override
    {
        ApiClient::Options options;
        options.baseUrl = BuildSettings::instance().secureUrl(QStringLiteral("apiBaseUrl"));
        options.identity = &m_identity;
        m_api = new ApiClient(options);
        m_repository = new LiveAlertRepository(*m_api);
    }

    QCoro::Task<> initNotificationPrefs() override { return NotificationPrefs::instance().init(); }
    QCoro::Task<> initVideoRangePrefs() override { return VideoRangePrefs::instance().init(); }

    void createNotificationService() override
    {
        auto *toasts = new ToastService();
        auto *notifier = new LocalNotifier(*toasts, UpdateService::instance().testBuildsEnabled);
        m_notifications = new AppNotificationService(*notifier);
    }
    QCoro::Task<> initNotificationService() override { return m_notifications->init(); }

    void createFollowController() override { m_follows = new FollowController(*m_notifications, *m_repository); }
    void createAlertSync() override
    {
        m_alertSync =
            new AlertSyncService(*m_repository, *m_notifications, UpdateService::instance().testBuildsEnabled);
    }
    void installActivationHandler() override
    {
        m_notifications->setOnTap([follows = m_follows, show = showWindow()](const AlertNotification &notification) {
            handleActivation(notification, *follows, show);
        });
    }

    std::optional<IdentityUser> currentUser() override { return m_identity.currentUser(); }
    void subscribeToSignIn(std::function<void(const std::optional<IdentityUser> &)> listener) override
    {
        m_identity.subscribe(std::move(listener));
    }
    QCoro::Task<> loadChannels() override { return m_follows->load(); }
    QCoro::Task<> startAlertSync() override { return m_alertSync->start(); }
    QCoro::Task<> stopAlertSync() override { return m_alertSync->stop(); }
    void clearChannels() override { m_follows->clear(); }

    void listenToTestBuildsFlag() override
    {
        UpdateService::instance().testBuildsEnabled.addListener(
            [alertSync = m_alertSync, identity = &m_identity](const bool &) {
                if (identity->currentUser())
                    runDetached(alertSync->registerDevice());
            });
    }

    void showRoot() override
    {
        // The holder through which the screens reach the shared objects, then the root.
        auto *dependencies = new AppDependencies(m_repository, m_follows, m_alertSync, m_tray, m_view);
        dependencies->installOn(m_view->engine());
        if (!setRoot(m_view, kMainQml, {}))
            throw StateError(u"the interface could not be loaded ("_s + kMainQml.toString() + u")"_s);
    }

    void afterFirstFrame(std::function<void()> callback) override
    {
        auto *once = new QObject(m_view);
        QObject::connect(
            m_view, &QQuickWindow::frameSwapped, once,
            [once, callback] {
                if (once->property("done").toBool())
                    return;
                once->setProperty("done", true);
                once->deleteLater();
                callback();
            },
            Qt::QueuedConnection);
    }

    void startTray() override
    {
        WindowsTray *tray = m_tray;
        runInBackground(tray->start(showWindow(),
                                    [tray, window = &m_window] {
                                        runInBackground(quitApplication(*tray, *window),
                                                        QStringLiteral("Quit failed: "), lcTray());
                                    }),
                        QStringLiteral("WindowsTray.start failed: "), lcTray());
    }

    QCoro::Task<> restoreSignIn() override
    {
        try {
            co_await m_identity.restore();
        } catch (...) {
            diagnostics::logError(lcStartup(), QStringLiteral("Identity restore failed (non-fatal): "),
                                  std::current_exception());
            m_identity.setState(std::nullopt);
        }
    }

private:
    // The window controller's show (also restores a minimised window), not waited for.
    std::function<void()> showWindow() const
    {
        return [window = &m_window] { runDetached(window->show()); };
    }

    QQuickView *m_view;
    Identity &m_identity;
    WindowController &m_window;
    WindowsTray *m_tray = nullptr;
    ApiClient *m_api = nullptr;
    LiveAlertRepository *m_repository = nullptr;
    AppNotificationService *m_notifications = nullptr;
    FollowController *m_follows = nullptr;
    AlertSyncService *m_alertSync = nullptr;
};

}  // namespace

QCoro::Task<> runSteps(Steps &steps)
{
    // The UI toolkit is bound: the steps act on the view of the engine that loaded us.

    // Identity provider: initialise the default identity-provider app unless one exists; on failure only the
    //    start-up error screen shows.
    try {
        const QVariantList apps = co_await steps.firebaseApps();
        if (apps.isEmpty())
            co_await steps.initializeFirebase();
    } catch (...) {
        const QString text = errorText(std::current_exception());
        diagnostics::log(lcStartup(), QStringLiteral("Firebase.initializeApp failed: ") + text
                                          + QStringLiteral("\n(no stack trace)"));
        steps.showStartupError(QStringLiteral("Could not initialise Firebase.\n\n") + text);
        co_return;
    }

    // From here on a step that fails without a guard ends start-up on the start-up error screen
    // with its message: the window never stays blank.
    try {
        // Tray controller (not started yet).
        required("create the tray", [&] { steps.createTray(); });

        // Window settings, window control, and the tray as the listener for close requests
        //    (prevent-close follows the minimise-to-tray setting). A failure skips the rest.
        co_await guarded(QStringLiteral("Windows window/tray init failed (non-fatal): "), [&steps]() -> QCoro::Task<> {
            co_await steps.initWindowsPrefs();
            co_await steps.initWindowControl();
            co_await steps.configureTrayWindow();
        });

        // Update checker: started, not waited for; its own failures are dropped.
        try {
            steps.startUpdateService();
        } catch (...) {
            diagnostics::logError(lcStartup(), QStringLiteral("UpdateService.init failed (non-fatal): "),
                                  std::current_exception());
        }

        // Theme mode; the first run stores dark.
        co_await guarded(QStringLiteral("TarvikThemeService.init failed (non-fatal): "), [&steps]() -> QCoro::Task<> {
            co_await steps.initTheme();
            if (!steps.hasStoredThemeMode())
                co_await steps.storeDarkTheme();
        });

        // API client and the repository.
        required("set up the connection to the back end", [&] { steps.createApiAndRepository(); });

        // Sound setting and video-range setting.
        co_await guarded(QStringLiteral("NotificationPrefs.init failed (non-fatal): "),
                         [&steps] { return steps.initNotificationPrefs(); });
        co_await guarded(QStringLiteral("VideoRangePrefs.init failed (non-fatal): "),
                         [&steps] { return steps.initVideoRangePrefs(); });

        // Notification service around the toast facility.
        required("set up desktop notifications", [&] { steps.createNotificationService(); });
        co_await guarded(QStringLiteral("NotificationService.init failed (non-fatal): "),
                         [&steps] { return steps.initNotificationService(); });

        // Follow controller; alert sync (cursor 0, no timer, no registration yet);
        // toast clicks.
        required("set up the channel list", [&] { steps.createFollowController(); });
        required("set up live alerts", [&] { steps.createAlertSync(); });
        required("set up the handling of notification clicks", [&] { steps.installActivationHandler(); });

        // Sign-in state followed; the stream yields the current state first. Runs of the
        //     handler are serialised and the latest state wins.
        required("follow the sign-in state", [&] {
            steps.signInFollower =
                std::make_unique<SignInFollower>([&steps](std::optional<IdentityUser> user) -> QCoro::Task<> {
                    if (user) {
                        co_await steps.loadChannels();
                        // Start-up failed meanwhile: the run that ends the follower stops sync.
                        if (!steps.signInFollower->hasEnded())
                            co_await steps.startAlertSync();
                    } else {
                        co_await steps.stopAlertSync();
                        steps.clearChannels();
                    }
                });
            SignInFollower *follower = steps.signInFollower.get();
            if (const std::optional<IdentityUser> user = steps.currentUser())
                follower->follow(user);
            steps.subscribeToSignIn([follower](const std::optional<IdentityUser> &user) { follower->follow(user); });
        });

        // Test-builds flag: register the device again whenever "Receive test builds" changes while signed in.
        required("follow the test-build switch", [&] { steps.listenToTestBuildsFlag(); });

        // Root shown; after its first frame, the tray started.
        required("show the application", [&] { steps.showRoot(); });
        required("show the application", [&] { steps.afterFirstFrame([&steps] { steps.startTray(); }); });
    } catch (const StepFailed &failed) {
        const QString text = errorText(failed.error);
        diagnostics::log(lcStartup(), u"Start-up failed: could not "_s + failed.what + u": "_s + text);
        // Nothing runs behind the error screen: the sign-in state is followed no more, and what
        // a signed-in state started is stopped.
        if (steps.signInFollower)
            steps.signInFollower->end();
        steps.showStartupError(u"Could not "_s + failed.what + u".\n\n"_s + text);
        co_return;
    }

    co_await steps.restoreSignIn();
}

QCoro::Task<> run(QQuickView *view, Identity &identity)
{
    // The steps live as long as the objects they made: for the rest of the process.
    auto *steps = new RealSteps(view, identity, WindowController::instance());
    co_await runSteps(*steps);
}

}  // namespace startup
