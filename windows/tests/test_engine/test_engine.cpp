// A stand-in UI engine for the host's tests: a plain child window as the view, frames drawn on
// demand, the DPI the test asks for, and a log of everything the host called.

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/desktop_api.h"
#include "tests/hex.h"
#include "tests/test_engine/test_engine_control.h"

// A registrar carries only the plug-in name it was requested for.
// VtrlTestEngineRecordPluginRegistration writes that name back into the log.
struct VtrlPluginRegistrar {
    std::string name;
};

// An engine holds at most one pending next-frame callback and owns one registrar per distinct
// plug-in name.
struct VtrlEngine {
    VtrlNextFrameCallback callback = nullptr;
    void *user_data = nullptr;
    std::vector<std::unique_ptr<VtrlPluginRegistrar>> registrars;
};

struct VtrlView {
    HWND window = nullptr;
};

// A controller owns its engine and view, and either can be null to simulate a failure. ForceRedraw
// sets frame_pending and DrawFrame clears it, so repeated draw messages produce one frame.
struct VtrlViewController {
    std::unique_ptr<VtrlEngine> engine;
    std::unique_ptr<VtrlView> view;
    bool frame_pending = false;
};

namespace {

// This message is posted to the view so that a pending frame is drawn from the message loop, not
// inside the call that requested it.
constexpr UINT kDrawFrameMessage = WM_APP + 1;
constexpr wchar_t kViewClassName[] = L"VtrlTestEngineView";
// This hidden popup class parents each new view until the host takes the view over.
constexpr wchar_t kParkingClassName[] = L"VtrlTestEngineParking";

// The defaults describe a working engine at 96 DPI that draws as soon as a redraw is forced.
// consumed maps a forwarded message to the result the engine claims for it.
struct Settings {
    UINT dpi = 96;
    int failure = VtrlTestEngineNoFailure;
    bool manual_frames = false;
    bool frame_at_creation = false;
    bool close_after_frame = false;
    bool quit_on_destroy = false;
    std::map<UINT, LRESULT> consumed;
    std::wstring log_path;
};

// There is one state per process. controllers lists live controllers in creation order, and the
// test control functions act on the last one.
struct State {
    Settings settings;
    std::string log;
    std::map<UINT, int> forwarded;
    std::vector<VtrlViewController *> controllers;
    HWND parking = nullptr;
    HHOOK refuse_hook = nullptr;
};

std::wstring EnvironmentValue(const wchar_t *name)
{
    wchar_t buffer[1024];
    // The call returns 0 when the variable is unset and the required size when the value does not
    // fit. Both cases give an empty string, so a value of 1024 or more characters counts as
    // absent.
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, 1024);
    if (length == 0 || length >= 1024)
        return {};
    return std::wstring(buffer, length);
}

Settings SettingsFromEnvironment()
{
    Settings settings;
    settings.log_path = EnvironmentValue(L"VTRL_TEST_ENGINE_LOG");
    const std::wstring dpi = EnvironmentValue(L"VTRL_TEST_ENGINE_DPI");
    if (!dpi.empty())
        settings.dpi = static_cast<UINT>(std::wcstoul(dpi.c_str(), nullptr, 10));
    const std::wstring failure = EnvironmentValue(L"VTRL_TEST_ENGINE_FAIL");
    // Any other value, including an unset one, keeps NoFailure.
    if (failure == L"no_engine")
        settings.failure = VtrlTestEngineNoEngine;
    else if (failure == L"no_view")
        settings.failure = VtrlTestEngineNoView;
    else if (failure == L"no_window")
        settings.failure = VtrlTestEngineNoWindow;
    settings.frame_at_creation = EnvironmentValue(L"VTRL_TEST_ENGINE_FRAME_AT_CREATION") == L"1";
    settings.close_after_frame = EnvironmentValue(L"VTRL_TEST_ENGINE_CLOSE_AFTER_FRAME") == L"1";
    settings.quit_on_destroy = EnvironmentValue(L"VTRL_TEST_ENGINE_QUIT_ON_DESTROY") == L"1";
    return settings;
}

State &state()
{
    // Settings are read from the environment once, on first use. VtrlTestEngineReset later
    // replaces them with defaults, which drops the log path as well.
    static State instance = [] {
        State initial;
        initial.settings = SettingsFromEnvironment();
        return initial;
    }();
    return instance;
}

std::string Utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    // The first call measures the UTF-8 size and the second converts into a string of exactly that
    // size.
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

void Record(const std::string &event)
{
    State &s = state();
    s.log += event;
    s.log += '\n';
    if (!s.settings.log_path.empty()) {
        // The file is opened and closed for each event, so every event is on disk as soon as it is
        // recorded.
        if (FILE *file = ::_wfopen(s.settings.log_path.c_str(), L"ab")) {
            std::fwrite(event.data(), 1, event.size(), file);
            std::fputc('\n', file);
            std::fclose(file);
        }
    }
}

std::string Rect(const RECT &r)
{
    // Rectangles are written as left,top,width,height, so (10,10)-(1290,730) becomes
    // 10,10,1280,720.
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) + ","
           + std::to_string(r.bottom - r.top);
}

std::string ComApartment()
{
    // The probe asks for a multithreaded apartment. RPC_E_CHANGED_MODE means the thread is already
    // single-threaded, S_FALSE that it is already multithreaded, and S_OK that it had no
    // apartment. Each success is balanced by CoUninitialize, so the probe leaves the thread as it
    // found it.
    const HRESULT result = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (result == RPC_E_CHANGED_MODE)
        return "sta";
    if (SUCCEEDED(result)) {
        ::CoUninitialize();
        return result == S_FALSE ? "mta" : "none";
    }
    return "unknown";
}

// What a test of the host process wants to know about the top-level window once it was shown.
void RecordTopLevelWindow(HWND view)
{
    HWND root = ::GetAncestor(view, GA_ROOT);
    // A view with no root, or one that is itself top-level, has no host window to describe.
    if (!root || root == view) {
        Record("top_level none");
        return;
    }
    wchar_t title[256] = {};
    ::GetWindowTextW(root, title, 256);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    ::GetWindowPlacement(root, &placement);
    RECT window_rect{}, client_rect{}, view_rect{};
    ::GetWindowRect(root, &window_rect);
    ::GetClientRect(root, &client_rect);
    ::GetWindowRect(view, &view_rect);
    ::MapWindowPoints(HWND_DESKTOP, root, reinterpret_cast<POINT *>(&view_rect), 2);
    int children = 0;
    // Every child of the root is counted, so a host that embeds only the view logs children=1.
    for (HWND child = ::GetWindow(root, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ++children;
    const bool icon = ::GetClassLongPtrW(root, GCLP_HICON) != 0;
    char handle[32];
    std::snprintf(handle, sizeof handle, "%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(root)));
    Record(std::string("top_level hwnd=") + handle + " visible=" + (::IsWindowVisible(root) ? "1" : "0") + " showcmd="
           + std::to_string(placement.showCmd) + " title=" + Utf8(title) + " window=" + Rect(window_rect) + " client="
           + Rect(client_rect) + " view=" + Rect(view_rect) + " children=" + std::to_string(children) + " class_icon="
           + (icon ? "1" : "0") + " style_visible=" + ((::GetWindowLongW(root, GWL_STYLE) & WS_VISIBLE) ? "1" : "0"));
}

void DrawFrame(VtrlViewController *controller)
{
    // The flag is cleared first, so a force_redraw issued from inside the callback schedules a new
    // frame.
    controller->frame_pending = false;
    HWND view = controller->view ? controller->view->window : nullptr;
    if (view) {
        if (HDC dc = ::GetDC(view)) {
            RECT client{};
            ::GetClientRect(view, &client);
            ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
            ::ReleaseDC(view, dc);
        }
    }
    HWND root = view ? ::GetAncestor(view, GA_ROOT) : nullptr;
    // hosted is false while the view still sits under the parking window. That is why a frame
    // drawn during creation logs none.
    const bool hosted = root && root != view && root != state().parking;
    Record(std::string("frame top_level_visible=") + (hosted ? (::IsWindowVisible(root) ? "1" : "0") : "none"));
    if (!controller->engine)
        return;
    VtrlNextFrameCallback callback = controller->engine->callback;
    void *user_data = controller->engine->user_data;
    // The callback is taken out before it runs, so it fires for one frame only and may register a
    // new one from inside.
    controller->engine->callback = nullptr;
    controller->engine->user_data = nullptr;
    if (!callback)
        return;
    Record("next_frame_callback_run");
    callback(user_data);
    // The callback may have destroyed the view, so the view is checked again before its top-level
    // window is described.
    if (view && ::IsWindow(view)) {
        RecordTopLevelWindow(view);
        // The close is posted, not sent, so it is handled by the host's message loop after this
        // frame returns.
        if (state().settings.close_after_frame && hosted)
            ::PostMessageW(root, WM_CLOSE, 0, 0);
    }
}

VtrlViewController *ControllerOfView(HWND view)
{
    for (VtrlViewController *controller : state().controllers) {
        if (controller->view && controller->view->window == view)
            return controller;
    }
    return nullptr;
}

LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case kDrawFrameMessage:
        if (VtrlViewController *controller = ControllerOfView(window)) {
            // Only a pending frame is drawn, so duplicate posted messages draw once.
            if (controller->frame_pending)
                DrawFrame(controller);
        }
        return 0;
    case WM_SETFOCUS:
        Record("view_focus");
        return 0;
    // Validating the update region stops WM_PAINT from being sent again; the visible grey fill
    // comes from DrawFrame instead.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        ::BeginPaint(window, &paint);
        ::EndPaint(window, &paint);
        return 0;
    }
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

void RegisterClasses()
{
    // The classes are registered once per process, and a failed RegisterClassW is not retried.
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW view_class{};
    view_class.lpfnWndProc = ViewProcedure;
    view_class.hInstance = ::GetModuleHandleW(nullptr);
    view_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    view_class.lpszClassName = kViewClassName;
    ::RegisterClassW(&view_class);
    WNDCLASSW parking_class{};
    parking_class.lpfnWndProc = ::DefWindowProcW;
    parking_class.hInstance = ::GetModuleHandleW(nullptr);
    parking_class.lpszClassName = kParkingClassName;
    ::RegisterClassW(&parking_class);
    registered = true;
}

// Refuses the next top-level window, as a system out of resources would.
LRESULT CALLBACK RefuseWindowHook(int code, WPARAM wparam, LPARAM lparam)
{
    State &s = state();
    // Only window creation is examined, and only a window without a parent is refused, so child
    // windows are still created.
    if (code == HCBT_CREATEWND) {
        const auto *create = reinterpret_cast<CBT_CREATEWNDW *>(lparam);
        if (create->lpcs->hwndParent == nullptr) {
            ::UnhookWindowsHookEx(s.refuse_hook);
            s.refuse_hook = nullptr;
            Record("window_refused");
            // A nonzero return for HCBT_CREATEWND makes the window creation fail.
            return 1;
        }
    }
    return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

extern "C" {

VtrlViewControllerRef VtrlViewControllerCreate(int width, int height, const VtrlEngineProjectDesc *project)
{
    State &s = state();
    auto *controller = new VtrlViewController;
    // Every controller is added to the live list, including one set up to fail, so
    // VtrlTestEngineLiveControllers counts it until it is destroyed.
    s.controllers.push_back(controller);

    std::string event = "create width=" + std::to_string(width) + " height=" + std::to_string(height);
    // Fields are read only when struct_size covers the whole descriptor; otherwise the line logs
    // project=invalid.
    if (project && project->struct_size >= sizeof(VtrlEngineProjectDesc)) {
        event += " assets=" + Utf8(project->assets_path ? project->assets_path : L"");
        event += " icu=" + Utf8(project->icu_data_path ? project->icu_data_path : L"");
        event += " app=" + Utf8(project->application_library_path ? project->application_library_path : L"");
        event += std::string(" entry=") + (project->entry_point ? project->entry_point : "default");
        event += " argc=" + std::to_string(project->entry_point_argc);
    } else {
        event += " project=invalid";
    }
    event += " com=" + ComApartment();
    Record(event);
    if (project && project->struct_size >= sizeof(VtrlEngineProjectDesc)) {
        // Each argument gets its own line after the create line, in argument order.
        for (size_t i = 0; i < project->entry_point_argc; ++i)
            Record("arg " + std::to_string(i) + " " + test::Hex(project->entry_point_argv[i]));
    }

    if (s.settings.failure != VtrlTestEngineNoEngine)
        controller->engine = std::make_unique<VtrlEngine>();
    if (s.settings.failure != VtrlTestEngineNoView) {
        RegisterClasses();
        if (!s.parking) {
            // A single hidden popup is created when first needed and reused, because a WS_CHILD
            // view needs a parent before the host adopts it.
            s.parking = ::CreateWindowExW(0, kParkingClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
        }
        HWND view = ::CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, s.parking,
                                      nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (view) {
            controller->view = std::make_unique<VtrlView>();
            controller->view->window = view;
        }
    }
    // This frame runs before the host can set a callback, so it logs only the frame line.
    if (s.settings.frame_at_creation)
        DrawFrame(controller);
    return controller;
}

void VtrlViewControllerDestroy(VtrlViewControllerRef controller)
{
    if (!controller)
        return;
    State &s = state();
    Record("destroy");
    for (auto it = s.controllers.begin(); it != s.controllers.end(); ++it) {
        if (*it == controller) {
            s.controllers.erase(it);
            break;
        }
    }
    // The view may already be gone if its host window was destroyed first.
    if (controller->view && ::IsWindow(controller->view->window))
        ::DestroyWindow(controller->view->window);
    delete controller;
    // When quit_on_destroy is set, WM_QUIT is posted with exit code 0.
    if (s.settings.quit_on_destroy)
        ::PostQuitMessage(0);
}

VtrlEngineRef VtrlViewControllerGetEngine(VtrlViewControllerRef controller)
{
    return controller ? controller->engine.get() : nullptr;
}

VtrlViewRef VtrlViewControllerGetView(VtrlViewControllerRef controller)
{
    return controller ? controller->view.get() : nullptr;
}

void VtrlViewControllerForceRedraw(VtrlViewControllerRef controller)
{
    if (!controller)
        return;
    Record("force_redraw");
    // With manual frames the frame stays pending until VtrlTestEngineDrawFrame. Otherwise the view
    // draws it when its message loop handles the posted message. Without a view nothing is posted.
    controller->frame_pending = true;
    if (!state().settings.manual_frames && controller->view)
        ::PostMessageW(controller->view->window, kDrawFrameMessage, 0, 0);
}

int VtrlViewControllerHandleTopLevelWindowMessage(VtrlViewControllerRef controller, HWND, UINT message, WPARAM, LPARAM,
                                                  LRESULT *result)
{
    if (!controller)
        return 0;
    State &s = state();
    // Every forwarded message is counted, whether or not it is consumed.
    ++s.forwarded[message];
    const auto consumed = s.settings.consumed.find(message);
    if (consumed == s.settings.consumed.end())
        return 0;
    // Returning 1 tells the host the engine handled the message; result receives the configured
    // value when the host passes a place for it.
    if (result)
        *result = consumed->second;
    return 1;
}

HWND VtrlViewGetNativeWindow(VtrlViewRef view) { return view ? view->window : nullptr; }

void VtrlEngineSetNextFrameCallback(VtrlEngineRef engine, VtrlNextFrameCallback callback, void *user_data)
{
    if (!engine)
        return;
    Record("set_next_frame_callback");
    engine->callback = callback;
    engine->user_data = user_data;
}

void VtrlEngineReloadSystemFonts(VtrlEngineRef engine)
{
    if (engine)
        Record("reload_fonts");
}

VtrlPluginRegistrarRef VtrlEngineGetRegistrarForPlugin(VtrlEngineRef engine, const char *plugin_name)
{
    if (!engine || !plugin_name)
        return nullptr;
    Record(std::string("registrar ") + plugin_name);
    // Asking twice for the same name returns the same registrar, though each request is logged.
    for (const auto &registrar : engine->registrars) {
        if (registrar->name == plugin_name)
            return registrar.get();
    }
    engine->registrars.push_back(std::make_unique<VtrlPluginRegistrar>(VtrlPluginRegistrar{plugin_name}));
    return engine->registrars.back().get();
}

UINT VtrlGetDpiForMonitor(HMONITOR monitor)
{
    State &s = state();
    Record(std::string("dpi monitor=") + (monitor ? "1" : "0"));
    // The refusing hook is armed on the DPI query, which the host makes before creating its
    // window, so that window is the one refused.
    if (s.settings.failure == VtrlTestEngineNoWindow && !s.refuse_hook)
        s.refuse_hook = ::SetWindowsHookExW(WH_CBT, RefuseWindowHook, nullptr, ::GetCurrentThreadId());
    return s.settings.dpi;
}

void VtrlResyncOutputStreams(void) { Record("resync_output_streams"); }

void VtrlTestEngineReset(void)
{
    State &s = state();
    // A hook left armed by a test whose window was never created is removed here, so it cannot
    // refuse a later test's window.
    if (s.refuse_hook) {
        ::UnhookWindowsHookEx(s.refuse_hook);
        s.refuse_hook = nullptr;
    }
    // Defaults are restored, not the environment values.
    s.settings = Settings{};
    s.log.clear();
    s.forwarded.clear();
}

void VtrlTestEngineSetDpi(UINT dpi) { state().settings.dpi = dpi; }

void VtrlTestEngineSetFailure(int failure) { state().settings.failure = failure; }

void VtrlTestEngineSetManualFrames(int manual) { state().settings.manual_frames = manual != 0; }

void VtrlTestEngineSetFrameAtCreation(int enabled) { state().settings.frame_at_creation = enabled != 0; }

void VtrlTestEngineConsumeMessage(UINT message, LRESULT result) { state().settings.consumed[message] = result; }

void VtrlTestEngineDrawFrame(void)
{
    State &s = state();
    // Draws for the most recent controller, and does nothing when none is live.
    if (!s.controllers.empty())
        DrawFrame(s.controllers.back());
}

size_t VtrlTestEngineLog(char *buffer, size_t size)
{
    const std::string &log = state().log;
    if (buffer && size > 0) {
        // At most size - 1 bytes are copied plus a terminator, and the full length is returned. A
        // 10-byte log copied into a 4-byte buffer copies 3 bytes and returns 10. A null buffer
        // only reports the length.
        const size_t n = log.size() < size - 1 ? log.size() : size - 1;
        log.copy(buffer, n);
        buffer[n] = '\0';
    }
    return log.size();
}

int VtrlTestEngineForwardedCount(UINT message)
{
    const auto &forwarded = state().forwarded;
    const auto it = forwarded.find(message);
    return it == forwarded.end() ? 0 : it->second;
}

HWND VtrlTestEngineViewWindow(void)
{
    State &s = state();
    if (s.controllers.empty() || !s.controllers.back()->view)
        return nullptr;
    return s.controllers.back()->view->window;
}

int VtrlTestEngineLiveControllers(void) { return static_cast<int>(state().controllers.size()); }

void VtrlTestEngineRecordPluginRegistration(const char *label, VtrlPluginRegistrarRef registrar)
{
    // A null label or registrar still produces a line, with ? or none in its place.
    Record(std::string("plugin ") + (label ? label : "?") + " registrar=" + (registrar ? registrar->name : "none"));
}

}  // extern "C"
