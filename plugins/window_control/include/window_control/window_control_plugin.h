#pragma once

#include <QtCore/qglobal.h>

#if defined(WINDOW_CONTROL_PLUGIN_BUILDING)
#define WINDOW_CONTROL_PLUGIN_EXPORT Q_DECL_EXPORT
#else
#define WINDOW_CONTROL_PLUGIN_EXPORT Q_DECL_IMPORT
#endif

namespace engine {
class PluginRegistrar;
}

// Registers the plug-in on its channel "vantorel/window_control".
WINDOW_CONTROL_PLUGIN_EXPORT void registerWindowControlPlugin(engine::PluginRegistrar *registrar);
