#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

class QQuickView;
class Identity;

// The application's start-up sequence, run once by the entry point.
namespace startup {

// The Firebase options from the settings of the build.
QVariantMap firebaseOptions();

// Runs start-up into `view`. Completes once the root (or the start-up error screen) is shown.
QCoro::Task<> run(QQuickView *view, Identity &identity);

// The start-up error screen with the given message, as the view's only content.
void showStartupError(QQuickView *view, const QString &message);

} // namespace startup
