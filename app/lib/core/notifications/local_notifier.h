#pragma once

#include "core/notifications/notification_service.h"
#include "observable/observable.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class ToastService;

// Shows alerts as desktop toasts and turns clicks on them back into alerts.
class LocalNotifier {
public:
    using TapCallback = std::function<void(const AlertNotification &)>;

    static constexpr const char *kTestVideoId = "TEST_SPOOF_VIDEO";

    // `testBuildsEnabled`: the "Receive test builds" flag; test alerts are shown only while it is on.
    LocalNotifier(ToastService &toasts, const Observable<bool> &testBuildsEnabled);

    // Initialises the toast facility once ("Vantorel", the user model id and activator GUID of
    // the build). Throws when the build settings cannot be read; a later init or show tries again.
    QCoro::Task<> init();
    bool isInitialized() const { return m_initialized; }

    // Shows the alert (replacing the toast of its channel). Throws the facility's error.
    QCoro::Task<> show(AlertNotification alert);

    void setTapCallback(TapCallback callback) { m_onTap = std::move(callback); }

    // Jenkins's one-at-a-time hash of the UTF-16 code units, low 30 bits, 0 counting as 1.
    static quint32 hashId(const QString &text);
    // The toast id of an alert: from its channel id, or its title when it has none.
    static quint32 toastIdFor(const AlertNotification &alert);

    // {"title", "body", "channelId", "videoId", "kind"} in this order, none as null.
    static QString payloadFor(const AlertNotification &alert);
    // {"videoId", "kind", "_action": "watch"} and {"_action": "dismiss"}.
    static QString watchArgumentsFor(const AlertNotification &alert);
    static QString dismissArguments();

private:
    friend struct LocalNotifierTestAccess;

    // The facility's activation: a toast's launch arguments or a button's arguments. Calls the
    // tap callback for a click on a toast or on "Watch"; ignores "Dismiss" and unreadable texts.
    void handleResponse(const std::optional<QString> &payload, const std::optional<QString> &actionId);

    ToastService &m_toasts;
    bool m_initialized = false;
    TapCallback m_onTap;
    const Observable<bool> &m_testBuildsEnabled;
};
