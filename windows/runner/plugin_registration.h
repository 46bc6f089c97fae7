#pragma once

namespace engine {
class Engine;
}

// Registers the native plug-ins with the engine, each with the registrar for its name:
// Firestore, authentication, core, screen information, tray, URL opening, window control.
void RegisterPlugins(engine::Engine *engine);
