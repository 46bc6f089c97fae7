// GET /channels replies (DefaultChannel and RecentVideo) and the smaller replies of the same
// repository (POST /requests, POST /devices): the decoded body, the readers, local times, links.

#include "fuzz_support.h"

#include "core/api/api_client.h"
#include "features/live/data/live_alert_repository.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const HttpResponse response = fuzz::okReply(data, size, "application/json; charset=utf-8");
    fuzz::read([&] {
        const QJsonValue body = ApiClient::decodeBody(response);
        fuzz::read([&] {
            const ChannelsPage page = LiveAlertRepository::readChannels(body);
            for (const DefaultChannel &channel : page.channels) {
                (void)channel.watchUrl();
                (void)channel.withEnabled(!channel.enabled).withNewVideoEnabled(!channel.newVideoEnabled);
                for (const QTimeZone &zone : fuzz::zones()) {
                    (void)channel.scheduledStart(zone);
                    for (const RecentVideo &video : channel.recentVideos)
                        (void)video.publishedAtLocal(zone);
                }
            }
        });
        fuzz::read([&] { (void)LiveAlertRepository::readChannelRequest(body); });
        fuzz::read([&] { (void)LiveAlertRepository::readDeviceRegistration(body); });
    });
    return 0;
}
