#pragma once

#include <QtCore/qglobal.h>

#if defined(SCREEN_INFO_PLUGIN_BUILDING)
#define SCREEN_INFO_PLUGIN_EXPORT Q_DECL_EXPORT
#else
#define SCREEN_INFO_PLUGIN_EXPORT Q_DECL_IMPORT
#endif

namespace engine {
class PluginRegistrar;
}

// Registers the plug-in on its channel "vantorel/screen_info".
SCREEN_INFO_PLUGIN_EXPORT void registerScreenInfoPlugin(engine::PluginRegistrar *registrar);
