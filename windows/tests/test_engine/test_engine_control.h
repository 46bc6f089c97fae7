#pragma once

// Controls of the test engine (a vantorel_engine.dll that implements desktop_api.h for the host's
// tests). In-process tests call these; a host process started by a test reads its settings from
// the environment instead:
//   VTRL_TEST_ENGINE_LOG               file that receives every recorded event, one per line
//   VTRL_TEST_ENGINE_DPI               DPI reported for every monitor (default 96)
//   VTRL_TEST_ENGINE_FAIL              no_engine | no_view | no_window
//   VTRL_TEST_ENGINE_FRAME_AT_CREATION 1: draw a frame while the controller is created
//   VTRL_TEST_ENGINE_CLOSE_AFTER_FRAME 1: close the top-level window once the next-frame callback ran
//   VTRL_TEST_ENGINE_QUIT_ON_DESTROY   1: post a quit message when the controller is destroyed,
//                                      as the window-control plug-in does

#include <stddef.h>
#include <windows.h>

#include "engine/desktop_api.h"

#ifdef __cplusplus
extern "C" {
#endif

enum VtrlTestEngineFailure {
    VtrlTestEngineNoFailure = 0,
    VtrlTestEngineNoEngine = 1,
    VtrlTestEngineNoView = 2,
    // The system refuses the next top-level window (a CBT hook installed when the DPI is asked for).
    VtrlTestEngineNoWindow = 3,
};

// Back to defaults: 96 DPI, no failure, frames drawn when asked for, nothing consumed, empty log.
VANTOREL_ENGINE_API void VtrlTestEngineReset(void);
VANTOREL_ENGINE_API void VtrlTestEngineSetDpi(UINT dpi);
VANTOREL_ENGINE_API void VtrlTestEngineSetFailure(int failure);
// Manual frames: a forced redraw only marks a frame as pending; VtrlTestEngineDrawFrame draws it.
VANTOREL_ENGINE_API void VtrlTestEngineSetManualFrames(int manual);
VANTOREL_ENGINE_API void VtrlTestEngineSetFrameAtCreation(int enabled);
// The engine consumes this top-level message and supplies the result.
VANTOREL_ENGINE_API void VtrlTestEngineConsumeMessage(UINT message, LRESULT result);
// Draws a frame now and runs the next-frame callback, if one is installed.
VANTOREL_ENGINE_API void VtrlTestEngineDrawFrame(void);

// The recorded events, one per line, into buffer (null-terminated, cut to size). Returns the
// length of the whole log without the terminator.
VANTOREL_ENGINE_API size_t VtrlTestEngineLog(char *buffer, size_t size);
// How many times the host forwarded this message of its top-level window.
VANTOREL_ENGINE_API int VtrlTestEngineForwardedCount(UINT message);
// The view window of the newest controller, or null.
VANTOREL_ENGINE_API HWND VtrlTestEngineViewWindow(void);
VANTOREL_ENGINE_API int VtrlTestEngineLiveControllers(void);

// Called by the recording plug-ins: logs "plugin <label> registrar=<name the registrar was asked for>".
VANTOREL_ENGINE_API void VtrlTestEngineRecordPluginRegistration(const char *label, VtrlPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
