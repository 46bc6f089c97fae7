#include "tray/tray_plugin.h"

#include <QObject>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace {

// Lives as long as the engine's messenger.
class TrayPlugin : public QObject {
public:
    explicit TrayPlugin(engine::PluginRegistrar *registrar)
        : QObject(registrar->messenger()),
          m_channel(registrar->messenger(), QStringLiteral("vantorel/tray"), engine::ChannelSide::Plugin)
    {
        m_channel.setMethodCallHandler([](const QString &, const QVariant &, engine::MethodResult result) {
            result.notImplemented();
        });
    }

private:
    engine::MethodChannel m_channel;
};

} // namespace

void registerTrayPlugin(engine::PluginRegistrar *registrar)
{
    if (registrar && registrar->messenger())
        new TrayPlugin(registrar);
}
