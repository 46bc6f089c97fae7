#include "url_opener/url_opener_plugin.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace {

// Lives as long as the engine's messenger.
class UrlOpenerPlugin : public QObject {
public:
    explicit UrlOpenerPlugin(engine::PluginRegistrar *registrar)
        : QObject(registrar->messenger()),
          m_channel(registrar->messenger(), QStringLiteral("vantorel/url_opener"), engine::ChannelSide::Plugin)
    {
        m_channel.setMethodCallHandler([](const QString &method, const QVariant &arguments, engine::MethodResult result) {
            if (method != QLatin1String("openUrl"))
                return result.notImplemented();
            openUrl(arguments, result);
        });
    }

private:
    static void openUrl(const QVariant &arguments, const engine::MethodResult &result)
    {
        const QVariant value = arguments.metaType().id() == QMetaType::QVariantMap
                                   ? arguments.toMap().value(QStringLiteral("url"))
                                   : QVariant();
        if (value.metaType().id() != QMetaType::QString)
            return result.error(QStringLiteral("bad-arguments"), QStringLiteral("openUrl takes a map with \"url\", a text."));
        const QString text = value.toString();
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        if (!url.isValid() || !(web || scheme == QLatin1String("mailto")) || (web && url.host().isEmpty())
            || (!web && url.path().isEmpty()))
            return result.error(QStringLiteral("invalid-url"),
                                QStringLiteral("Only http, https and mailto addresses are opened, not \"%1\".").arg(text));
        if (!QDesktopServices::openUrl(url))
            return result.error(QStringLiteral("cannot-open"), QStringLiteral("Cannot open \"%1\".").arg(url.toString()));
        result.success(true);
    }

    engine::MethodChannel m_channel;
};

} // namespace

void registerUrlOpenerPlugin(engine::PluginRegistrar *registrar)
{
    if (registrar && registrar->messenger())
        new UrlOpenerPlugin(registrar);
}
