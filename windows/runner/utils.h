#pragma once

#include <string>
#include <vector>

// Creates a console of the process's own and points standard output and standard error at it.
void AttachDebugConsole();

// The command-line arguments after the program path, as UTF-8.
std::vector<std::string> CollectCommandLineArguments();

// UTF-16 to UTF-8; an empty string for none and for text that is not valid UTF-16.
std::string WideToUtf8(const wchar_t *text);
