/*
 * Ties the tray icon, the window controller, launch-at-login and WindowsPrefs together.
 * configureWindow registers for close requests. start runs once: it brings launch-at-login in line
 * with the setting, creates the icon, sends the menu and then routes icon events. The menu's
 * checkboxes call setMinimiseToTray or setStartOnBoot, which store the setting, apply it and
 * rebuild the menu so each checkmark shows the current value. dispose and quitApplication tear
 * everything down.
 */
#include "core/tray/windows_tray.h"

#include "async/background.h"
#include "core/tray/windows_prefs.h"
#include "diagnostics/diagnostics.h"
#include "launch_at_login/launch_at_login.h"

#include <engine/engine_project.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

const QString kTitle = QStringLiteral("Vantorel");
const QString kToolTip = QStringLiteral("Vantorel — live alerts");

// Whether a file is there; throws when that cannot be told.
bool fileExists(const QString &path)
{
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(std::filesystem::path(path.toStdString()), error);
    // A missing file or a path component that is not a directory just means absent; any other
    // error, such as permission denied, throws.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
        throw FileSystemException(QStringLiteral("Cannot check existence of file"), path,
                                  QString::fromLocal8Bit(error.message().c_str()));
    // A directory at the path counts as absent.
    return std::filesystem::is_regular_file(status);
}

QString joined(const QStringList &parts) { return QDir::toNativeSeparators(parts.join(QLatin1Char('/'))); }

}  // namespace

QString FileSystemException::toString() const
{
    QString text =
        QStringLiteral("FileSystemException: ") + m_message + QStringLiteral(", path = '") + m_path + QLatin1Char('\'');
    if (!m_osError.isEmpty())
        text += QStringLiteral(" (OS Error: ") + m_osError + QLatin1Char(')');
    return text;
}

// trayIcon is declared before m_platform and so is constructed first; it reads trayMessenger from
// the parameter because the member is still empty at that point.
WindowsTray::WindowsTray(WindowsTrayPlatform platform)
    : trayIcon(platform.trayMessenger), m_platform(std::move(platform))
{
}

// Unregisters so the controller does not call onWindowClose on a destroyed tray; removing a
// listener that was never added changes nothing.
WindowsTray::~WindowsTray() { window().removeListener(this); }

WindowController &WindowsTray::window() const
{
    return m_platform.window ? *m_platform.window : WindowController::instance();
}

LaunchAtLogin &WindowsTray::launchAtLogin() const
{
    return m_platform.launchAtLogin ? *m_platform.launchAtLogin : LaunchAtLogin::instance();
}

QCoro::Task<> WindowsTray::configureWindow()
{
    // Registered before the await, so a close request that arrives meanwhile already reaches
    // handleClose.
    window().addListener(this);
    co_await window().setPreventClose(WindowsPrefs::instance().minimiseToTray.value());
}

QCoro::Task<> WindowsTray::start(Action openAction, Action quitAction)
{
    // started is set before any await, so a second call made while the first is suspended returns
    // at once.
    if (started)
        co_return;
    started = true;
    onOpen = std::move(openAction);
    onQuit = std::move(quitAction);

    const VersionInfo version = m_platform.versionInfo ? m_platform.versionInfo() : VersionInfo::current();
    // The launcher when the program was started through one (the installed bin/vantorel).
    const QString executable =
        m_platform.executablePath.isEmpty() ? LaunchAtLogin::startedProgramPath() : m_platform.executablePath;
    launchAtLogin().setup(QStringLiteral("Vantorel"), executable, version.internalName);
    // A launch-at-login failure throws out of start before the icon is made, and started stays
    // true, so later calls return without retrying.
    co_await applyStartOnBoot(WindowsPrefs::instance().startOnBoot.value());

    const QString icon = iconPath();
    diagnostics::log(lcTray(), QStringLiteral("WindowsTray: using icon ") + icon + QStringLiteral(" (exists: ")
                                   + (QFileInfo(icon).isFile() ? QStringLiteral("true") : QStringLiteral("false"))
                                   + QLatin1Char(')'));

    // If initSystemTray throws, hasIcon stays false and no menu or event handler is set;
    // canHideToTray then gives false, so closing quits.
    try {
        co_await trayIcon.initSystemTray(kTitle, kToolTip, icon);
        m_iconCreated = true;
        co_await rebuildMenu();
        trayIcon.setEventHandler([this](const QString &event) { onTrayEvent(event); });
    } catch (...) {
        diagnostics::logError(lcTray(), QStringLiteral("WindowsTray: initSystemTray failed: "),
                              std::current_exception());
    }
}

