#pragma once

// Channels of the follow list as the screens' tests make them (header only: a test that includes
// it links the follows data).

#include "features/follows/data/default_channel.h"

// The channel `id`, named "Name of <id>", with its live status and switch.
inline DefaultChannel channel(const QString &id, LiveStatus status = LiveStatus::none, bool enabled = true)
{
    DefaultChannel c;
    c.channelId = id;
    c.name = QStringLiteral("Name of ") + id;
    c.enabled = enabled;
    c.liveStatus = status;
    return c;
}
