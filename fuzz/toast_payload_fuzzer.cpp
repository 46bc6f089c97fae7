// Activations of a toast: the payload reader of the notifier (what a click on a toast or on one
// of its buttons hands back). An alert read from a payload must come back unchanged through the
// payload the notifier writes for it.

#include "fuzz_support.h"

#include "core/notifications/local_notifier.h"
#include "toast/toast_service.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <memory>

struct LocalNotifierTestAccess {
    static void handleResponse(LocalNotifier &n, const std::optional<QString> &payload,
                               const std::optional<QString> &actionId)
    {
        n.handleResponse(payload, actionId);
    }
};

namespace {

struct Notifier {
    // No bus: the reader never reaches the notification server.
    ToastService toasts{QDBusConnection(QStringLiteral("vantorel-fuzz-no-bus"))};
    Observable<bool> testBuilds{false};
    LocalNotifier notifier{toasts, testBuilds};
    std::optional<AlertNotification> tapped;

    Notifier()
    {
        notifier.setTapCallback([this](const AlertNotification &alert) { tapped = alert; });
    }

    std::optional<AlertNotification> read(const QString &payload, const std::optional<QString> &actionId)
    {
        tapped.reset();
        LocalNotifierTestAccess::handleResponse(notifier, payload, actionId);
        return tapped;
    }
};

bool validText(const std::optional<QString> &text) { return !text || text->isValidUtf16(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Notifier reader;
    if (size == 0)
        return 0;
    // The first byte picks the action id that comes with the payload.
    const QString payload = QString::fromUtf8(fuzz::bytes(data + 1, size - 1));
    std::optional<QString> actionId;
    switch (data[0] % 4) {
    case 0:
        actionId = payload;
        break;  // what the toast service hands over
    case 1:
        break;
    case 2:
        actionId = QStringLiteral("dismiss");
        break;
    default:
        actionId = QStringLiteral("watch");
        break;
    }
    const std::optional<AlertNotification> alert = reader.read(payload, actionId);
    if (!alert)
        return 0;
    if (alert->isTest)
        __builtin_trap();  // a clicked toast never counts as a test alert
    if (!validText(alert->title) || !validText(alert->body) || !validText(alert->channelId)
        || !validText(alert->videoId) || !validText(alert->kind))
        return 0;  // lone surrogates need not survive a round trip through UTF-8
    const std::optional<AlertNotification> again = reader.read(LocalNotifier::payloadFor(*alert), std::nullopt);
    if (!again || *again != *alert)
        __builtin_trap();  // the written payload does not read back as the same alert
    const std::optional<AlertNotification> watched =
        reader.read(LocalNotifier::watchArgumentsFor(*alert), std::nullopt);
    if (!watched || watched->videoId != alert->videoId || watched->kind != alert->kind)
        __builtin_trap();
    if (reader.read(LocalNotifier::dismissArguments(), std::nullopt))
        __builtin_trap();
    return 0;
}
