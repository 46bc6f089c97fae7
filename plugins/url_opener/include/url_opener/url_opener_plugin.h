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

// Registers the plug-in on its channel "vantorel/url_opener". It accepts http and https addresses
// with a host, mailto addresses with a recipient, and files of the user's private temporary
// folder (a folder of mode 0700 under the user's cache folder). Methods, each taking {url}:
// - "openUrl": hands the address or file to the desktop's default program; true once that program
//   has taken it (exited with status 0, or still runs after a short while). Errors: "no-handler"
//   when no program is registered for it, "cannot-open" when the program could not be started or
//   ended with an error.
// - "canOpenUrl": whether a default program is registered for it.
// Both answer "bad-arguments" when url is not text and "invalid-url" for anything else.
URL_OPENER_PLUGIN_EXPORT void registerUrlOpenerPlugin(engine::PluginRegistrar *registrar);
