/*
 * Creates a top-level Win32 window for a subclass. CreateNativeWindow registers the shared window
 * class on first use, scales the logical origin and size by the DPI of the nearest monitor,
 * creates the window hidden with this object as its creation parameter, and then calls the virtual
 * InitializeContent. WindowProcedure ties each native window back to its object through
 * GWLP_USERDATA and forwards messages to the virtual HandleWindowMessage. That handler keeps the
 * attached child sized to the client area and focused, follows DPI and theme changes, and tears
 * the window down on WM_DESTROY. The class is unregistered only once no Win32Window object
 * remains.
 */
#include "runner/win32_window.h"

#include <dwmapi.h>

#include "engine/desktop.h"
#include "runner/resource.h"

namespace {

constexpr const wchar_t kWindowClassName[] = L"VANTOREL_HOST_WINDOW";

constexpr const wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kAppsUseLightThemeValue[] = L"AppsUseLightTheme";

// DWMWA_USE_IMMERSIVE_DARK_MODE; not every SDK names it.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// Win32Window objects alive, not native windows.
int live_window_count = 0;

// The result is truncated toward zero: 10 logical pixels at 120 DPI (scale 1.25) gives 12.5, which
// becomes 12.
int Scale(int source, double scale_factor) { return static_cast<int>(source * scale_factor); }

void EnableNonClientDpiScalingIfAvailable(HWND window)
{
    // The function is looked up at run time, so the program still starts where User32 does not
    // export it.
    HMODULE user32 = ::LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFn = BOOL(WINAPI *)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void *>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    ::FreeLibrary(user32);
}

// Registers the window class on first use and forgets it when it is removed.
class WindowClassRegistry {
public:
    // The function-local static is created on the first call and shared by every window in the
    // process.
    static WindowClassRegistry *GetInstance()
    {
        static WindowClassRegistry instance;
        return &instance;
    }

    const wchar_t *GetWindowClass()
    {
        if (!class_registered) {
            WNDCLASSW window_class{};
            window_class.style = CS_HREDRAW | CS_VREDRAW;
            // Every window of this class routes its messages through WindowProcedure.
            window_class.lpfnWndProc = Win32Window::WindowProcedure;
            window_class.cbClsExtra = 0;
            window_class.cbWndExtra = 0;
            window_class.hInstance = ::GetModuleHandleW(nullptr);
            window_class.hIcon = ::LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            window_class.hbrBackground = nullptr;
            window_class.lpszMenuName = nullptr;
            window_class.lpszClassName = kWindowClassName;
            ::RegisterClassW(&window_class);
            class_registered = true;
        }
        return kWindowClassName;
    }

