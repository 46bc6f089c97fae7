/*
 * Sends open and can-open requests for a URL over a platform channel, and turns the outcome into a
 * LaunchResult or a bool. Each coroutine builds a fresh channel from the messenger last given to
 * setMessenger, or passes nullptr when none is set. The URL goes out as its fully encoded string
 * under the key "url". Failures are caught, logged with a shortened form of the address, and
 * reported through the return value instead of being rethrown.
 */
#include "url_launcher/url_launcher.h"

#include "diagnostics/diagnostics.h"
#include "errors/exception.h"
#include "platform_channel/platform_channel.h"

#include <QPointer>
#include <QVariantMap>

#include <engine/method_channel.h>

namespace {

// Guarded pointer, so it reads as null once the messenger object is destroyed; g_messengerSet
// records whether a non-null one was handed in.
QPointer<engine::Messenger> g_messenger;
bool g_messengerSet = false;

PlatformChannel channel()
{
    // A new channel on every call, so a later setMessenger takes effect on the next invoke.
    return PlatformChannel(QStringLiteral("vantorel/url_opener"), g_messengerSet ? g_messenger.data() : nullptr);
}

// For diagnostics: no query, fragment or user information of an address.
QString shown(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile()
                             : url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

// FullyEncoded keeps reserved and non-ASCII characters percent-encoded, so the plug-in receives
// one unambiguous ASCII string.
QVariantMap arguments(const QUrl &url) { return {{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}}; }

}  // namespace

QString LaunchResult::typeName() const { return done() ? QStringLiteral("done") : QStringLiteral("error"); }

QCoro::Task<LaunchResult> UrlLauncher::open(QUrl url)
{
    // Stays empty when invoke completes; only a filled failure leads to the logging and error path
    // below.
    QString failure;
    try {
        // The reply value is discarded; only whether invoke throws matters here.
        co_await channel().invoke(QStringLiteral("openUrl"), arguments(url));
    } catch (const Exception &e) {
        failure = e.toString();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure.isEmpty())
        co_return LaunchResult{};
    diagnostics::log(lcLinks(),
                     QStringLiteral("[url-launcher] could not open ") + shown(url) + QStringLiteral(": ") + failure);
    LaunchResult result;
    result.type = LaunchResult::Type::error;
    // Local files get a fixed message that names the path, while other addresses pass the caught
    // text through.
    result.message =
        url.isLocalFile() ? QStringLiteral("there are some errors when open ") + url.toLocalFile() : failure;
    co_return result;
}

QCoro::Task<bool> UrlLauncher::canOpen(QUrl url)
{
    bool can = false;
    try {
        const QVariant answer = co_await channel().invoke(QStringLiteral("canOpenUrl"), arguments(url));
        // A reply that does not convert to true, including an empty QVariant, leaves the answer
        // false.
        can = answer.toBool();
    } catch (const std::exception &e) {
        diagnostics::logError(
            lcLinks(), QStringLiteral("[url-launcher] cannot ask about ") + shown(url) + QStringLiteral(": "), e);
    }
    co_return can;
}

void UrlLauncher::setMessenger(engine::Messenger *messenger)
{
    g_messenger = messenger;
    // Passing nullptr clears the flag, so channel() goes back to handing nullptr to
    // PlatformChannel.
    g_messengerSet = messenger != nullptr;
}
