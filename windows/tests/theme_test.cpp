// ApplySystemTheme through the recording dwmapi.dll (Wine's ignores the dark-mode attribute).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/engine_host_window.h"
#include "tests/test_engine/test_engine_control.h"
#include "tests/test_support.h"

namespace {

// Expected recorded lines, one per value and in the given order, in the format that the recording
// dwmapi.dll writes.
std::vector<std::string> DarkModeCalls(HWND window, std::initializer_list<int> values)
{
    std::vector<std::string> calls;
    for (int value : values)
        calls.push_back("hwnd=" + test::HandleText(window) + " attribute=20 value=" + std::to_string(value)
                        + " size=4");
    return calls;
}

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VtrlTestEngineReset();
        // Besides checking which DLL is loaded, this discards calls recorded before the test, so
        // each test sees only its own.
        ASSERT_TRUE(test::TakeDwmCalls()) << "dwmapi.dll beside the test is not the recording one; "
                                             "run with WINEDLLOVERRIDES=dwmapi=n";
        // A hidden popup is enough for ApplySystemTheme, with no host window or engine involved.
        plain = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(plain, nullptr);
    }

    void TearDown() override
    {
        ::DestroyWindow(plain);
        // Deletes the value again so that no test inherits another's theme setting.
        test::SetAppsUseLightTheme(std::nullopt);
    }

    HWND plain = nullptr;
};

struct ThemeCase {
    const char *name;
    std::optional<DWORD> apps_use_light_theme;
    // An empty dark means that ApplySystemTheme must make no DWM call at all.
    std::optional<int> dark;  // the attribute's value, or no call
};

class ThemeValueTest : public ThemeTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(ThemeValueTest, SetsTheDarkTitleBarFromAppsUseLightTheme)
{
    test::SetAppsUseLightTheme(GetParam().apps_use_light_theme);
    Win32Window::ApplySystemTheme(plain);
    const auto calls = test::TakeDwmCalls();
    ASSERT_TRUE(calls);
    if (GetParam().dark)
        EXPECT_EQ(*calls, DarkModeCalls(plain, {*GetParam().dark}));
    else
        EXPECT_TRUE(calls->empty());
}

// A value of 0 expects a dark value of 1, and any non-zero value, 2 included, expects 0. A missing
// value expects no call, and the name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(Values, ThemeValueTest,
                         ::testing::Values(ThemeCase{"darkApps", 0u, 1}, ThemeCase{"lightApps", 1u, 0},
                                           ThemeCase{"otherNonZero", 2u, 0},
                                           ThemeCase{"missing", std::nullopt, std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ThemeTest, AValueOfTheWrongTypeSetsNothing)
{
    // A REG_SZ "0" must be ignored rather than read as dark.
    test::SetAppsUseLightThemeText(L"0");
    Win32Window::ApplySystemTheme(plain);
    const auto calls = test::TakeDwmCalls();
    ASSERT_TRUE(calls);
    EXPECT_TRUE(calls->empty());
}

// Creating the host window applies the theme once to its top-level window, the parent of the
// engine's view window. Each colourisation-change message applies it again from the current
// registry value.
TEST_F(ThemeTest, TheNewWindowGetsTheThemeAndFollowsColourisationChanges)
{
    test::SetAppsUseLightTheme(0u);
    auto window = std::make_unique<EngineHostWindow>(engine::EngineProject::fromDataFolder(L"data"));
    ASSERT_TRUE(window->CreateNativeWindow(L"Vantorel", {10, 10}, {1280, 720}));
    HWND root = ::GetParent(VtrlTestEngineViewWindow());
    // The dereference relies on SetUp having found the recording DLL.
    EXPECT_EQ(*test::TakeDwmCalls(), DarkModeCalls(root, {1}));

    test::SetAppsUseLightTheme(1u);
    // The handler is expected to return 0 and to apply the new light value.
    EXPECT_EQ(::SendMessageW(root, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);
    EXPECT_EQ(*test::TakeDwmCalls(), DarkModeCalls(root, {0}));

    test::SetAppsUseLightTheme(std::nullopt);
    ::SendMessageW(root, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    EXPECT_TRUE(test::TakeDwmCalls()->empty());

    // Messages posted while the window is destroyed are handled here, before TearDown destroys the
    // plain window.
    window.reset();
    test::PumpMessages();
}

}  // namespace
