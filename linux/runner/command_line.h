#pragma once

#include <QStringList>

// The arguments after the program path, decoded as UTF-8; one that is not valid UTF-8 becomes an
// empty string.
QStringList collectCommandLineArguments(int argc, char **argv);
