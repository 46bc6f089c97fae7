#include "firebase_firestore/firebase_firestore_plugin.h"

#include "engine/plugin_registrar.h"

// Registered for completeness; the application does not use it.
void registerFirebaseFirestorePlugin(engine::PluginRegistrar *registrar)
{
    engine::registerUnavailablePlugin(registrar, QStringLiteral("vantorel/firebase_firestore"),
                                      QStringLiteral("Firestore"));
}