void WindowsTray::onTrayEvent(const QString &event)
{
    // Single and double clicks both open the window; unrecognised events are ignored.
    if (event == QLatin1String("click") || event == QLatin1String("double-click")) {
        if (onOpen)
            onOpen();
    } else if (event == QLatin1String("right-click")) {
        // The event handler is synchronous, so the popup is run in the background with a log
        // prefix.
        runInBackground(trayIcon.popUpContextMenu(), QStringLiteral("WindowsTray: popUpContextMenu failed: "),
                        lcTray());
    }
}

QString WindowsTray::iconPath() const
{
    const QString executable =
        m_platform.executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_platform.executablePath;
    const QString folder = QFileInfo(executable).path();
    const QString assets = engine::EngineProject::assetFolderName();
    // Tried in this order: tray.ico in the assets icon folder, then app_icon.ico in the same
    // folder, then app_icon.ico beside the executable.
    const QStringList candidates{
        joined({folder, QStringLiteral("data"), assets, QStringLiteral("icon"), QStringLiteral("tray.ico")}),
        joined({folder, QStringLiteral("data"), assets, QStringLiteral("icon"), QStringLiteral("app_icon.ico")}),
        joined({folder, QStringLiteral("app_icon.ico")}),
    };
    for (const QString &candidate : candidates) {
        // fileExists may throw on a path it cannot check; that ends the search and, because
        // iconPath is called outside the try in start, propagates out of start.
        if (fileExists(candidate))
            return candidate;
    }
    // A relative fallback, returned without checking that it exists.
    return joined({QStringLiteral("windows"), QStringLiteral("runner"), QStringLiteral("resources"),
                   QStringLiteral("app_icon.ico")});
}

QString WindowsTray::startOnBootLabel()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Start with Windows");
#else
    return QStringLiteral("Start at log-in");
#endif
}

QCoro::Task<> WindowsTray::rebuildMenu()
{
    // Nothing to hand a menu to before start, or when the icon could not be made.
    if (!started || !m_iconCreated)
        co_return;
    WindowsPrefs &prefs = WindowsPrefs::instance();
    QList<TrayMenuItem> items;
    items.append({TrayMenuItem::Kind::label, QStringLiteral("Open Vantorel"), false, true, [this] {
                      if (onOpen)
                          onOpen();
                  }});
    // The checked state is read when the menu is built; each toggle flips the value current at
    // click time, not the captured one.
    items.append({TrayMenuItem::Kind::checkbox, startOnBootLabel(), prefs.startOnBoot.value(), true, [this] {
                      runInBackground(setStartOnBoot(!WindowsPrefs::instance().startOnBoot.value()),
                                      QStringLiteral("WindowsTray: setStartOnBoot failed: "), lcTray());
                  }});
    items.append({TrayMenuItem::Kind::checkbox, QStringLiteral("Minimise to tray on close"),
                  prefs.minimiseToTray.value(), true, [this] {
                      runInBackground(setMinimiseToTray(!WindowsPrefs::instance().minimiseToTray.value()),
                                      QStringLiteral("WindowsTray: setMinimiseToTray failed: "), lcTray());
                  }});
    items.append({TrayMenuItem::Kind::separator, {}, false, true, {}});
    items.append({TrayMenuItem::Kind::label, QStringLiteral("Quit"), false, true, [this] {
                      if (onQuit)
                          onQuit();
                  }});
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    diagnostics::debug(lcTray(), QStringLiteral("WindowsTray: menu with start on boot ")
                                     + onOff(prefs.startOnBoot.value()) + QStringLiteral(", minimise to tray ")
                                     + onOff(prefs.minimiseToTray.value()));
    // The items, whose callbacks capture this, are moved into trayIcon.
    co_await trayIcon.setContextMenu(std::move(items));
}