    void UnregisterWindowClass()
    {
        ::UnregisterClassW(kWindowClassName, nullptr);
        // Cleared so that a window created afterwards registers the class again.
        class_registered = false;
    }

private:
    WindowClassRegistry() = default;
    bool class_registered = false;
};

// Returns null until WM_NCCREATE has stored the object pointer for this handle.
Win32Window *GetThisFromHandle(HWND window)
{
    return reinterpret_cast<Win32Window *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

Win32Window::Win32Window() { ++live_window_count; }

Win32Window::~Win32Window()
{
    // The count is decremented before DestroyNativeWindow, so destroying the last object finds
    // zero and unregisters the class.
    --live_window_count;
    DestroyNativeWindow();
}

bool Win32Window::CreateNativeWindow(const std::wstring &title, const Point &origin, const Size &size)
{
    // Any earlier native window of this object goes first; while this object lives, the count
    // stays above zero, so the class remains registered.
    DestroyNativeWindow();

    const wchar_t *window_class = WindowClassRegistry::GetInstance()->GetWindowClass();

    const POINT target_point = {static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    // MONITOR_DEFAULTTONEAREST still picks a monitor when the origin lies outside every monitor.
    HMONITOR monitor = ::MonitorFromPoint(target_point, MONITOR_DEFAULTTONEAREST);
    const UINT dpi = engine::dpiForMonitor(monitor);
    // 96 DPI gives scale 1; 144 DPI gives 1.5, which turns 1280x720 into 1920x1080.
    const double scale_factor = dpi / 96.0;

    // Without WS_VISIBLE the window stays hidden until ShowNativeWindow; passing this as the
    // creation parameter lets WindowProcedure find the object during WM_NCCREATE.
    HWND window =
        ::CreateWindowExW(0, window_class, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scale_factor),
                          Scale(origin.y, scale_factor), Scale(size.width, scale_factor),
                          Scale(size.height, scale_factor), nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!window)
        return false;

    ApplySystemTheme(window);
    // If content creation fails, the native window still exists and false is returned as is.
    return InitializeContent();
}

void Win32Window::DestroyNativeWindow()
{
    ReleaseContent();
    if (window_handle) {
        ::DestroyWindow(window_handle);
        // Cleared so that a later call, such as the one from the destructor, does not destroy the
        // window again.
        window_handle = nullptr;
    }
    // While any Win32Window object exists, the class stays registered, even with no native window.
    if (live_window_count == 0)
        WindowClassRegistry::GetInstance()->UnregisterWindowClass();
}

bool Win32Window::ShowNativeWindow() { return ::ShowWindow(window_handle, SW_SHOWNORMAL) != 0; }

RECT Win32Window::ClientBounds()
{
    RECT frame{};
    ::GetClientRect(window_handle, &frame);
    return frame;
}

void Win32Window::AttachChildWindow(HWND content)
{
    // Remembered so that WM_SIZE and WM_ACTIVATE can resize and refocus it.
    child_window = content;
    ::SetParent(content, window_handle);
    const RECT frame = ClientBounds();
    ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    ::SetFocus(child_window);
}

void Win32Window::SetQuitWhenDestroyed(bool quit_when_destroyed) { this->quit_when_destroyed = quit_when_destroyed; }

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Messages that arrive before WM_NCCREATE find no stored pointer and go to DefWindowProcW;
    // WM_NCCREATE itself also falls through to it, and its result lets creation continue.
    if (message == WM_NCCREATE) {
        auto *create_struct = reinterpret_cast<CREATESTRUCTW *>(lparam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create_struct->lpCreateParams));
        EnableNonClientDpiScalingIfAvailable(window);
        // window_handle is set before CreateWindowExW returns, so handlers run during creation can
        // already use it.
        if (auto *that = static_cast<Win32Window *>(create_struct->lpCreateParams))
            that->window_handle = window;
    } else if (Win32Window *that = GetThisFromHandle(window)) {
        return that->HandleWindowMessage(window, message, wparam, lparam);
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first so that DestroyNativeWindow releases the content without calling
        // DestroyWindow on a window already being destroyed.
        window_handle = nullptr;
        DestroyNativeWindow();
        // When this is false, as main sets it, the message loop keeps running until something else
        // posts WM_QUIT.
        if (quit_when_destroyed)
            ::PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // lparam holds the window rectangle that the system suggests for the new DPI.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        if (suggested) {
            ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }

    case WM_SIZE: {
        // The child is resized on every resize of the window, so it always fills the client area.
        const RECT frame = ClientBounds();
        if (child_window) {
            ::MoveWindow(child_window, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;
    }

    case WM_ACTIVATE:
        // Focus returns to the child on every activation, so keyboard input goes to it.
        if (child_window)
            ::SetFocus(child_window);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        // The theme setting is read again whenever the DWM colorisation changes.
        ApplySystemTheme(window);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Window::InitializeContent() { return true; }

void Win32Window::ReleaseContent() {}

void Win32Window::ApplySystemTheme(HWND window)
{
    DWORD light_mode = 0;
    DWORD light_mode_size = sizeof(light_mode);
    // RRF_RT_REG_DWORD accepts only a DWORD value; a missing key or value returns an error.
    const LSTATUS result = ::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue, RRF_RT_REG_DWORD,
                                          nullptr, &light_mode, &light_mode_size);
    if (result != ERROR_SUCCESS)
        return;
    // A value of 0 means apps use the dark theme, so dark mode is TRUE; any other value turns it
    // off.
    const BOOL enable_dark_mode = light_mode == 0;
    ::DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &enable_dark_mode, sizeof(enable_dark_mode));
}
