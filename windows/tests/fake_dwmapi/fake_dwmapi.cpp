// A dwmapi.dll that records DwmSetWindowAttribute instead of acting on it (Wine's ignores the
// dark-mode attribute). Loaded in place of the system's through WINEDLLOVERRIDES=dwmapi=n.
// Calls are kept in memory (FakeDwmRecordedCalls) and, when VTRL_FAKE_DWM_LOG names a file,
// appended to it one per line.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string &calls()
{
    static std::string recorded;
    return recorded;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT WINAPI
    DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD value_size)
{
    char line[128];
    long long shown = -1;
    if (value && value_size == sizeof(BOOL))
        shown = *static_cast<const BOOL *>(value);
    std::snprintf(line, sizeof line, "hwnd=%llx attribute=%lu value=%lld size=%lu\n",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)),
                  static_cast<unsigned long>(attribute), shown, static_cast<unsigned long>(value_size));
    calls() += line;

    wchar_t path[1024];
    const DWORD length = ::GetEnvironmentVariableW(L"VTRL_FAKE_DWM_LOG", path, 1024);
    if (length > 0 && length < 1024) {
        if (FILE *file = ::_wfopen(path, L"ab")) {
            std::fputs(line, file);
            std::fclose(file);
        }
    }
    return S_OK;
}

// Copies the calls recorded so far into buffer (cut to size) and forgets them. Returns their length.
__declspec(dllexport) size_t FakeDwmRecordedCalls(char *buffer, size_t size)
{
    const std::string taken = calls();
    calls().clear();
    if (buffer && size > 0) {
        const size_t n = taken.size() < size - 1 ? taken.size() : size - 1;
        taken.copy(buffer, n);
        buffer[n] = '\0';
    }
    return taken.size();
}

}  // extern "C"
