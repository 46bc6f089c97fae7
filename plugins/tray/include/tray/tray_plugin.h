#pragma once

#include <QtCore/qglobal.h>

#if defined(TRAY_PLUGIN_BUILDING)
#define TRAY_PLUGIN_EXPORT Q_DECL_EXPORT
#else
#define TRAY_PLUGIN_EXPORT Q_DECL_IMPORT
#endif

namespace engine {
class PluginRegistrar;
}

// Registers the plug-in on its channel "vantorel/tray".
TRAY_PLUGIN_EXPORT void registerTrayPlugin(engine::PluginRegistrar *registrar);
