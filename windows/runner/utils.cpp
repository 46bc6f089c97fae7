/*
 * Console and text helpers for the runner: giving the process a fresh console, collecting the
 * command-line arguments, and converting UTF-16 to UTF-8 with two WideCharToMultiByte calls.
 */
#include "runner/utils.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>

#include "engine/desktop.h"

void AttachDebugConsole()
{
    // AllocConsole fails when the process already has a console, so a second call stops here
    // without resynchronising anything.
    if (!::AllocConsole())
        return;
    if (!std::freopen("CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (!std::freopen("CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    engine::resyncOutputStreams();
}

std::vector<std::string> CollectCommandLineArguments()
{
    int argc = 0;
    wchar_t **argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv)
        return {};
    std::vector<std::string> arguments;
    // The first one is the program path.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(WideToUtf8(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

std::string WideToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // size counts the terminator, so L"ab" gives 3 and length 2; an empty string gives length 0,
    // and invalid UTF-16 gives size 0.
    const int length = size - 1;
    if (size == 0 || length == 0)
        return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    const int converted =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(std::wcslen(text)), utf8.data(),
                              length, nullptr, nullptr);
    if (converted == 0)
        return {};
    return utf8;
}
