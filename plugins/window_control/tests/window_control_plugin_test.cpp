// The window-control plug-in over a real top-level window under Xvfb; close requests come as the
// window manager sends them (WM_DELETE_WINDOW).
#include <QGuiApplication>
#include <QQuickView>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "window_control/window_control_plugin.h"

namespace {
// Interns the atom, creating it if it does not exist yet; on no reply it returns XCB_ATOM_NONE,
// and free() takes the reply xcb allocated.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// What a window manager sends when the user clicks the close button.
void sendDeleteWindow(WId window)
{
    // A second display connection, so the message arrives from another client the way a window
    // manager's would.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With no propagation and an empty event mask, the X server delivers the message to the client
    // that created the window, which is this process.
    xcb_send_event(c, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // A round trip: the server has taken the event before the connection goes.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}
}  // namespace

class WindowControlPluginTest : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh exposed view, messenger, registrar and plug-in, so no prevent-close
    // state carries over between tests.
    void init()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->resize(320, 200);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_messenger = std::make_unique<engine::Messenger>();
        m_registrar = std::make_unique<engine::PluginRegistrar>("window_control", m_messenger.get(), m_view.get());
        registerWindowControlPlugin(m_registrar.get());
        m_app = std::make_unique<engine::MethodChannel>(m_messenger.get(), "vantorel/window_control",
                                                        engine::ChannelSide::app);
        m_closeRequests = 0;
        // Stands in for the application: it counts each onWindowClose the plug-in sends and
        // answers success.
        m_app->setMethodCallHandler([this](const QString &method, const QVariant &, engine::MethodResult result) {
            if (method == QLatin1String("onWindowClose"))
                ++m_closeRequests;
            result.success();
        });
        // Succeeds only if the registrar handed the plug-in the view.
        QVERIFY(call("initialize").ok);
    }
    // The messenger goes before the view, so the plug-in, the messenger's child, removes its
    // filter while the window still exists.
    void cleanup()
    {
        m_app.reset();
        m_messenger.reset();
        m_registrar.reset();
        m_view.reset();
    }

    // Both a window-manager close and an in-process QWindow::close reach the filter; each is
    // reported, and the native window survives.
    void preventedCloseIsReportedInstead()
    {
        QVERIFY(call("setPreventClose", true).ok);
        sendDeleteWindow(m_view->winId());
        QTRY_COMPARE(m_closeRequests, 1);
        QVERIFY(m_view->isVisible());
        QVERIFY(m_view->handle());
        m_view->close();  // also from inside the process
        QTRY_COMPARE(m_closeRequests, 2);
        QVERIFY(m_view->isVisible());
    }

    // Switching the flag on and then off checks that false really clears it, not that it merely
    // starts off.
    void closeRequestClosesWhenNotPrevented()
    {
        QVERIFY(call("setPreventClose", true).ok);
        QVERIFY(call("setPreventClose", false).ok);
        sendDeleteWindow(m_view->winId());
        QTRY_VERIFY(!m_view->handle());  // closed: the native window is gone
        QVERIFY(!m_view->isVisible());
        // Gives any stray onWindowClose time to arrive before asserting that none came.
        QTest::qWait(50);
        QCOMPARE(m_closeRequests, 0);
    }

    void closeReallyClosesWhilePrevented()
    {
        QVERIFY(call("setPreventClose", true).ok);
        // The plug-in's close is synchronous, so the checks that follow need no waiting.
        QVERIFY(call("close").ok);
        QVERIFY(!m_view->handle());
        QVERIFY(!m_view->isVisible());
        QTest::qWait(50);
        QCOMPARE(m_closeRequests, 0);
    }

    void hideAndShowAgain()
    {
        QVERIFY(call("hide").ok);
        QVERIFY(!m_view->isVisible());
        // Hide keeps the native window, unlike close, which removes the handle.
        QVERIFY(m_view->handle());  // hidden, not closed
        QVERIFY(call("show").ok);
        QVERIFY(m_view->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void showRestoresAMinimisedWindow()
    {
        // Show must clear the minimised state, not just make the window visible.
        m_view->showMinimized();
        QVERIFY(m_view->windowStates() & Qt::WindowMinimized);
        QVERIFY(call("show").ok);
        QVERIFY(!(m_view->windowStates() & Qt::WindowMinimized));
        QVERIFY(m_view->isVisible());
    }

    void badCallsAreErrors_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("code");
        QTest::newRow("prevent-close without a value") << "setPreventClose" << QVariant() << "bad-arguments";
        // A string "true" and the integer 1 are refused just like a missing value, because only a
        // bool type passes.
        QTest::newRow("prevent-close a text") << "setPreventClose" << QVariant("true") << "bad-arguments";
        QTest::newRow("prevent-close a number") << "setPreventClose" << QVariant(1) << "bad-arguments";
        QTest::newRow("unknown method") << "maximize" << QVariant() << "not-implemented";
    }

    void badCallsAreErrors()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, code);
        const engine::MethodReply reply = call(method, arguments);
        QVERIFY(!reply.ok);
        QCOMPARE(reply.errorCode, code);
        // Prevent-close stayed off.
        sendDeleteWindow(m_view->winId());
        QTRY_VERIFY(!m_view->handle());
    }

    void noWindowIsAnError()
    {
        engine::Messenger messenger;
        // With no view, every known method, even setPreventClose with a valid bool, gets
        // no-window, because the window check runs before argument checks.
        engine::PluginRegistrar registrar("window_control", &messenger, nullptr);
        registerWindowControlPlugin(&registrar);
        for (const char *method : {"initialize", "show", "hide", "close"}) {
            const engine::MethodReply reply = call(method, {}, &messenger);
            QCOMPARE(reply.errorCode, QStringLiteral("no-window"));
        }
        QCOMPARE(call("setPreventClose", true, &messenger).errorCode, QStringLiteral("no-window"));
    }

private:
    // Makes a throwaway app-side channel on the given messenger or the fixture's one, then waits
    // up to 2000 ms for the reply; on timeout it returns a default-constructed reply.
    engine::MethodReply call(const QString &method, const QVariant &arguments = {},
                             engine::Messenger *messenger = nullptr)
    {
        engine::MethodChannel channel(messenger ? messenger : m_messenger.get(), "vantorel/window_control",
                                      engine::ChannelSide::app);
        std::optional<engine::MethodReply> reply;
        channel.invokeMethod(method, arguments, [&](const engine::MethodReply &r) { reply = r; });
        if (!QTest::qWaitFor([&] { return reply.has_value(); }, 2000))
            return {};
        return *reply;
    }

    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<engine::Messenger> m_messenger;
    std::unique_ptr<engine::PluginRegistrar> m_registrar;
    std::unique_ptr<engine::MethodChannel> m_app;
    int m_closeRequests = 0;
};

QTEST_MAIN(WindowControlPluginTest)
#include "window_control_plugin_test.moc"
