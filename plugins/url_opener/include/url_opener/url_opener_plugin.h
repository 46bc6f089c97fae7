#pragma once

#include <QtCore/qglobal.h>

#if defined(URL_OPENER_PLUGIN_BUILDING)
#define URL_OPENER_PLUGIN_EXPORT Q_DECL_EXPORT
#else
#define URL_OPENER_PLUGIN_EXPORT Q_DECL_IMPORT
#endif

namespace engine {
class PluginRegistrar;
}

// Registers the plug-in on its channel "vantorel/url_opener".
URL_OPENER_PLUGIN_EXPORT void registerUrlOpenerPlugin(engine::PluginRegistrar *registrar);
