#pragma once

#include <windows.h>

#include <string>

// A top-level window scaled to the DPI of its monitor, with a dark title bar when the user's apps
// use the dark theme, that keeps one child window sized to its client area and focused.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window, hidden, at the origin and size given in logical pixels (96 per inch),
    // then its content. Returns true when both were created.
    bool CreateNativeWindow(const std::wstring &title, const Point &origin, const Size &size);
    void DestroyNativeWindow();
    // Shows the window in its normal state; returns whether it was visible before.
    bool ShowNativeWindow();
    RECT ClientBounds();
    void AttachChildWindow(HWND content);
    void SetQuitWhenDestroyed(bool quit_when_destroyed);

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // Sets the title bar's dark mode from "AppsUseLightTheme"; leaves it alone when that cannot be read.
    static void ApplySystemTheme(HWND window);

protected:
    virtual LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // Called once the native window exists.
    virtual bool InitializeContent();
    // Called before the native window is destroyed.
    virtual void ReleaseContent();

private:
    bool quit_when_destroyed = false;
    HWND window_handle = nullptr;
    HWND child_window = nullptr;
};
