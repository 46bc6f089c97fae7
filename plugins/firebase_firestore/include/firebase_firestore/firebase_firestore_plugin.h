/*
 * Declares the exported registration entry point for the Firestore channel; the macro exports it
 * when the plug-in is built and imports it otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(FIREBASE_FIRESTORE_PLUGIN_BUILDING)
#define FIREBASE_FIRESTORE_PLUGIN_EXPORT Q_DECL_EXPORT
#else
#define FIREBASE_FIRESTORE_PLUGIN_EXPORT Q_DECL_IMPORT
#endif

namespace engine {
class PluginRegistrar;
}

// Registers the plug-in on its channel "vantorel/firebase_firestore".
FIREBASE_FIRESTORE_PLUGIN_EXPORT void registerFirebaseFirestorePlugin(engine::PluginRegistrar *registrar);
