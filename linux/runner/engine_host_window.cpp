/*
 * Hosts the engine's QQuickView in a native window. createNativeWindow builds the view controller
 * and creates the hidden native window. It then registers the plug-ins and the title bar helper,
 * and forces a frame whose callback shows the window. The event filter watches the view's surface
 * being destroyed. It then checks on a later turn of the event loop whether the native window is
 * gone, and ends the application if so. bringForward acts only after that first frame has shown
 * the window.
 */
#include "runner/engine_host_window.h"

#include <QCoreApplication>
#include <QPlatformSurfaceEvent>
#include <QQuickView>
#include <QTimer>

#include "engine/engine.h"
#include "engine/view_controller.h"
#include "firebase_auth/firebase_auth_plugin.h"
#include "firebase_core/firebase_core_plugin.h"
#include "firebase_firestore/firebase_firestore_plugin.h"
#include "runner/dark_title_bar.h"
#include "screen_info/screen_info_plugin.h"
#include "tray/tray_plugin.h"
#include "url_opener/url_opener_plugin.h"
#include "window_control/window_control_plugin.h"

void registerPlugins(engine::Engine *engine)
{
    registerFirebaseFirestorePlugin(engine->registrarForPlugin(QStringLiteral("firebase_firestore")));
    registerFirebaseAuthPlugin(engine->registrarForPlugin(QStringLiteral("firebase_auth")));
    registerFirebaseCorePlugin(engine->registrarForPlugin(QStringLiteral("firebase_core")));
    registerScreenInfoPlugin(engine->registrarForPlugin(QStringLiteral("screen_info")));
    registerTrayPlugin(engine->registrarForPlugin(QStringLiteral("tray")));
    registerUrlOpenerPlugin(engine->registrarForPlugin(QStringLiteral("url_opener")));
    registerWindowControlPlugin(engine->registrarForPlugin(QStringLiteral("window_control")));
}

EngineHostWindow::EngineHostWindow(engine::EngineProject project) : m_project(std::move(project)) {}

EngineHostWindow::~EngineHostWindow()
{
    // The controller member, and with it the view, is destroyed only after this body, so the
    // filter is removed before the view could call into a half-destroyed object.
    if (m_viewController && m_viewController->view())
        m_viewController->view()->removeEventFilter(this);
}

bool EngineHostWindow::createNativeWindow(const QString &title, const QPoint &origin, const QSize &size)
{
    m_viewController = std::make_unique<engine::ViewController>(size.width(), size.height(), m_project);
    QQuickView *view = m_viewController->view();
    // Each failure drops the controller, so a failed call leaves nothing behind and later calls
    // see no view.
    if (!m_viewController->engine() || !view) {
        m_viewController.reset();
        return false;
    }
    view->setTitle(title);
    view->setFramePosition(origin);
    // The native window exists from here on, hidden.
    view->create();
    if (!view->handle()) {
        m_viewController.reset();
        return false;
    }
    registerPlugins(m_viewController->engine());
    view->installEventFilter(this);
    // The helper is owned through its parent, this object, and holds only a guarded pointer to the
    // view.
    new DarkTitleBar(view, this);
    m_viewController->setNextFrameCallback([this] { showOnFirstFrame(); });
    // A frame is pending even when the engine drew one before the callback was installed.
    m_viewController->forceRedraw();
    return true;
}

bool EngineHostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
               == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
        // Closing destroys the native window; look again once that has happened.
        QTimer::singleShot(0, this, &EngineHostWindow::quitWhenClosed);
    }
    return QObject::eventFilter(watched, event);
}

void EngineHostWindow::showOnFirstFrame()
{
    // Set even when the view is gone, so bringForward is no longer held back.
    m_firstFrameShown = true;
    if (m_viewController && m_viewController->view())
        m_viewController->view()->showNormal();
}

void EngineHostWindow::bringForward()
{
    QQuickView *view = m_viewController ? m_viewController->view() : nullptr;
    if (!m_firstFrameShown || !view || !view->handle())
        return;
    // Clears only the minimised flag and keeps other states such as maximised.
    if (view->windowStates() & Qt::WindowMinimized)
        view->setWindowStates(view->windowStates() & ~Qt::WindowMinimized);
    view->show();
    view->raise();
    view->requestActivate();
}

void EngineHostWindow::quitWhenClosed()
{
    // A view that still has its native handle was only hidden, for example to the tray, so the
    // application keeps running.
    if (!m_viewController || !m_viewController->view() || !m_viewController->view()->handle())
        QCoreApplication::quit();
}
