/*
 * Reads the desktop's colour scheme from the settings portal over the session bus: once when
 * constructed, through an asynchronous Read call, and again on each SettingChanged signal for that
 * key. Every value reaches apply. apply unwraps the D-Bus variant and, on X11, sets the window's
 * _GTK_THEME_VARIANT property to "dark" when the value is 1. For any other number it deletes the
 * property.
 */
#include "runner/dark_title_bar.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// Peels every nested QDBusVariant layer until a plain value is left, so a value wrapped twice
// reads the same as one wrapped once.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// Interns the atom, creating it when missing (only_if_exists is 0), and blocks for the reply. The
// result is XCB_ATOM_NONE when the request fails. The reply is allocated by xcb and released here
// with free.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

}  // namespace

DarkTitleBar::DarkTitleBar(QWindow *window, QObject *parent) : QObject(parent), m_window(window)
{
    if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The signal is subscribed before the initial read is sent, so a change made while that read
    // is in flight still arrives.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QDBusMessage)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusMessage reply = call->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            apply(reply.arguments().constFirst());
        call->deleteLater();
    });
}

void DarkTitleBar::settingChanged(const QDBusMessage &message)
{
    // SettingChanged(s namespace, s key, v value)
    const QVariantList args = message.arguments();
    if (args.size() == 3 && args[0].toString() == kAppearance && args[1].toString() == kColorScheme)
        apply(args[2]);
}

void DarkTitleBar::apply(const QVariant &colorScheme)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!m_window || !x11 || !x11->connection())
        return;
    // 1: prefers dark, 0: no preference, 2: prefers light.
    bool known = false;
    // 0, 2 and any other number count as not dark. A value that is not a number leaves the window
    // as it is.
    const bool dark = unwrapped(colorScheme).toUInt(&known) == 1;
    if (!known)
        return;
    xcb_connection_t *connection = x11->connection();
    const auto window = xcb_window_t(m_window->winId());
    const xcb_atom_t variant = atom(connection, "_GTK_THEME_VARIANT");
    if (variant == XCB_ATOM_NONE)
        return;
    if (dark) {
        const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
        // Format 8 with length 4 writes exactly the four bytes of "dark", with no terminating
        // null.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, variant, utf8, 8, 4, "dark");
    } else {
        xcb_delete_property(connection, window, variant);
    }
    // xcb buffers requests; flushing sends the change to the server at once.
    xcb_flush(connection);
}
