#pragma once

#include "platform_channel/platform_channel.h"

#include <QCoroTask>
#include <QList>

namespace engine {
class Messenger;
}

// Told about the events of the host's top-level window.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    // The user asked to close the window while prevent-close is on.
    virtual void onWindowClose() {}
};

// The application's end of the window-control plug-in ("vantorel/window_control"). A close
// request that no listener takes (none was registered, as when start-up could not set up the
// window) closes the window for good, so that closing always ends the program.
class WindowController {
public:
    // The one of the running engine.
    static WindowController &instance();
    // messenger: nullptr means the messenger of the engine that loaded the application.
    explicit WindowController(engine::Messenger *messenger = nullptr);
    ~WindowController();
    WindowController(const WindowController &) = delete;
    WindowController &operator=(const WindowController &) = delete;

    // Each throws PlatformException for the plug-in's errors and StateError without an engine.
    QCoro::Task<> initialize();
    QCoro::Task<> setPreventClose(bool value);
    QCoro::Task<> show();  // restores a minimised window and brings it forward
    QCoro::Task<> hide();
    QCoro::Task<> close();  // closes whatever prevent-close says; the host then ends the process
    // Turns prevent-close off (a failure is logged) and closes the window.
    QCoro::Task<> closeForGood();

    void addListener(WindowListener *listener);
    void removeListener(WindowListener *listener);
    bool hasListener(const WindowListener *listener) const;

private:
    PlatformChannel m_channel;
    QList<WindowListener *> m_listeners;
};
