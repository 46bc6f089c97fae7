#pragma once

#include "core/notifications/notification_service.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class LocalNotifier;

// The notification facade the alert client holds: toast display, the tap handler, and the push
// hooks that this platform does not have.
class AppNotificationService {
public:
    using TapHandler = std::function<void(const AlertNotification &)>;

    explicit AppNotificationService(LocalNotifier &notifier);

    LocalNotifier &notifier() const { return m_notifier; }

    // The first call marks the service initialised and initialises the notifier (whose failure
    // reaches the caller); later calls do nothing.
    QCoro::Task<> init();
    bool isInitialized() const { return m_initialized; }

    // Installs the handler of toast clicks (also on the notifier). Clicks before it is set are dropped.
    void setOnTap(TapHandler handler);
    const TapHandler &onTap() const { return m_onTap; }

    // No push token on this platform: always none.
    QCoro::Task<std::optional<QString>> deviceToken();
    // Nothing to subscribe to on this platform; completes at once.
    QCoro::Task<> subscribeToChannel(QString channelId);

private:
    LocalNotifier &m_notifier;
    TapHandler m_onTap;
    bool m_initialized = false;
};
