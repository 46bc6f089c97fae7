// Holds a hidden window for the length of a test run, so that Wine's desktop process stays up
// between test processes instead of being started (and holding their output pipes) by one of
// them. Creates the file named by its argument once the window exists; ends with the Wine server.

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t **argv)
{
    HWND window =
        ::CreateWindowExW(0, L"STATIC", L"wine session", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    if (argc > 1) {
        if (FILE *ready = ::_wfopen(argv[1], L"wb"))
            std::fclose(ready);
    }
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}
