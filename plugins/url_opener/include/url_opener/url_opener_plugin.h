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

// Registers the plug-in on its channel "vantorel/url_opener". Method:
// - "openUrl" {url}: hands an http, https or mailto address to the desktop's default browser or
//   mail client; true when it was handed over. "bad-arguments" when url is not text,
//   "invalid-url" when it cannot be read or has another scheme, "cannot-open" when the desktop
//   refuses it.
URL_OPENER_PLUGIN_EXPORT void registerUrlOpenerPlugin(engine::PluginRegistrar *registrar);
