/*
 * Helpers shared by the host's tests: they read the test engine's log and the recording
 * dwmapi.dll's calls as lists of lines, pick lines and "key=value" fields out of them, pump this
 * thread's messages, set the per-user light-theme value, and start a program from the test's own
 * folder. RunProgram points the child's engine and dwm logs at fresh temporary files through
 * inherited environment variables, waits for it, then reads both files back through SplitLines.
 * In-process tests use EngineLog and TakeDwmCalls instead, which ask the loaded modules directly.
 */
#include "tests/test_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/test_engine/test_engine_control.h"

namespace test {

namespace {

// Opened under HKEY_CURRENT_USER and created if it is absent, by both registry setters.
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

}  // namespace

// A missing or unreadable file gives an empty string. Binary mode keeps "\r\n" as is, and
// SplitLines strips the '\r'.
std::string ReadFile(const std::wstring &path)
{
    std::string content;
    if (FILE *file = ::_wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            content.append(buffer, n);
        std::fclose(file);
    }
    return content;
}

// With a unique number of 0, GetTempFileNameW creates the empty file itself, so the name stays
// reserved until RunProgram deletes it.
std::wstring TemporaryFile()
{
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    ::GetTempFileNameW(folder, L"vtr", 0, path);
    return path;
}

// Drops a trailing '\r' and then every empty line, so "a\r\n\r\nb\n" gives {"a", "b"}.
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> EngineLog()
{
    // The first call, with no buffer, only returns the log's full length. The second gets one more
    // byte so that the terminator does not cut off the last character.
    const size_t size = VtrlTestEngineLog(nullptr, 0);
    std::string text(size + 1, '\0');
    VtrlTestEngineLog(text.data(), text.size());
    // Removes the terminator and the spare byte, leaving exactly the log's text.
    text.resize(size);
    return SplitLines(text);
}

std::vector<std::string> Filter(const std::vector<std::string> &lines, const std::vector<std::string> &prefixes)
{
    std::vector<std::string> kept;
    for (const std::string &line : lines) {
        for (const std::string &prefix : prefixes) {
            // rfind from position 0 only matches at the start, so this is a starts-with test. The
            // break keeps a line once even when several prefixes match it.
            if (line.rfind(prefix, 0) == 0) {
                kept.push_back(line);
                break;
            }
        }
    }
    return kept;
}

bool HasLineStartingWith(const std::vector<std::string> &lines, const std::string &prefix)
{
    return LineStartingWith(lines, prefix).has_value();
}

std::optional<std::string> LineStartingWith(const std::vector<std::string> &lines, const std::string &prefix)
{
    for (const std::string &line : lines) {
        if (line.rfind(prefix, 0) == 0)
            return line;
    }
    return std::nullopt;
}

// A match counts only at the start of the line or after a space. For "hwnd=1a attribute=20
// value=1", the key "ute" skips the "ute=" inside "attribute=", while "attribute" gives "20". The
// value runs up to the next space or the line's end.
std::optional<std::string> Field(const std::string &line, const std::string &key)
{
    const std::string needle = key + "=";
    size_t at = 0;
    while ((at = line.find(needle, at)) != std::string::npos) {
        if (at == 0 || line[at - 1] == ' ') {
            const size_t start = at + needle.size();
            const size_t end = line.find(' ', start);
            return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        // Resumes the search past the rejected match.
        at += needle.size();
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> TakeDwmCalls()
{
    // Only an already loaded dwmapi.dll is checked, and only the recording one exports
    // FakeDwmRecordedCalls; either lookup failing gives nothing rather than an empty list.
    HMODULE dwmapi = ::GetModuleHandleW(L"dwmapi.dll");
    if (!dwmapi)
        return std::nullopt;
    using TakeFn = size_t (*)(char *, size_t);
    auto take = reinterpret_cast<TakeFn>(reinterpret_cast<void *>(::GetProcAddress(dwmapi, "FakeDwmRecordedCalls")));
    if (!take)
        return std::nullopt;
    std::string text(1 << 16, '\0');
    const size_t size = take(text.data(), text.size());
    // A returned size smaller than the 64 KiB buffer is the text's length. Otherwise the text is
    // cut one byte short of the buffer.
    text.resize(size < text.size() ? size : text.size() - 1);
    return SplitLines(text);
}

std::string HandleText(HWND window)
{
    char text[32];
    // Lowercase hex without a "0x" prefix, the form that DarkModeCalls puts after "hwnd=".
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return text;
}

void PumpMessages()
{
    // Posted messages may post more; a few rounds settle them.
    for (int round = 0; round < 10; ++round) {
        MSG message;
        bool any = false;
        // Peeks before removing so that a WM_QUIT stays queued for QuitMessagePosted to read. The
        // loop ends when a round dispatches nothing, or after ten rounds.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (message.message == WM_QUIT)
                return;  // left for QuitMessagePosted
            ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
            any = true;
        }
        if (!any)
            return;
    }
}

bool QuitMessagePosted(int *exit_code)
{
    MSG message;
    // Removes only a WM_QUIT, whose wParam is the exit code passed to PostQuitMessage.
    if (!::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        return false;
    if (exit_code)
        *exit_code = static_cast<int>(message.wParam);
    return true;
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    // The running executable's path, cut at its last separator, so tests find sibling programs
    // whatever the working directory.
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

void SetAppsUseLightTheme(std::optional<DWORD> value)
{
    HKEY key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    // No value deletes AppsUseLightTheme, which the theme tests treat as the missing case.
    if (value) {
        const DWORD data = *value;
        ::RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data), sizeof(data));
    } else {
        ::RegDeleteValueW(key, L"AppsUseLightTheme");
    }
    ::RegCloseKey(key);
}

// Stores the value as REG_SZ. The size counts the terminator, so L"0" takes (1 + 1) * 2 = 4 bytes.
void SetAppsUseLightThemeText(const wchar_t *text)
{
    HKEY key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    ::RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                     static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

HostRun RunHost(const std::wstring &arguments, const std::vector<std::pair<std::wstring, std::wstring>> &environment)
{
    return RunProgram(L"vantorel.exe", arguments, environment, 0, false);
}

HostRun RunProgram(const std::wstring &program_name, const std::wstring &arguments,
                   const std::vector<std::pair<std::wstring, std::wstring>> &environment, DWORD creation_flags,
                   bool standard_handles)
{
    HostRun run;
    const std::wstring folder = ProgramFolder();
    const std::wstring program = folder + L"\\" + program_name;
    const std::wstring engine_log = TemporaryFile();
    const std::wstring dwm_log = TemporaryFile();

    // The variables are set in this process because CreateProcessW gets no environment block, so
    // the child inherits the current one. They are removed again after the run.
    std::vector<std::pair<std::wstring, std::wstring>> variables = environment;
    variables.emplace_back(L"VTRL_TEST_ENGINE_LOG", engine_log);
    variables.emplace_back(L"VTRL_FAKE_DWM_LOG", dwm_log);
    for (const auto &[name, value] : variables)
        ::SetEnvironmentVariableW(name.c_str(), value.c_str());

    // The quoted program path comes first, so that arguments begin at the child's second argument.
    // CreateProcessW may write into this buffer, hence data().
    std::wstring command_line = L"\"" + program + L"\"";
    if (!arguments.empty())
        command_line += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    HANDLE null_device = INVALID_HANDLE_VALUE;
    // The NUL handle must be inheritable, and handle inheritance must be on at creation, for the
    // child to receive it.
    if (standard_handles) {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        null_device = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, OPEN_EXISTING, 0, nullptr);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device;
    }
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, standard_handles ? TRUE : FALSE,
                         creation_flags, nullptr, folder.c_str(), &startup, &process)) {
        // A child still running after 30 s is killed with code 99, while finished stays false and
        // exit_code stays 0.
        if (::WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
            run.finished = true;
            ::GetExitCodeProcess(process.hProcess, &run.exit_code);
        } else {
            ::TerminateProcess(process.hProcess, 99);
            ::WaitForSingleObject(process.hProcess, 5000);
        }
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    if (null_device != INVALID_HANDLE_VALUE)
        ::CloseHandle(null_device);

    for (const auto &[name, value] : variables)
        ::SetEnvironmentVariableW(name.c_str(), nullptr);
    // Reading after the wait means the logs hold everything the child wrote; a missing log gives
    // an empty list.
    run.log = SplitLines(ReadFile(engine_log));
    run.dwm_calls = SplitLines(ReadFile(dwm_log));
    ::DeleteFileW(engine_log.c_str());
    ::DeleteFileW(dwm_log.c_str());
    return run;
}

}  // namespace test
