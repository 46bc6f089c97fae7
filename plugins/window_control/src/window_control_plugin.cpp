#include "window_control/window_control_plugin.h"

#include <QObject>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace {

// Lives as long as the engine's messenger.
class WindowControlPlugin : public QObject {
public:
    explicit WindowControlPlugin(engine::PluginRegistrar *registrar)
        : QObject(registrar->messenger()),
          m_channel(registrar->messenger(), QStringLiteral("vantorel/window_control"), engine::ChannelSide::Plugin)
    {
        m_channel.setMethodCallHandler([](const QString &, const QVariant &, engine::MethodResult result) {
            result.notImplemented();
        });
    }

private:
    engine::MethodChannel m_channel;
};

} // namespace

void registerWindowControlPlugin(engine::PluginRegistrar *registrar)
{
    if (registrar && registrar->messenger())
        new WindowControlPlugin(registrar);
}
