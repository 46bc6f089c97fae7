#include "url_opener/url_opener_plugin.h"

#include <QObject>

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
        m_channel.setMethodCallHandler([](const QString &, const QVariant &, engine::MethodResult result) {
            result.notImplemented();
        });
    }

private:
    engine::MethodChannel m_channel;
};

} // namespace

void registerUrlOpenerPlugin(engine::PluginRegistrar *registrar)
{
    if (registrar && registrar->messenger())
        new UrlOpenerPlugin(registrar);
}
