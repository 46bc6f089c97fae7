#pragma once

#include <windows.h>

#include "tests/hex.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test {

// Class name of the host's top-level window.
inline constexpr wchar_t kHostWindowClass[] = L"VANTOREL_HOST_WINDOW";

std::vector<std::string> SplitLines(const std::string &text);
std::vector<std::string> EngineLog();
// Lines of the log that start with one of the prefixes, in order.
std::vector<std::string> Filter(const std::vector<std::string> &lines, const std::vector<std::string> &prefixes);
bool HasLineStartingWith(const std::vector<std::string> &lines, const std::string &prefix);
std::optional<std::string> LineStartingWith(const std::vector<std::string> &lines, const std::string &prefix);
// The value of "key=" in a "a=b c=d" line, or nothing.
std::optional<std::string> Field(const std::string &line, const std::string &key);

// DwmSetWindowAttribute calls recorded by our dwmapi.dll since the last call; nothing when
// Wine's own dwmapi.dll was loaded instead.
std::optional<std::vector<std::string>> TakeDwmCalls();
std::string HandleText(HWND window);

void PumpMessages();
bool QuitMessagePosted(int *exit_code = nullptr);

std::wstring ProgramFolder();

// "AppsUseLightTheme" under HKCU; nothing removes the value.
void SetAppsUseLightTheme(std::optional<DWORD> value);
void SetAppsUseLightThemeText(const wchar_t *text);

struct HostRun {
    bool finished = false;
    DWORD exit_code = 0;
    std::vector<std::string> log;
    std::vector<std::string> dwm_calls;
};

// Runs vantorel.exe from the program folder with the given text after the program path and the
// test engine's settings in its environment.
HostRun RunHost(const std::wstring &arguments,
                const std::vector<std::pair<std::wstring, std::wstring>> &environment = {});

// The same for any program of the folder, with CreateProcessW's creation flags; with
// standard_handles the child's standard input, output and error are the NUL device.
HostRun RunProgram(const std::wstring &program_name, const std::wstring &arguments,
                   const std::vector<std::pair<std::wstring, std::wstring>> &environment, DWORD creation_flags,
                   bool standard_handles);

std::wstring TemporaryFile();
std::string ReadFile(const std::wstring &path);

}  // namespace test
