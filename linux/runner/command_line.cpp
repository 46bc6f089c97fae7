/*
 * Turns each argument after the program path into a string, decoding it as UTF-8 on its own.
 */
#include "runner/command_line.h"

#include <QStringDecoder>

#include <cstring>

QStringList collectCommandLineArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc && argv[i]; ++i) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder(QByteArrayView(argv[i], qsizetype(std::strlen(argv[i]))));
        // An invalid argument keeps its place in the list as an empty string.
        arguments.append(decoder.hasError() ? QString() : text);
    }
    return arguments;
}
