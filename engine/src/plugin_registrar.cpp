#include "engine/plugin_registrar.h"

namespace engine {

PluginRegistrar::PluginRegistrar(QString pluginName, Messenger *messenger, QQuickWindow *view)
    : m_name(std::move(pluginName)), m_messenger(messenger), m_view(view)
{
}

}  // namespace engine
