/*
 * Wraps a borrowed LocalNotifier. init runs the notifier's init at most once, setOnTap keeps the
 * handler and passes it on, and the push hooks complete with no result.
 */
#include "core/notifications/app_notification_service.h"

#include "core/notifications/local_notifier.h"

AppNotificationService::AppNotificationService(LocalNotifier &notifier) : m_notifier(notifier) {}

QCoro::Task<> AppNotificationService::init()
{
    if (m_initialized)
        co_return;
    // The flag is set before the await, so a second init started during the first returns at once.
    // A notifier init that throws still leaves the flag set.
    m_initialized = true;
    co_await m_notifier.init();
}

void AppNotificationService::setOnTap(TapHandler handler)
{
    // A copy is kept before the move, so onTap() still returns the handler that the notifier now
    // holds.
    m_onTap = handler;
    m_notifier.setTapCallback(std::move(handler));
}

QCoro::Task<std::optional<QString>> AppNotificationService::deviceToken() { co_return std::nullopt; }

QCoro::Task<> AppNotificationService::subscribeToChannel(QString channelId)
{
    Q_UNUSED(channelId);
    co_return;
}
