#pragma once

#include <windows.h>

#include <memory>

#include "engine/desktop.h"
#include "runner/win32_window.h"

// The top-level window that hosts the engine's view and shows itself on the engine's next frame.
class EngineHostWindow : public Win32Window {
public:
    explicit EngineHostWindow(const engine::EngineProject &project);
    ~EngineHostWindow() override;

protected:
    LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool InitializeContent() override;
    void ReleaseContent() override;

private:
    void ShowOnFirstFrame();

    engine::EngineProject project;
    std::unique_ptr<engine::ViewController> view_controller;
};
