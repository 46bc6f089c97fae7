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

// Registers the plug-in on its channel "vantorel/tray": the one notification-area icon of the
// process (QSystemTrayIcon; needs a QApplication). Methods from the application:
// - "isAvailable": whether the desktop has a notification area right now (bool);
// - "initSystemTray" {title, toolTip, iconPath}: creates the icon (or updates the one there) and
//   shows it; "bad-icon" when the file cannot be read as an image;
// - "setContextMenu" {items: [{kind: "label"|"checkbox"|"separator", label, checked, enabled, key}]}:
//   replaces the icon's context menu; "bad-arguments" for an item it cannot read;
// - "popUpContextMenu": shows the menu at the pointer (nothing when it is already showing);
// - "destroy": removes the icon and its menu.
// Calls to the application: "onTrayIconEvent" {event: "click"|"double-click"|"right-click"|
// "middle-click"} and "onMenuItemClick" {key} when a menu item is chosen.
TRAY_PLUGIN_EXPORT void registerTrayPlugin(engine::PluginRegistrar *registrar);
