#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace engine {
class Messenger;
}

// What the opening of an address or a file came to.
struct LaunchResult {
    enum class Type { done, error };
    Type type = Type::done;
    QString message;  // when not done

    bool done() const { return type == Type::done; }
    // "done" or "error".
    QString typeName() const;
};

// Opens addresses and files with the desktop's default programs, through the URL-opening
// plug-in. Neither call throws.
class UrlLauncher {
public:
    // Hands an http, https or mailto address, or a file of the private temporary folder, to its
    // default program and waits until the program has taken it (not until it ends). A failure is
    // logged; for a file its message is "there are some errors when open " and the file's path,
    // for an address the plug-in's own.
    static QCoro::Task<LaunchResult> open(QUrl url);

    // Whether a default program is registered for the address or file.
    static QCoro::Task<bool> canOpen(QUrl url);

    // The messenger that reaches the plug-in; nullptr (the default) means the running engine's.
    static void setMessenger(engine::Messenger *messenger);
};
