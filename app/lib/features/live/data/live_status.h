#pragma once

#include <QString>

#include <optional>

// Whether a channel is live now, has a stream scheduled, or neither.
enum class LiveStatus { none, upcoming, live };

// "live" -> live, "upcoming" -> upcoming (whole text, case-sensitive); anything else and none -> none.
inline LiveStatus liveStatusFromString(const std::optional<QString> &text)
{
    if (!text)
        return LiveStatus::none;
    if (*text == QLatin1String("live"))
        return LiveStatus::live;
    if (*text == QLatin1String("upcoming"))
        return LiveStatus::upcoming;
    return LiveStatus::none;
}
