#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

// Hands an address or a local file to the desktop's default program for it, through GIO (the
// handler lists of the freedesktop desktops: mimeapps.list and the MimeType of .desktop files).
// A file (an installer or a package) never goes to a program that only shows archives (desktop
// category "Archiving" or "Compression"): the next program registered for its type takes it, and
// with none there is no program for it.
class DesktopOpener : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool ok = false;
        QString code;     // when !ok: "no-handler" or "cannot-open"
        QString message;  // when !ok
    };
    using Finished = std::function<void(const Outcome &)>;

    // How long a started program is watched for an early failure. A program still running then
    // (a browser that stays open, an installer) has taken the address or file.
    static constexpr std::chrono::milliseconds kSettleTime{2000};

    explicit DesktopOpener(QObject *parent = nullptr) : QObject(parent) {}

    // Whether a default program is registered for the address or file; `reason` says why not.
    static bool hasHandler(const QUrl &url, QString *reason = nullptr);

    // Starts the default program with the address or file and calls `finished` once: ok when the
    // program exited with status 0 or is still running after kSettleTime; "no-handler" when no
    // program is registered; "cannot-open" when it could not be started or ended with an error.
    void open(const QUrl &url, Finished finished);
};
