// One of the seven recording plug-ins: its registration entry point tells the test engine which
// plug-in was registered with which registrar. Built once per plug-in with
// RECORDING_PLUGIN_ENTRY (the entry point's name) and RECORDING_PLUGIN_LABEL.

#include "plugins/plugin_entry_points.h"
#include "tests/test_engine/test_engine_control.h"

extern "C" VANTOREL_PLUGIN_API void RECORDING_PLUGIN_ENTRY(VtrlPluginRegistrarRef registrar)
{
    VtrlTestEngineRecordPluginRegistration(RECORDING_PLUGIN_LABEL, registrar);
}
