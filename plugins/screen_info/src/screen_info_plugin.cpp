#include "screen_info/screen_info_plugin.h"

#include "engine/plugin_registrar.h"

// Registered for completeness; the application does not use it.
void registerScreenInfoPlugin(engine::PluginRegistrar *registrar)
{
    engine::registerUnavailablePlugin(registrar, QStringLiteral("vantorel/screen_info"),
                                      QStringLiteral("Screen information"));
}
