// GET /alerts and /alerts/recent replies: the body as the API client decodes it, the repository's
// readers, and the texts and links a toast is made of.

#include "fuzz_support.h"

#include "core/api/api_client.h"
#include "features/live/data/alert_sync_service.h"
#include "features/live/data/live_alert_repository.h"

#include <QDateTime>

struct AlertSyncServiceTestAccess {
    static auto bodyFor(auto &&...args) { return AlertSyncService::bodyFor(std::forward<decltype(args)>(args)...); }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const HttpResponse response = fuzz::okReply(data, size);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'717'243'200'000, QTimeZone::utc());  // 2024-06-01 12:00
    fuzz::read([&] {
        const QJsonValue body = ApiClient::decodeBody(response);
        fuzz::read([&] {
            const AlertsPage page = LiveAlertRepository::readAlerts(body, 1'700'000'000'000);
            for (const AlertEvent &event : page.events) {
                (void)event.watchUrl();
                (void)AlertSyncService::titleFor(event);
                for (const QTimeZone &zone : fuzz::zones())
                    (void)AlertSyncServiceTestAccess::bodyFor(event, now, zone);
            }
        });
        fuzz::read([&] { (void)LiveAlertRepository::readRecentAlerts(body); });
    });
    return 0;
}
