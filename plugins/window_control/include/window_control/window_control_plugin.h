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

// Registers the plug-in on its channel "vantorel/window_control", over the registrar's top-level
// window. Methods from the application ("no-window" when the registrar has none):
// - "initialize": checks that the window is there;
// - "setPreventClose" (bool): while on, a close request is refused and reported to the
//   application as "onWindowClose" instead;
// - "show": shows the window, restoring it when minimised, raises and activates it;
// - "hide": hides it (the process goes on);
// - "close": closes it whatever prevent-close says (the host then ends the process).
WINDOW_CONTROL_PLUGIN_EXPORT void registerWindowControlPlugin(engine::PluginRegistrar *registrar);
