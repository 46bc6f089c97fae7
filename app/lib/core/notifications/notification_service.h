#pragma once

#include <QString>

#include <optional>

// One alert as a toast carries it.
struct AlertNotification {
    QString title;
    QString body;
    std::optional<QString> channelId;
    std::optional<QString> videoId;
    QString kind = QStringLiteral("live");  // "live", "newVideo", "upcoming" or another text
    bool isTest = false;

    bool operator==(const AlertNotification &) const = default;
};
