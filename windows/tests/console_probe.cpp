// Started by the process tests as a GUI program without a console: calls AttachDebugConsole twice
// (the second finds the console there and does nothing), writes through every standard stream
// and records what reached the console's screen in the file named by its argument.

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "runner/utils.h"
#include "tests/test_engine/test_engine_control.h"
#include "tests/test_support.h"

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2)
        return 2;
    const bool had_console = ::GetConsoleWindow() != nullptr;
    AttachDebugConsole();
    AttachDebugConsole();

    std::printf("probe-printf\n");
    std::fflush(stdout);
    std::fprintf(stderr, "probe-fprintf-stderr\n");
    std::fflush(stderr);
    std::cout << "probe-cout" << std::endl;
    std::cerr << "probe-cerr" << std::endl;

    std::string screen;
    HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!::GetConsoleScreenBufferInfo(console, &info))
            screen = "no-buffer-info:" + std::to_string(::GetLastError()) + "|";
        for (SHORT row = 0; row < 8 && row < info.dwSize.Y; ++row) {
            std::wstring line(static_cast<size_t>(info.dwSize.X), L' ');
            DWORD read = 0;
            ::ReadConsoleOutputCharacterW(console, line.data(), info.dwSize.X, COORD{0, row}, &read);
            line.resize(read);
            while (!line.empty() && line.back() == L' ')
                line.pop_back();
            if (!line.empty())
                screen += std::string(line.begin(), line.end()) + "|";
        }
        ::CloseHandle(console);
    }

    if (FILE *result = ::_wfopen(argv[1], L"wb")) {
        std::fprintf(result, "opened=%d\n", console != INVALID_HANDLE_VALUE ? 1 : 0);
        std::fprintf(result, "had_console=%d\nconsole=%d\nscreen=%s\n", had_console ? 1 : 0,
                     ::GetConsoleWindow() != nullptr ? 1 : 0, screen.c_str());
        for (const std::string &line : test::EngineLog())
            std::fprintf(result, "engine=%s\n", line.c_str());
        std::fclose(result);
    }
    return 0;
}
