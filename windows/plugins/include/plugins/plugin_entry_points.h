/*
 * Declares seven C-linkage registration functions, one per native plug-in library, and each takes
 * the registrar that the engine hands out for that plug-in.
 */
#pragma once

// Registration entry points of the seven native plug-in libraries that the host imports.

#include "engine/desktop_api.h"

#if defined(VANTOREL_PLUGIN_BUILDING)
// Libraries built with VANTOREL_PLUGIN_BUILDING export these symbols, and every other includer,
// such as the host, imports them from the DLLs.
#define VANTOREL_PLUGIN_API __declspec(dllexport)
#else
#define VANTOREL_PLUGIN_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

VANTOREL_PLUGIN_API void registerFirebaseFirestorePlugin(VtrlPluginRegistrarRef registrar);
VANTOREL_PLUGIN_API void registerFirebaseAuthPlugin(VtrlPluginRegistrarRef registrar);
VANTOREL_PLUGIN_API void registerFirebaseCorePlugin(VtrlPluginRegistrarRef registrar);
VANTOREL_PLUGIN_API void registerScreenInfoPlugin(VtrlPluginRegistrarRef registrar);
VANTOREL_PLUGIN_API void registerTrayPlugin(VtrlPluginRegistrarRef registrar);
VANTOREL_PLUGIN_API void registerUrlOpenerPlugin(VtrlPluginRegistrarRef registrar);
VANTOREL_PLUGIN_API void registerWindowControlPlugin(VtrlPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
