/*
 * Holds a plug-in's name, messenger and view, and can install a plug-in side handler that answers
 * every call on a channel with "not-implemented".
 */
#include "engine/plugin_registrar.h"

#include "engine/method_channel.h"

namespace engine {

PluginRegistrar::PluginRegistrar(QString pluginName, Messenger *messenger, QQuickWindow *view)
    : m_name(std::move(pluginName)), m_messenger(messenger), m_view(view)
{
}

void registerUnavailablePlugin(PluginRegistrar *registrar, const QString &channel, const QString &feature)
{
    if (!registrar || !registrar->messenger())
        return;
    // The temporary channel may go at once since the handler lives in the messenger. Example:
    // feature "Printing" and method "open" give "Printing is not available in this build (method
    // "open").".
    MethodChannel(registrar->messenger(), channel, ChannelSide::plugin)
        .setMethodCallHandler([feature](const QString &method, const QVariant &, MethodResult result) {
            result.error(QStringLiteral("not-implemented"),
                         QStringLiteral("%1 is not available in this build (method \"%2\").").arg(feature, method));
        });
}

}  // namespace engine
