/*
 * Lets the application drive its top-level window over a method channel: show, hide, close, and
 * optionally hold back close requests. One QObject, owned by the messenger, both answers channel
 * calls in handle() and filters the window's events. A "setPreventClose" call sets a flag that
 * tells the filter to swallow Close events and report them to the application. m_closing lets the
 * plug-in's own "close" get through that filter.
 */
#include "window_control/window_control_plugin.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"

namespace {

// Lives as long as the engine's messenger.
class WindowControlPlugin : public QObject {
public:
    // The window is taken once at construction, so a window the registrar gets later is never
    // controlled.
    explicit WindowControlPlugin(engine::PluginRegistrar *registrar)
        : QObject(registrar->messenger()), m_window(registrar->view()),
          m_channel(registrar->messenger(), QStringLiteral("vantorel/window_control"), engine::ChannelSide::plugin)
    {
        if (m_window)
            m_window->installEventFilter(this);
        m_channel.setMethodCallHandler([this](const QString &method, const QVariant &arguments,
                                              engine::MethodResult result) { handle(method, arguments, result); });
    }

    ~WindowControlPlugin() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Swallowing the event and returning true keeps the window open; m_closing is only set
        // during the plug-in's own synchronous close(), so that one Close event passes.
        if (watched == m_window && event->type() == QEvent::Close && m_preventClose && !m_closing) {
            event->ignore();
            m_channel.invokeMethod(QStringLiteral("onWindowClose"));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void handle(const QString &method, const QVariant &arguments, const engine::MethodResult &result)
    {
        static const QStringList known{QStringLiteral("initialize"), QStringLiteral("setPreventClose"),
                                       QStringLiteral("show"), QStringLiteral("hide"), QStringLiteral("close")};
        // Unknown names are rejected before the window check, so they get not-implemented even
        // when there is no window.
        if (!known.contains(method))
            return result.notImplemented();
        if (!m_window)
            return result.error(QStringLiteral("no-window"),
                                QStringLiteral("There is no top-level window to control."));
        if (method == QLatin1String("setPreventClose")) {
            // Only an exact bool is accepted; the string "true" or the integer 1 is rejected
            // rather than converted by toBool().
            if (arguments.metaType().id() != QMetaType::Bool)
                return result.error(QStringLiteral("bad-arguments"),
                                    QStringLiteral("setPreventClose takes true or false."));
            m_preventClose = arguments.toBool();
        } else if (method == QLatin1String("show")) {
            // Clears just the minimised bit, so other states such as maximised survive the
            // restore.
            if (m_window->windowStates() & Qt::WindowMinimized)
                m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
            m_window->show();
            m_window->raise();
            m_window->requestActivate();
        } else if (method == QLatin1String("hide")) {
            m_window->hide();
        } else if (method == QLatin1String("close")) {
            // The flag brackets the synchronous close() so the event filter lets this one Close
            // event through even while prevent-close is on.
            const QPointer<QQuickWindow> window = m_window;
            m_closing = true;
            window->close();
            m_closing = false;
        }
        result.success();
    }

    // QPointer turns null if the window is destroyed, so the later checks treat a destroyed window
    // as no window.
    QPointer<QQuickWindow> m_window;
    engine::MethodChannel m_channel;
    bool m_preventClose = false;
    bool m_closing = false;
};

}  // namespace

void registerWindowControlPlugin(engine::PluginRegistrar *registrar)
{
    // With no registrar or messenger nothing is made; otherwise the messenger, as QObject parent,
    // owns the plug-in.
    if (registrar && registrar->messenger())
        new WindowControlPlugin(registrar);
}
