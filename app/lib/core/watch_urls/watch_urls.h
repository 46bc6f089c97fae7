#pragma once

#include <QString>

#include <optional>

// Watch links. The two page addresses are the build settings "youtubeWatchUrl" and
// "productWatchUrl" (their origins). When a setting is not a usable secure address the link
// functions give "" (and watchUrlFor none) and a diagnostic line says why; they never throw.

// The YouTube watch page: origin + "/watch?v=" + the id encoded as a query value (an ordinary
// id comes out unchanged).
QString youtubeWatchUrl(const QString &videoId);

// The product's own watch page: origin + "/watch?video=" + the id encoded as a URI component.
QString vantorelLiveUrl(const QString &videoId);

// Where a video opens: none for none or ""; live streams on the product's page, others on YouTube.
std::optional<QString> watchUrlFor(const std::optional<QString> &videoId, bool live);

// The YouTube watch page of `videoId` (an empty id too); none without an id, or when the setting is
// not usable.
std::optional<QString> youtubeWatchLink(const std::optional<QString> &videoId);
