#pragma once

#include "core/tray/tray_icon.h"
#include "core/tray/window_controller.h"
#include "errors/exception.h"
#include "version_info/version_info.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class LaunchAtLogin;

// A file-system call that failed: "FileSystemException: " + message + ", path = '" + path + "'".
class FileSystemException : public Exception {
public:
    FileSystemException(QString message, QString path, QString osError = {})
        : Exception(std::move(message)), m_path(std::move(path)), m_osError(std::move(osError))
    {
    }
    const QString &path() const { return m_path; }
    QString toString() const override;

private:
    QString m_path;
    QString m_osError;
};

// Where WindowsTray reaches the desktop; every empty field means the process's own.
struct WindowsTrayPlatform {
    WindowController *window = nullptr;          // WindowController::instance()
    engine::Messenger *trayMessenger = nullptr;  // the running engine's
    LaunchAtLogin *launchAtLogin = nullptr;      // LaunchAtLogin::instance()
    QString executablePath;                      // the running executable
    std::function<VersionInfo()> versionInfo;    // VersionInfo::current
};

// The notification-area icon with its menu, what closing the window means, and start at log-on
// kept in line with the start-with-Windows setting (both settings are WindowsPrefs).
class WindowsTray : public WindowListener {
public:
    using Action = std::function<void()>;

    // The start-at-log-on switch's name, as the menu and the settings screen show it: "Start
    // with Windows" on Windows, "Start at log-in" elsewhere.
    static QString startOnBootLabel();

    explicit WindowsTray(WindowsTrayPlatform platform = {});
    ~WindowsTray() override;
    WindowsTray(const WindowsTray &) = delete;
    WindowsTray &operator=(const WindowsTray &) = delete;

    // Listens for the window's close requests and sets prevent-close to the minimise-to-tray setting.
    QCoro::Task<> configureWindow();
    // Sets up start at log-on, brings it in line with the setting and shows the icon with its
    // menu. Only the first call does anything.
    QCoro::Task<> start(Action onOpen, Action onQuit);
    QCoro::Task<> setMinimiseToTray(bool value);
    QCoro::Task<> setStartOnBoot(bool value);
    // The close request: hides the window when minimise-to-tray is on and the icon is in a
    // notification area; otherwise quits (before start, without a quit action, by closing the
    // window for good).
    void onWindowClose() override;
    // Stops listening to the window and removes the icon.
    QCoro::Task<> dispose();

    bool isStarted() const { return started; }
    // The icon was created (it may still have no notification area to show in).
    bool hasIcon() const { return m_iconCreated; }

    TrayIcon trayIcon;

private:
    QString iconPath() const;
    QCoro::Task<> rebuildMenu();
    QCoro::Task<> applyStartOnBoot(bool wanted);
    QCoro::Task<> handleClose();
    QCoro::Task<bool> canHideToTray();
    void onTrayEvent(const QString &event);

    WindowController &window() const;
    LaunchAtLogin &launchAtLogin() const;

    bool started = false;
    Action onOpen;
    Action onQuit;

    WindowsTrayPlatform m_platform;
    bool m_iconCreated = false;
};

// The quit action that start-up hands to the tray: removes the icon, turns prevent-close off and
// closes the window (the host then ends the process). The window is closed even when one of the
// steps before fails; their failures are logged.
QCoro::Task<> quitApplication(WindowsTray &tray, WindowController &window);
