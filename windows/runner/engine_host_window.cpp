#include "runner/engine_host_window.h"

#include <optional>
#include <utility>

#include "runner/plugin_registration.h"

EngineHostWindow::EngineHostWindow(const engine::EngineProject &project) : project(project) {}

EngineHostWindow::~EngineHostWindow()
{
    // Cleared before it is destroyed, so that messages sent meanwhile do not reach it.
    view_controller.reset();
}

bool EngineHostWindow::InitializeContent()
{
    if (!Win32Window::InitializeContent())
        return false;

    const RECT frame = ClientBounds();
    view_controller =
        std::make_unique<engine::ViewController>(frame.right - frame.left, frame.bottom - frame.top, project);
    if (!view_controller->engine() || !view_controller->view())
        return false;

    RegisterPlugins(view_controller->engine());
    AttachChildWindow(view_controller->view()->nativeWindow());

    view_controller->engine()->setNextFrameCallback(
        [](void *self) { static_cast<EngineHostWindow *>(self)->ShowOnFirstFrame(); }, this);

    // A frame is pending even if the engine drew its first one before the callback was installed.
    view_controller->forceRedraw();
    return true;
}

void EngineHostWindow::ReleaseContent()
{
    if (view_controller) {
        std::unique_ptr<engine::ViewController> released = std::move(view_controller);
        released.reset();
    }
}

LRESULT EngineHostWindow::HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (view_controller) {
        const std::optional<LRESULT> result =
            view_controller->handleTopLevelWindowMessage(window, message, wparam, lparam);
        if (result)
            return *result;
    }

    switch (message) {
    case WM_FONTCHANGE:
        // A controller whose creation failed has no engine.
        if (view_controller && view_controller->engine())
            view_controller->engine()->reloadSystemFonts();
        break;
    }

    return Win32Window::HandleWindowMessage(window, message, wparam, lparam);
}

void EngineHostWindow::ShowOnFirstFrame() { ShowNativeWindow(); }
