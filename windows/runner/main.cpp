#include <windows.h>
#include <objbase.h>

#include <cstdlib>

#include "engine/desktop.h"
#include "runner/engine_host_window.h"
#include "runner/utils.h"

int APIENTRY wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous_instance*/, wchar_t * /*command_line*/,
                      int /*show_command*/)
{
    // Diagnostics go to the parent's console, or to a new one when running under a debugger.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        AttachDebugConsole();

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    engine::EngineProject project = engine::EngineProject::fromDataFolder(L"data");
    project.setEntryPointArguments(CollectCommandLineArguments());

    EngineHostWindow window(project);
    const Win32Window::Point origin{10, 10};
    const Win32Window::Size size{1280, 720};
    if (!window.CreateNativeWindow(L"Vantorel", origin, size))
        return EXIT_FAILURE;
    // The window-control plug-in ends the loop once the application has closed the window.
    window.SetQuitWhenDestroyed(false);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    ::CoUninitialize();
    return EXIT_SUCCESS;
}
