/*
 * Wraps the window-control channel. Commands go out as invoke() calls, and an incoming
 * onWindowClose is handed to the registered listeners or, when there are none, turned into
 * closeForGood so the window still closes. Listeners are raw pointers that are not owned, so each
 * must be removed before it is destroyed.
 */
#include "core/tray/window_controller.h"

#include "async/background.h"
#include "diagnostics/diagnostics.h"

WindowController &WindowController::instance()
{
    // A function-local static, built with the default messenger on first call and kept until the
    // program exits.
    static WindowController controller;
    return controller;
}

WindowController::WindowController(engine::Messenger *messenger)
    : m_channel(QStringLiteral("vantorel/window_control"), messenger)
{
    m_channel.setHandler([this](const QString &method, const QVariant &) -> QVariant {
        if (method == QLatin1String("onWindowClose")) {
            if (m_listeners.isEmpty()) {
                // The handler returns synchronously, so the close is handed to runInBackground
                // with a log prefix rather than awaited.
                runInBackground(closeForGood(), QStringLiteral("WindowController: closing failed: "), lcTray());
                return {};
            }
            // Copy: a listener may remove itself.
            const QList<WindowListener *> listeners = m_listeners;
            for (WindowListener *listener : listeners) {
                // Skips a listener that an earlier listener's callback removed during this same
                // dispatch.
                if (m_listeners.contains(listener))
                    listener->onWindowClose();
            }
        }
        return {};
    });
}

WindowController::~WindowController() { m_channel.setHandler({}); }

QCoro::Task<> WindowController::initialize() { co_await m_channel.invoke(QStringLiteral("initialize")); }

QCoro::Task<> WindowController::setPreventClose(bool value)
{
    co_await m_channel.invoke(QStringLiteral("setPreventClose"), value);
}

QCoro::Task<> WindowController::show() { co_await m_channel.invoke(QStringLiteral("show")); }

QCoro::Task<> WindowController::hide() { co_await m_channel.invoke(QStringLiteral("hide")); }

QCoro::Task<> WindowController::close() { co_await m_channel.invoke(QStringLiteral("close")); }

QCoro::Task<> WindowController::closeForGood()
{
    try {
        co_await setPreventClose(false);
    } catch (...) {
        diagnostics::logError(lcTray(), QStringLiteral("WindowController: setPreventClose failed (quitting anyway): "),
                              std::current_exception());
    }
    co_await close();
}

void WindowController::addListener(WindowListener *listener)
{
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void WindowController::removeListener(WindowListener *listener) { m_listeners.removeAll(listener); }

bool WindowController::hasListener(const WindowListener *listener) const
{
    // The const_cast only matches the element type of m_listeners; nothing is modified.
    return m_listeners.contains(const_cast<WindowListener *>(listener));
}
