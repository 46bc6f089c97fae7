#pragma once

#include "core/sign_in/sign_in_follower.h"
#include "identity/identity.h"

#include <QCoroTask>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QQuickView;
class FollowController;
struct AlertNotification;

// The application's start-up sequence, run once by the entry point.
namespace startup {

// What each start-up step does. `runSteps` owns the order, what is awaited and which steps are
// guarded; the real steps create the long-lived objects, tests record the calls.
class Steps {
public:
    virtual ~Steps() = default;

    // Identity provider: its initialised apps, and initialising the default one.
    virtual QCoro::Task<QVariantList> firebaseApps() = 0;
    virtual QCoro::Task<> initializeFirebase() = 0;
    virtual void showStartupError(const QString &message) = 0;
    // Tray controller, created but not started.
    virtual void createTray() = 0;
    // Window settings, window control and the tray as the close listener (guarded together).
    virtual QCoro::Task<> initWindowsPrefs() = 0;
    virtual QCoro::Task<> initWindowControl() = 0;
    virtual QCoro::Task<> configureTrayWindow() = 0;
    // Update checker: not awaited; throws only when the call itself fails.
    virtual void startUpdateService() = 0;
    // Theme mode; the first run stores dark.
    virtual QCoro::Task<> initTheme() = 0;
    virtual bool hasStoredThemeMode() = 0;
    virtual QCoro::Task<> storeDarkTheme() = 0;
    // API client and repository.
    virtual void createApiAndRepository() = 0;
    // Sound and video-range settings.
    virtual QCoro::Task<> initNotificationPrefs() = 0;
    virtual QCoro::Task<> initVideoRangePrefs() = 0;
    // Notification service around the toast facility.
    virtual void createNotificationService() = 0;
    virtual QCoro::Task<> initNotificationService() = 0;
    // Follow controller, alert sync (not started) and the toast-click handler.
    virtual void createFollowController() = 0;
    virtual void createAlertSync() = 0;
    virtual void installActivationHandler() = 0;
    // Sign-in state and what a state change does.
    virtual std::optional<IdentityUser> currentUser() = 0;
    virtual void subscribeToSignIn(std::function<void(const std::optional<IdentityUser> &)> listener) = 0;
    virtual QCoro::Task<> loadChannels() = 0;
    virtual QCoro::Task<> startAlertSync() = 0;
    virtual QCoro::Task<> stopAlertSync() = 0;
    virtual void clearChannels() = 0;
    // Device registered again when "Receive test builds" changes while signed in.
    virtual void listenToTestBuildsFlag() = 0;
    // Root shown; after its first frame, the tray started.
    virtual void showRoot() = 0;
    virtual void afterFirstFrame(std::function<void()> callback) = 0;
    virtual void startTray() = 0;
    // After the root shows: read the persisted sign-in, which makes the sign-in state known.
    virtual QCoro::Task<> restoreSignIn() = 0;

    // Made by runSteps; lives as long as the steps.
    std::unique_ptr<SignInFollower> signInFollower;
};

// Runs start-up in order through `steps`. Completes once the root (or the start-up error screen)
// is shown and the persisted sign-in has been read.
QCoro::Task<> runSteps(Steps &steps);

// Runs start-up into `view` with the real steps.
QCoro::Task<> run(QQuickView *view, Identity &identity);

// The Firebase options from the settings of the build.
QVariantMap firebaseOptions();

// The start-up error screen with the given message, as the view's only content.
void showStartupError(QQuickView *view, const QString &message);

// The handler of toast clicks: refreshes the channel list and shows the window; for a real video
// (not none, "" or "TEST_SPOOF_VIDEO") also marks it watched and opens its watch link (the
// product's page when the kind is "live") in the browser. Waits for none of these.
void handleActivation(const AlertNotification &notification, FollowController &follows,
                      const std::function<void()> &showWindow);

}  // namespace startup
