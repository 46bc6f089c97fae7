#pragma once

#include <QtCore/qglobal.h>

#if defined(FIREBASE_AUTH_PLUGIN_BUILDING)
#define FIREBASE_AUTH_PLUGIN_EXPORT Q_DECL_EXPORT
#else
#define FIREBASE_AUTH_PLUGIN_EXPORT Q_DECL_IMPORT
#endif

namespace engine {
class PluginRegistrar;
}

// Registers the plug-in on its channel "vantorel/firebase_auth".
FIREBASE_AUTH_PLUGIN_EXPORT void registerFirebaseAuthPlugin(engine::PluginRegistrar *registrar);
