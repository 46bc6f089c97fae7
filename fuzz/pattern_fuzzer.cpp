// GET /channels/<id>/pattern replies: the decoded body, ChannelPattern's reader, and the report
// built from it for both windows, in zones with odd offsets.

#include "fuzz_support.h"

#include "core/api/api_client.h"
#include "features/live/data/live_alert_repository.h"

#include "pattern_clock.h"
#include "pattern_palette.h"
#include "pattern_report_content.h"

#include "support/clocks/pattern_test_clock.h"

using namespace tarvik_yt_patterns;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const HttpResponse response = fuzz::okReply(data, size);
    fuzz::read([&] {
        const ChannelPattern pattern = LiveAlertRepository::readPattern(ApiClient::decodeBody(response));
        const PatternIndex index(pattern);
        const Instant now{std::chrono::milliseconds(1'717'243'200'000)};
        for (const QTimeZone &zone : fuzz::zones()) {
            const PatternClock clock = fixedPatternClock(now, zone);
            for (const PatternWindow window : {PatternWindow::allTime, PatternWindow::recent30})
                (void)buildReportContent(pattern, index, window, clock, PatternPalette::of(zone == QTimeZone::utc()));
        }
    });
    return 0;
}
