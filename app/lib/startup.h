#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>

class QQuickView;
class Identity;
class FollowController;
struct AlertNotification;

// The application's start-up sequence, run once by the entry point.
namespace startup {

// The Firebase options from the settings of the build.
QVariantMap firebaseOptions();

// Runs start-up into `view`. Completes once the root (or the start-up error screen) is shown.
QCoro::Task<> run(QQuickView *view, Identity &identity);

// The start-up error screen with the given message, as the view's only content.
void showStartupError(QQuickView *view, const QString &message);

// The handler of toast clicks: refreshes the channel list and shows the window; for a real video
// (not none, "" or "TEST_SPOOF_VIDEO") also marks it watched and opens its watch link (the
// product's page when the kind is "live") in the browser. Waits for none of these.
void handleActivation(const AlertNotification &notification, FollowController &follows, const std::function<void()> &showWindow);

} // namespace startup
