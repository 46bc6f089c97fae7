// GET /channels replies (DefaultChannel and RecentVideo) and the smaller replies of the same
// repository (POST /requests, POST /devices): the decoded body, the readers, local times, links.

#include "fuzz_support.h"

#include "core/api/api_client.h"
#include "features/live/data/live_alert_repository.h"

namespace {
const QList<QTimeZone> &zoneList()
{
    static const QList<QTimeZone> list = fuzz::zones();
    return list;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::useBuildSettings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    HttpResponse response;
    response.statusCode = 200;
    response.contentType = "application/json; charset=utf-8";
    response.body = fuzz::bytes(data, size);
    fuzz::read([&] {
        const QJsonValue body = ApiClient::decodeBody(response);
        fuzz::read([&] {
            const ChannelsPage page = LiveAlertRepository::readChannels(body);
            for (const DefaultChannel &channel : page.channels) {
                (void)channel.watchUrl();
                (void)channel.withEnabled(!channel.enabled).withNewVideoEnabled(!channel.newVideoEnabled);
                for (const QTimeZone &zone : zoneList()) {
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
