// The real vantorel.exe started under Wine with the test engine beside it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

using Environment = std::vector<std::pair<std::wstring, std::wstring>>;

// The test engine closes the window after the first frame and, as the window-control plug-in
// does, ends the message loop when the window has gone.
Environment NormalRun(Environment more = {})
{
    Environment environment{{L"VTRL_TEST_ENGINE_CLOSE_AFTER_FRAME", L"1"}, {L"VTRL_TEST_ENGINE_QUIT_ON_DESTROY", L"1"}};
    // Extra variables for one test are appended after the two that every normal run sets.
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
}

// Keeps only the log lines in which the test engine records one argument each.
std::vector<std::string> Arguments(const test::HostRun &run) { return test::Filter(run.log, {"arg "}); }

class HostProcessTest : public ::testing::Test {
protected:
    // Clears the theme value after each test, so that a dark setting from one test does not reach
    // the next run.
    void TearDown() override { test::SetAppsUseLightTheme(std::nullopt); }
};

TEST_F(HostProcessTest, ANormalRunShowsTheWindowOnItsFirstFrameAndExitsZero)
{
    // An empty command line, so the entry point receives no arguments.
    const test::HostRun run = test::RunHost(L"", NormalRun());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u);

    const auto created = test::LineStartingWith(run.log, "create ");
    ASSERT_TRUE(created);
    // The project is built from the "data" folder, so the assets, ICU data and application library
    // are all expected beneath it.
    EXPECT_EQ(test::Field(*created, "assets"), "data\\assets");
    EXPECT_EQ(test::Field(*created, "icu"), "data\\icudtl.dat");
    EXPECT_EQ(test::Field(*created, "app"), "data\\app.so");
    EXPECT_EQ(test::Field(*created, "entry"), "default");
    // Zero, because the program path itself is never passed on.
    EXPECT_EQ(test::Field(*created, "argc"), "0");
    // The engine sees the single-threaded apartment that main set up with CoInitializeEx.
    EXPECT_EQ(test::Field(*created, "com"), "sta");

    // Hidden while the engine draws the frame, shown by the callback.
    const std::vector<std::string> frames = test::Filter(run.log, {"frame", "next_frame_callback_run"});
    ASSERT_GE(frames.size(), 2u);
    // The window is still hidden when the frame is drawn, because it is created without
    // WS_VISIBLE.
    EXPECT_EQ(frames[0], "frame top_level_visible=0");
    EXPECT_EQ(frames[1], "next_frame_callback_run");

    const auto shown = test::LineStartingWith(run.log, "top_level ");
    ASSERT_TRUE(shown);
    EXPECT_EQ(test::Field(*shown, "visible"), "1");
    // SW_SHOWNORMAL comes from ShowNativeWindow, which the first-frame callback calls.
    EXPECT_EQ(test::Field(*shown, "showcmd"), std::to_string(SW_SHOWNORMAL));
    EXPECT_EQ(test::Field(*shown, "title"), "Vantorel");
    // The logical origin and size unscaled, which means a scale factor of 1 in this run.
    EXPECT_EQ(test::Field(*shown, "window"), "10,10,1280,720");
    // The one child is the engine's view, attached in InitializeContent.
    EXPECT_EQ(test::Field(*shown, "children"), "1");
    // The class icon is loaded from the executable's IDI_APP_ICON resource.
    EXPECT_EQ(test::Field(*shown, "class_icon"), "1");
    // The view fills the client area, whose size the controller was made with.
    const std::string client = test::Field(*shown, "client").value_or("");
    EXPECT_EQ(test::Field(*shown, "view"), client);
    // The client rectangle starts at 0,0, and the controller was given its width and height.
    EXPECT_EQ("0,0," + test::Field(*created, "width").value_or("") + "," + test::Field(*created, "height").value_or(""),
              client);

    std::vector<std::string> expected_plugins;
    for (const char *name : {"firebase_firestore", "firebase_auth", "firebase_core", "screen_info", "tray",
                             "url_opener", "window_control"})
        expected_plugins.push_back(std::string("plugin ") + name + " registrar=" + name);
    // Same order as RegisterPlugins, and each registrar is named after its plug-in.
    EXPECT_EQ(test::Filter(run.log, {"plugin "}), expected_plugins);

    // The window-control behaviour of the test engine ends the run after the window is gone, so
    // the engine is still torn down.
    EXPECT_TRUE(test::HasLineStartingWith(run.log, "destroy"));
    // No console to attach to under Wine, no debugger: the streams are left alone.
    EXPECT_FALSE(test::HasLineStartingWith(run.log, "resync_output_streams"));
}