QCoro::Task<> WindowsTray::setMinimiseToTray(bool value)
{
    WindowsPrefs &prefs = WindowsPrefs::instance();
    // The setting's value changes even when the store cannot be written; prevent-close follows
    // it either way, so that the two never differ.
    std::exception_ptr storeError;
    try {
        co_await prefs.setMinimiseToTray(value);
    } catch (...) {
        storeError = std::current_exception();
    }
    co_await window().setPreventClose(value);
    // If the store write failed, the menu is not rebuilt and start-on-boot is left as it is.
    if (storeError)
        std::rethrow_exception(storeError);
    // Turning minimise-to-tray off also turns start-on-boot off; that call rebuilds the menu
    // itself, so the menu is rebuilt twice.
    if (!value && prefs.startOnBoot.value())
        co_await setStartOnBoot(false);
    co_await rebuildMenu();
}

QCoro::Task<> WindowsTray::setStartOnBoot(bool value)
{
    // If storing fails, launch-at-login and the menu are left unchanged.
    co_await WindowsPrefs::instance().setStartOnBoot(value);
    co_await applyStartOnBoot(value);
    co_await rebuildMenu();
}

QCoro::Task<> WindowsTray::applyStartOnBoot(bool wanted)
{
    LaunchAtLogin &launch = launchAtLogin();
    // Reads the current state so that enable or disable is called only when it differs from the
    // wanted value.
    const bool enabled = co_await launch.isEnabled();
    if (wanted && !enabled)
        co_await launch.enable();
    else if (!wanted && enabled)
        co_await launch.disable();
}

void WindowsTray::onWindowClose()
{
    // The listener callback is synchronous, so handleClose is passed to runInBackground with this
    // prefix.
    runInBackground(handleClose(), QStringLiteral("WindowsTray: onWindowClose failed: "), lcTray());
}

QCoro::Task<bool> WindowsTray::canHideToTray()
{
    bool available = false;
    // Without an icon there is nothing to bring the window back from, so the answer is false
    // without asking the plug-in.
    if (!m_iconCreated)
        co_return available;
    try {
        available = co_await trayIcon.isAvailable();
    } catch (...) {
        diagnostics::logError(lcTray(), QStringLiteral("WindowsTray: tray availability unknown: "),
                              std::current_exception());
    }
    co_return available;
}

QCoro::Task<> WindowsTray::handleClose()
{
    // Hidden only where the icon can bring the window back.
    if (WindowsPrefs::instance().minimiseToTray.value()) {
        const bool canHide = co_await canHideToTray();
        if (canHide) {
            co_await window().hide();
            co_return;
        }
    }
    if (onQuit)
        onQuit();
    else
        co_await window().closeForGood();  // not started (start-up ended early): closing quits
}

QCoro::Task<> WindowsTray::dispose()
{
    // Unregistered first, so a close request during teardown no longer reaches handleClose.
    window().removeListener(this);
    // Cleared before destroy, so canHideToTray and rebuildMenu stop using the icon even if destroy
    // throws.
    m_iconCreated = false;
    co_await trayIcon.destroy();
}

QCoro::Task<> quitApplication(WindowsTray &tray, WindowController &window)
{
    try {
        // Each step is tried in turn; only a failure of closeForGood itself reaches the caller.
        co_await tray.dispose();
    } catch (...) {
        diagnostics::logError(lcTray(), QStringLiteral("WindowsTray: dispose failed (quitting anyway): "),
                              std::current_exception());
    }
    co_await window.closeForGood();
}
