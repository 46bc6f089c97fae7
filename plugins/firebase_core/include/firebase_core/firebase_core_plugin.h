#pragma once

#include "firebase_core/firebase_core_export.h"

namespace engine {
class PluginRegistrar;
}

// Registers the plug-in on its channel "vantorel/firebase_core". Methods:
// - "initializeCore": the list of initialised apps, each {name, options};
// - "initializeApp" {name: "[DEFAULT]" unless given, options: {apiKey, appId, messagingSenderId,
//   projectId, authDomain, storageBucket}}: the new app; "bad-options" when apiKey, appId or
//   projectId is missing, empty or not text (or another option is not text), "duplicate-app" when
//   an app of that name exists.
FIREBASE_CORE_PLUGIN_EXPORT void registerFirebaseCorePlugin(engine::PluginRegistrar *registrar);