struct GeometryCase {
    const wchar_t *dpi;
    const char *window;
};

class HostProcessGeometryTest : public HostProcessTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(HostProcessGeometryTest, TheWindowIsScaledByTheMonitorDpi)
{
    const test::HostRun run = test::RunHost(L"", NormalRun({{L"VTRL_TEST_ENGINE_DPI", GetParam().dpi}}));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u);
    const auto shown = test::LineStartingWith(run.log, "top_level ");
    ASSERT_TRUE(shown);
    EXPECT_EQ(test::Field(*shown, "window"), GetParam().window);
}

// At 120 DPI the scale is 1.25, so origin 10 becomes 12.5, truncated to 12, and 1280x720 becomes
// 1600x900; at 144 DPI the scale is 1.5, giving 15, 1920 and 1080.
INSTANTIATE_TEST_SUITE_P(Dpi, HostProcessGeometryTest,
                         ::testing::Values(GeometryCase{L"120", "12,12,1600,900"},
                                           GeometryCase{L"144", "15,15,1920,1080"}),
                         [](const auto &info) { return info.param.dpi == std::wstring(L"120") ? "dpi120" : "dpi144"; });

struct ArgumentsCase {
    const char *name;
    std::wstring command_line;
    std::vector<std::string> utf8;
};

class HostProcessArgumentsTest : public HostProcessTest, public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(HostProcessArgumentsTest, ArgumentsAfterTheProgramPathReachTheEntryPointAsUtf8)
{
    const test::HostRun run = test::RunHost(GetParam().command_line, NormalRun());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u);
    const auto created = test::LineStartingWith(run.log, "create ");
    ASSERT_TRUE(created);
    // argc counts every argument that was converted, including empty ones.
    EXPECT_EQ(test::Field(*created, "argc"), std::to_string(GetParam().utf8.size()));
    std::vector<std::string> expected;
    for (size_t i = 0; i < GetParam().utf8.size(); ++i)
        expected.push_back("arg " + std::to_string(i) + " " + test::Hex(GetParam().utf8[i]));
    EXPECT_EQ(Arguments(run), expected);
}

// The quoted "third one" stays a single argument, and "" yields an empty one. The non-ASCII case
// checks that a surrogate pair becomes one four-byte sequence. In the unpaired-surrogate case
// WC_ERR_INVALID_CHARS rejects the second argument, so WideToUtf8 returns an empty string for it,
// while argc still counts 2.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, HostProcessArgumentsTest,
    ::testing::Values(ArgumentsCase{"none", L"", {}},
                      ArgumentsCase{"inOrder", L"--first second \"third one\"", {"--first", "second", "third one"}},
                      ArgumentsCase{"empty", L"a \"\" b", {"a", "", "b"}},
                      ArgumentsCase{"nonAscii",
                                    L"h\u00e9llo \u65e5\u672c \xd83d\xde00",
                                    {"h\xc3\xa9llo", "\xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x98\x80"}},
                      ArgumentsCase{"unpairedSurrogate", L"ok x\xd800y", {"ok", ""}}),
    [](const auto &info) { return std::string(info.param.name); });

struct ExitCase {
    const char *name;
    const wchar_t *failure;
};

