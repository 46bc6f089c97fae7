/*
 * Registers all seven native plug-ins with one engine, and each one goes through the registrar
 * that the engine returns for its own name.
 */
#include "runner/plugin_registration.h"

#include "engine/desktop.h"
#include "plugins/plugin_entry_points.h"

void RegisterPlugins(engine::Engine *engine)
{
    // The host process test expects these registrations in exactly this order.
    registerFirebaseFirestorePlugin(engine->registrarForPlugin("firebase_firestore"));
    registerFirebaseAuthPlugin(engine->registrarForPlugin("firebase_auth"));
    registerFirebaseCorePlugin(engine->registrarForPlugin("firebase_core"));
    registerScreenInfoPlugin(engine->registrarForPlugin("screen_info"));
    registerTrayPlugin(engine->registrarForPlugin("tray"));
    registerUrlOpenerPlugin(engine->registrarForPlugin("url_opener"));
    registerWindowControlPlugin(engine->registrarForPlugin("window_control"));
}
