#pragma once

// The UI engine's desktop interface as exported by vantorel_engine.dll. A plain C ABI, so that the
// host and the engine may each carry their own static C++ runtime.

#include <stddef.h>
#include <windows.h>

#if defined(VANTOREL_ENGINE_BUILDING)
#define VANTOREL_ENGINE_API __declspec(dllexport)
#else
#define VANTOREL_ENGINE_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VtrlEngine *VtrlEngineRef;
typedef struct VtrlView *VtrlViewRef;
typedef struct VtrlViewController *VtrlViewControllerRef;
typedef struct VtrlPluginRegistrar *VtrlPluginRegistrarRef;

// What the engine loads. Relative paths are resolved against the folder of the running program.
// Every pointer must stay valid for the duration of the call that takes the description.
typedef struct {
    size_t struct_size;  // sizeof(VtrlEngineProjectDesc)
    const wchar_t *assets_path;
    const wchar_t *icu_data_path;
    const wchar_t *application_library_path;
    const char *entry_point;  // null: the application's default entry point
    size_t entry_point_argc;
    const char *const *entry_point_argv;  // UTF-8
} VtrlEngineProjectDesc;

typedef void (*VtrlNextFrameCallback)(void *user_data);

// A view controller with a view of the given physical size running the project's application.
// Never null; its engine and its view are null when they could not be created.
VANTOREL_ENGINE_API VtrlViewControllerRef VtrlViewControllerCreate(int width, int height,
                                                                   const VtrlEngineProjectDesc *project);
// Shuts the engine down and destroys the view.
VANTOREL_ENGINE_API void VtrlViewControllerDestroy(VtrlViewControllerRef controller);
VANTOREL_ENGINE_API VtrlEngineRef VtrlViewControllerGetEngine(VtrlViewControllerRef controller);
VANTOREL_ENGINE_API VtrlViewRef VtrlViewControllerGetView(VtrlViewControllerRef controller);
VANTOREL_ENGINE_API void VtrlViewControllerForceRedraw(VtrlViewControllerRef controller);
// Offers a message of the top-level window to the engine first. Returns nonzero when the engine
// consumed it; *result then holds the message's result.
VANTOREL_ENGINE_API int VtrlViewControllerHandleTopLevelWindowMessage(VtrlViewControllerRef controller, HWND window,
                                                                      UINT message, WPARAM wparam, LPARAM lparam,
                                                                      LRESULT *result);

VANTOREL_ENGINE_API HWND VtrlViewGetNativeWindow(VtrlViewRef view);

// Called once, on the thread of the message loop, after the next frame has been drawn.
VANTOREL_ENGINE_API void VtrlEngineSetNextFrameCallback(VtrlEngineRef engine, VtrlNextFrameCallback callback,
                                                        void *user_data);
VANTOREL_ENGINE_API void VtrlEngineReloadSystemFonts(VtrlEngineRef engine);
// The registrar for a plug-in by its registration name (UTF-8), owned by the engine.
VANTOREL_ENGINE_API VtrlPluginRegistrarRef VtrlEngineGetRegistrarForPlugin(VtrlEngineRef engine,
                                                                           const char *plugin_name);

VANTOREL_ENGINE_API UINT VtrlGetDpiForMonitor(HMONITOR monitor);
// Re-synchronises the engine's own standard streams after the process got a console.
VANTOREL_ENGINE_API void VtrlResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif
