// EngineHostWindow and Win32Window with the test engine, in this process.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/engine_host_window.h"
#include "tests/test_engine/test_engine_control.h"
#include "tests/test_support.h"

namespace {

// Each window in these tests gets a project built from the relative folder data. The engine writes
// its paths into the create line, but no test here checks those fields.
engine::EngineProject Project() { return engine::EngineProject::fromDataFolder(L"data"); }

RECT WindowRect(HWND window)
{
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

// The view's rectangle in its parent's client coordinates.
RECT ViewRect(HWND view)
{
    RECT rect = WindowRect(view);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(view), reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

RECT ClientRect(HWND window)
{
    RECT rect{};
    ::GetClientRect(window, &rect);
    return rect;
}

::testing::AssertionResult SameRect(const RECT &actual, const RECT &expected)
{
    // EqualRect compares all four edges. On a mismatch the failure message prints both rectangles
    // as (left,top)-(right,bottom).
    if (::EqualRect(&actual, &expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.left << "," << actual.top << ")-(" << actual.right << ","
                                         << actual.bottom << ") instead of (" << expected.left << "," << expected.top
                                         << ")-(" << expected.right << "," << expected.bottom << ")";
}

class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with default engine settings, an empty log and no forwarded-message
        // counts. A DPI, failure or consumed message set by one test therefore never reaches the
        // next.
        VtrlTestEngineReset();
        test::TakeDwmCalls();
    }

    void TearDown() override
    {
        // The window object is destroyed before the pump, so messages posted while it is torn down
        // are drained here and not during the next test.
        window.reset();
        test::PumpMessages();
        test::QuitMessagePosted();
    }

    // Creates the window as the entry point does; returns its handle (the view's parent).
    HWND Create()
    {
        // These are the same title, origin and size the DPI table is built on: at 96 DPI the
        // window rectangle is exactly (10,10)-(1290,730).
        window = std::make_unique<EngineHostWindow>(Project());
        if (!window->CreateNativeWindow(L"Vantorel", {10, 10}, {1280, 720}))
            return nullptr;
        // The host's window is found as the parent of the last controller's view. A failed
        // CreateNativeWindow returns nullptr before that lookup.
        return ::GetParent(VtrlTestEngineViewWindow());
    }

    HWND ShownWindow()
    {
        HWND root = Create();
        // With manual frames off, the host's force_redraw posts a draw message to the view.
        // Pumping runs it, the next-frame callback fires, and the window is shown before the test
        // inspects it.
        test::PumpMessages();
        return root;
    }

    std::unique_ptr<EngineHostWindow> window;
};

// Each case pairs a monitor DPI with the expected window rectangle, and origin and size are scaled
// separately. At 120 DPI (factor 1.25) the origin 10 becomes 12.5, cut to 12, and the width 1280
// becomes 1600. The right edge is therefore 12 + 1600, not 1290 × 1.25.
struct DpiCase {
    UINT dpi;
    RECT expected;  // left, top, right, bottom in physical pixels
};

class HostWindowDpiTest : public HostWindowTest, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(HostWindowDpiTest, ScalesOriginAndSizeByMonitorDpiCutTowardZero)
{
    VtrlTestEngineSetDpi(GetParam().dpi);
    // Manual frames stop the host's redraw from drawing, so the log holds only what happened
    // during creation.
    VtrlTestEngineSetManualFrames(1);
    HWND root = Create();
    ASSERT_NE(root, nullptr);

    EXPECT_TRUE(SameRect(WindowRect(root), GetParam().expected));
    const std::vector<std::string> log = test::EngineLog();
    // There must be exactly one DPI query, made for a real monitor; the engine logs monitor=1 only
    // for a non-null HMONITOR.
    EXPECT_EQ(test::Filter(log, {"dpi"}), std::vector<std::string>{"dpi monitor=1"});

    // The view controller was made at the client size.
    const RECT client = ClientRect(root);
    const auto created = test::LineStartingWith(log, "create ");
    ASSERT_TRUE(created);
    // The controller must be made at the scaled client size, not the logical 1280×720.
    // GetClientRect reports left and top as 0, so right and bottom are the width and height.
    EXPECT_EQ(test::Field(*created, "width"), std::to_string(client.right));
    EXPECT_EQ(test::Field(*created, "height"), std::to_string(client.bottom));
}

// At 168 DPI (factor 1.75) the origin 10 becomes 17.5, cut to 17, while 1280 and 720 scale exactly
// to 2240 and 1260.
INSTANTIATE_TEST_SUITE_P(Dpi, HostWindowDpiTest,
                         ::testing::Values(DpiCase{96, {10, 10, 10 + 1280, 10 + 720}},
                                           DpiCase{120, {12, 12, 12 + 1600, 12 + 900}},
                                           DpiCase{144, {15, 15, 15 + 1920, 15 + 1080}},
                                           DpiCase{168, {17, 17, 17 + 2240, 17 + 1260}}),
                         [](const auto &info) { return std::to_string(info.param.dpi); });

TEST_F(HostWindowTest, StaysHiddenUntilTheEngineDrawsAFrameThenShowsNormal)
{
    // With manual frames the host's force_redraw only marks a frame pending. Pumping messages
    // therefore cannot show the window; only VtrlTestEngineDrawFrame can.
    VtrlTestEngineSetManualFrames(1);
    HWND root = Create();
    ASSERT_NE(root, nullptr);
    // Eight is the length of the title passed to CreateNativeWindow.
    EXPECT_EQ(::GetWindowTextLengthW(root), 8);
    EXPECT_FALSE(::IsWindowVisible(root));
    test::PumpMessages();
    EXPECT_FALSE(::IsWindowVisible(root));

    // Drawing runs the next-frame callback the host registered, and that callback is what makes
    // the window visible.
    VtrlTestEngineDrawFrame();
    EXPECT_TRUE(::IsWindowVisible(root));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    ASSERT_TRUE(::GetWindowPlacement(root, &placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_FALSE(::IsIconic(root));
    EXPECT_FALSE(::IsZoomed(root));

    // The callback runs once; a later frame changes nothing.
    ::ShowWindow(root, SW_HIDE);
    // DrawFrame clears the callback before calling it, so this second frame finds none and the
    // hidden window stays hidden.
    VtrlTestEngineDrawFrame();
    EXPECT_FALSE(::IsWindowVisible(root));
}

TEST_F(HostWindowTest, ShowsEvenWhenTheFirstFrameCameBeforeTheCallback)
{
    // The engine draws a frame inside VtrlViewControllerCreate, before the host has set any
    // callback, so that frame runs nothing.
    VtrlTestEngineSetFrameAtCreation(1);
    HWND root = Create();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(::IsWindowVisible(root));

    const std::vector<std::string> calls =
        test::Filter(test::EngineLog(), {"frame", "set_next_frame_callback", "force_redraw"});
    // The first frame logs none because the view is still a child of the engine's hidden parking
    // window. The host then sets its callback and forces a redraw, and that later frame shows the
    // window.
    const std::vector<std::string> expected{"frame top_level_visible=none", "set_next_frame_callback", "force_redraw"};
    EXPECT_EQ(calls, expected);

    // The draw message posted by force_redraw is handled here.
    test::PumpMessages();
    EXPECT_TRUE(::IsWindowVisible(root));
}

TEST_F(HostWindowTest, EmbedsTheViewAsTheOnlyChildFillingTheClientArea)
{
    HWND root = ShownWindow();
    ASSERT_NE(root, nullptr);
    HWND view = VtrlTestEngineViewWindow();
    EXPECT_EQ(::GetAncestor(view, GA_ROOT), root);
    // The view is the first child and has no next sibling, so it is the only child.
    EXPECT_EQ(::GetWindow(root, GW_CHILD), view);
    EXPECT_EQ(::GetWindow(view, GW_HWNDNEXT), nullptr);
    EXPECT_TRUE(SameRect(ViewRect(view), ClientRect(root)));
}

TEST_F(HostWindowTest, RegistersThePluginsInOrderBeforeShowing)
{
    ASSERT_NE(Create(), nullptr);
    const std::vector<std::string> calls =
        test::Filter(test::EngineLog(), {"create", "registrar", "plugin", "set_next_frame_callback", "force_redraw"});
    std::vector<std::string> expected{"create"};
    // For each plug-in, the host requests a registrar by name and then the plug-in's entry point
    // logs that same name as its registrar. All of this happens in this order, before the callback
    // and redraw that lead to showing.
    for (const char *name : {"firebase_firestore", "firebase_auth", "firebase_core", "screen_info", "tray",
                             "url_opener", "window_control"}) {
        expected.push_back(std::string("registrar ") + name);
        expected.push_back(std::string("plugin ") + name + " registrar=" + name);
    }
    expected.push_back("set_next_frame_callback");
    expected.push_back("force_redraw");
    ASSERT_EQ(calls.size(), expected.size());
    // The create line is matched by prefix only, because it carries sizes, paths and the COM
    // apartment. Every later entry must match exactly.
    EXPECT_EQ(calls.front().rfind("create ", 0), 0u);
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], expected[i]) << "at " << i;
}

TEST_F(HostWindowTest, ResizingResizesTheViewToTheWholeClientArea)
{
    HWND root = ShownWindow();
    ASSERT_NE(root, nullptr);
    const int forwarded = VtrlTestEngineForwardedCount(WM_SIZE);
    ASSERT_TRUE(::SetWindowPos(root, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    // The count rises because the host hands WM_SIZE to the engine before resizing the view.
    EXPECT_GT(VtrlTestEngineForwardedCount(WM_SIZE), forwarded);
    const RECT client = ClientRect(root);
    // The 900 pixels are the outer window width, so the client area is narrower by the frame.
    EXPECT_LT(client.right, 900);
    EXPECT_TRUE(SameRect(ViewRect(VtrlTestEngineViewWindow()), client));
}

TEST_F(HostWindowTest, ActivationGivesTheViewTheFocus)
{
    HWND root = ShownWindow();
    ASSERT_NE(root, nullptr);
    HWND view = VtrlTestEngineViewWindow();
    ::SetFocus(nullptr);
    ASSERT_NE(::GetFocus(), view);
    ::SendMessageW(root, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(::GetFocus(), view);
}

TEST_F(HostWindowTest, DpiChangeAppliesTheSuggestedRectangle)
{
    HWND root = ShownWindow();
    ASSERT_NE(root, nullptr);
    RECT suggested{100, 120, 100 + 1500, 120 + 900};
    // The host must return 0 and move the window to exactly the suggested rectangle; the view then
    // follows the new client area.
    EXPECT_EQ(::SendMessageW(root, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)), 0);
    EXPECT_TRUE(SameRect(WindowRect(root), suggested));
    EXPECT_TRUE(SameRect(ViewRect(VtrlTestEngineViewWindow()), ClientRect(root)));
}

TEST_F(HostWindowTest, FontChangeReloadsTheEngineFonts)
{
    HWND root = ShownWindow();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(::SendMessageW(root, WM_FONTCHANGE, 0, 0), 0);
    // The message is forwarded to the engine exactly once, followed by one font reload.
    EXPECT_EQ(VtrlTestEngineForwardedCount(WM_FONTCHANGE), 1);
    EXPECT_EQ(test::Filter(test::EngineLog(), {"reload_fonts"}).size(), 1u);
}

TEST_F(HostWindowTest, AConsumedFontChangeReachesNeitherTheReloadNorTheBase)
{
    // The engine answers WM_FONTCHANGE itself with result 42. The host must return that result and
    // skip both its own reload and the default handling.
    VtrlTestEngineConsumeMessage(WM_FONTCHANGE, 42);
    HWND root = ShownWindow();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(::SendMessageW(root, WM_FONTCHANGE, 0, 0), 42);
    EXPECT_TRUE(test::Filter(test::EngineLog(), {"reload_fonts"}).empty());
}

TEST_F(HostWindowTest, AConsumedSizeLeavesTheViewAlone)
{
    // When the engine consumes WM_SIZE, the host must not resize the view, so the view keeps its
    // rectangle from before the resize.
    VtrlTestEngineConsumeMessage(WM_SIZE, 0);
    HWND root = ShownWindow();
    ASSERT_NE(root, nullptr);
    const RECT before = ViewRect(VtrlTestEngineViewWindow());
    ASSERT_TRUE(::SetWindowPos(root, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_TRUE(SameRect(ViewRect(VtrlTestEngineViewWindow()), before));
}

TEST_F(HostWindowTest, AConsumedActivationGivesNoFocus)
{
    // When activation is consumed, the host must not move focus to the view.
    VtrlTestEngineConsumeMessage(WM_ACTIVATE, 0);
    HWND root = ShownWindow();
    ASSERT_NE(root, nullptr);
    ::SetFocus(nullptr);
    ::SendMessageW(root, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_NE(::GetFocus(), VtrlTestEngineViewWindow());
}

class HostWindowDestroyTest : public HostWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HostWindowDestroyTest, DestroyingTheWindowReleasesTheEngineAndPostsQuitOnlyWhenAsked)
{
    HWND root = ShownWindow();
    ASSERT_NE(root, nullptr);
    // The parameter decides whether destroying the native window posts WM_QUIT. It is set after
    // the window is already shown.
    window->SetQuitWhenDestroyed(GetParam());
    ASSERT_EQ(VtrlTestEngineLiveControllers(), 1);

    ASSERT_TRUE(::DestroyWindow(root));
    // Destroying only the native window releases the controller, while the EngineHostWindow object
    // still exists.
    EXPECT_EQ(VtrlTestEngineLiveControllers(), 0);
    EXPECT_TRUE(test::HasLineStartingWith(test::EngineLog(), "destroy"));
    int exit_code = -1;
    EXPECT_EQ(test::QuitMessagePosted(&exit_code), GetParam());
    if (GetParam()) {
        // A posted quit carries exit code 0.
        EXPECT_EQ(exit_code, 0);
    }

    // The object outlives its native window without trouble.
    window.reset();
    // Resetting the object afterwards must not destroy the controller again; the engine logs one
    // destroy line per destroy call.
    EXPECT_EQ(test::Filter(test::EngineLog(), {"destroy"}).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(QuitWhenDestroyed, HostWindowDestroyTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "quit" : "noQuit"; });

TEST_F(HostWindowTest, DestroyingTheObjectDestroysTheWindowAndTheEngine)
{
    HWND root = ShownWindow();
    ASSERT_NE(root, nullptr);
    window.reset();
    EXPECT_FALSE(::IsWindow(root));
    EXPECT_EQ(VtrlTestEngineLiveControllers(), 0);
    // Without SetQuitWhenDestroyed, destroying through the object posts no quit.
    EXPECT_FALSE(test::QuitMessagePosted());
}

TEST_F(HostWindowTest, TheClassIsRemovedWithTheLastWindowObject)
{
    HWND first_root = ShownWindow();
    ASSERT_NE(first_root, nullptr);
    // The first object is moved aside, so the next ShownWindow builds a second object while the
    // first is still alive.
    std::unique_ptr<EngineHostWindow> first = std::move(window);
    HWND second_root = ShownWindow();
    ASSERT_NE(second_root, nullptr);

    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    // Both windows share one class registered for the module. It redraws on horizontal and
    // vertical resize and has no background brush or extra bytes.
    ASSERT_TRUE(::GetClassInfoExW(module, test::kHostWindowClass, &info));
    EXPECT_EQ(info.style & (CS_HREDRAW | CS_VREDRAW), static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(info.hbrBackground, nullptr);
    EXPECT_EQ(info.cbClsExtra, 0);
    EXPECT_EQ(info.cbWndExtra, 0);

    // Removing the first object keeps the class, because the second window still uses it.
    first.reset();
    EXPECT_TRUE(::GetClassInfoExW(module, test::kHostWindowClass, &info));
    EXPECT_TRUE(::IsWindow(second_root));

    window.reset();
    // The class is unregistered only when the last window object goes.
    EXPECT_FALSE(::GetClassInfoExW(module, test::kHostWindowClass, &info));

    // A new window registers it again.
    EXPECT_NE(ShownWindow(), nullptr);
}

struct FailureCase {
    const char *name;
    int failure;
};

class HostWindowFailureTest : public HostWindowTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HostWindowFailureTest, CreationFailsAndNothingIsShown)
{
    // NoEngine leaves the controller without an engine. NoView leaves it without a view window.
    // NoWindow arms a CBT hook that refuses the host's top-level window.
    VtrlTestEngineSetFailure(GetParam().failure);
    window = std::make_unique<EngineHostWindow>(Project());
    EXPECT_FALSE(window->CreateNativeWindow(L"Vantorel", {10, 10}, {1280, 720}));
    test::PumpMessages();

    const std::vector<std::string> log = test::EngineLog();
    // In every failure case no plug-in is registered and no frame is requested.
    EXPECT_TRUE(test::Filter(log, {"registrar", "plugin", "set_next_frame_callback", "force_redraw"}).empty());
    HWND root = ::FindWindowExW(nullptr, nullptr, test::kHostWindowClass, nullptr);
    if (GetParam().failure == VtrlTestEngineNoWindow) {
        // The hook is armed by the DPI query, which comes before the window exists. The window is
        // therefore refused and no controller is ever created.
        EXPECT_TRUE(test::HasLineStartingWith(log, "window_refused"));
        EXPECT_FALSE(test::HasLineStartingWith(log, "create"));
        EXPECT_EQ(root, nullptr);
    } else {
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(::IsWindowVisible(root));
        // Messages to the window of a failed controller do no harm; without an engine no fonts reload.
        ::SendMessageW(root, WM_FONTCHANGE, 0, 0);
        ::SendMessageW(root, WM_SIZE, 0, 0);
        ::SendMessageW(root, WM_ACTIVATE, WA_ACTIVE, 0);
        // With NoView the engine still exists and reloads fonts once; with NoEngine there is
        // nothing to reload.
        EXPECT_EQ(test::Filter(test::EngineLog(), {"reload_fonts"}).size(),
                  GetParam().failure == VtrlTestEngineNoEngine ? 0u : 1u);
    }
    window.reset();
    // Destroying the object also removes the hidden window left behind by a failed controller.
    EXPECT_EQ(::FindWindowExW(nullptr, nullptr, test::kHostWindowClass, nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Failures, HostWindowFailureTest,
                         ::testing::Values(FailureCase{"noEngine", VtrlTestEngineNoEngine},
                                           FailureCase{"noView", VtrlTestEngineNoView},
                                           FailureCase{"noWindow", VtrlTestEngineNoWindow}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