class HostProcessFailureTest : public HostProcessTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(HostProcessFailureTest, ExitsOneAndShowsNothingWhenCreationFails)
{
    const test::HostRun run = test::RunHost(L"", NormalRun({{L"VTRL_TEST_ENGINE_FAIL", GetParam().failure}}));
    ASSERT_TRUE(run.finished);
    // Exit code 1 is EXIT_FAILURE, returned by main when CreateNativeWindow reports failure.
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_FALSE(test::HasLineStartingWith(run.log, "top_level"));
    // The engine and view checks come before RegisterPlugins, so no failure mode reaches plug-in
    // registration.
    EXPECT_FALSE(test::HasLineStartingWith(run.log, "plugin"));
    // The next-frame callback is installed only after a successful creation, so it never runs
    // here.
    EXPECT_FALSE(test::HasLineStartingWith(run.log, "next_frame_callback_run"));
}

// VTRL_TEST_ENGINE_FAIL selects which step of the test engine fails: the window, the engine or the
// view.
INSTANTIATE_TEST_SUITE_P(Failures, HostProcessFailureTest,
                         ::testing::Values(ExitCase{"noWindow", L"no_window"}, ExitCase{"noEngine", L"no_engine"},
                                           ExitCase{"noView", L"no_view"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HostProcessTest, TheDarkTitleBarIsSetOnTheNewWindow)
{
    // 0 means apps use the dark theme, so the title bar should switch to dark mode.
    test::SetAppsUseLightTheme(0u);
    const test::HostRun run = test::RunHost(L"", NormalRun());
    ASSERT_TRUE(run.finished);
    const auto shown = test::LineStartingWith(run.log, "top_level ");
    ASSERT_TRUE(shown);
    // Exactly one call is expected, made at creation: attribute 20, value 1 (TRUE) and size 4,
    // which is sizeof(BOOL), as recorded by the fake dwmapi.
    const std::vector<std::string> expected{"hwnd=" + test::Field(*shown, "hwnd").value_or("?")
                                            + " attribute=20 value=1 size=4"};
    EXPECT_EQ(run.dwm_calls, expected);
}

}  // namespace

namespace {

struct ConsoleCase {
    const char *name;
    // Whether the probe is started with standard handles, which decides whether the reopened
    // streams can reach the console.
    bool standard_handles;
};

class DebugConsoleTest : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(DebugConsoleTest, AttachDebugConsoleGivesAProcessWithoutConsoleItsOwn)
{
    // The path is quoted on the command line so the probe receives it as one argument even if it
    // contains spaces.
    const std::wstring result_file = test::TemporaryFile();
    // Started without a console, as by a debugger.
    const test::HostRun run = test::RunProgram(L"windows_runner_console_probe.exe", L"\"" + result_file + L"\"", {},
                                               DETACHED_PROCESS, GetParam().standard_handles);
    // The result file is read before it is deleted; an empty read leaves every expectation below
    // failing.
    const std::vector<std::string> result = test::SplitLines(test::ReadFile(result_file));
    ::DeleteFileW(result_file.c_str());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u);
    std::string all;
    for (const std::string &line : result)
        all += line + "\n";
    SCOPED_TRACE(all);

    // DETACHED_PROCESS starts the probe with no console at all.
    EXPECT_EQ(test::LineStartingWith(result, "had_console="), "had_console=0");
    // AttachDebugConsole gave the probe its own console.
    EXPECT_EQ(test::LineStartingWith(result, "console="), "console=1");
    // The engine's streams are re-synchronised once; the second call finds a console and stops.
    EXPECT_EQ(test::Filter(result, {"engine="}), std::vector<std::string>{"engine=resync_output_streams"});
    // Wine's C runtime cannot reopen a stream that never had a descriptor, so what reaches the
    // console is checked only for a process started with standard handles.
    if (GetParam().standard_handles) {
        // All four writes, in the order made, through both C streams and both iostreams.
        EXPECT_EQ(test::LineStartingWith(result, "screen="),
                  "screen=probe-printf|probe-fprintf-stderr|probe-cout|probe-cerr|");
    }
}

// The suffixes name the two start-up modes in the test names.
INSTANTIATE_TEST_SUITE_P(Streams, DebugConsoleTest,
                         ::testing::Values(ConsoleCase{"withStandardHandles", true},
                                           ConsoleCase{"withoutStandardHandles", false}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
