#pragma once

#include "platform_channel/platform_channel.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace engine {
class Messenger;
}

// One item of the icon's context menu.
struct TrayMenuItem {
    enum class Kind { label, checkbox, separator };
    Kind kind = Kind::label;
    QString label;
    bool checked = false;
    bool enabled = true;
    std::function<void()> onClick;  // run when the item is chosen
};

// The application's end of the tray plug-in ("vantorel/tray"): the notification-area icon.
// Creating it makes the plug-in's events reach it.
class TrayIcon {
public:
    // messenger: nullptr means the messenger of the engine that loaded the application.
    explicit TrayIcon(engine::Messenger *messenger = nullptr);
    ~TrayIcon();
    TrayIcon(const TrayIcon &) = delete;
    TrayIcon &operator=(const TrayIcon &) = delete;

    // Each throws PlatformException for the plug-in's errors and StateError without an engine.
    QCoro::Task<bool> isAvailable();
    QCoro::Task<> initSystemTray(QString title, QString toolTip, QString iconPath);
    QCoro::Task<> setContextMenu(QList<TrayMenuItem> items);
    QCoro::Task<> popUpContextMenu();
    QCoro::Task<> destroy();

    // Receives "click", "double-click", "right-click" and the like; none drops them.
    using EventHandler = std::function<void(const QString &event)>;
    void setEventHandler(EventHandler handler) { m_eventHandler = std::move(handler); }

private:
    PlatformChannel m_channel;
    EventHandler m_eventHandler;
    QList<TrayMenuItem> m_menu;  // the items as last handed over
};
