#pragma once

// Shared by the tray plug-in tests: the application's end of the channel, a private session bus
// made the process's own before the application object exists, and readers for the
// StatusNotifierItem and its com.canonical.dbusmenu menu.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>

#include <cstdio>
#include <optional>

#include "engine/method_channel.h"
#include "engine/plugin_registrar.h"
#include "support/private_bus.h"
#include "support/status_notifier_item.h"
#include "tray/tray_plugin.h"

// Makes `bus` the process's session bus; call it before the application object exists. False, with
// the reason on standard error, when the bus did not start.
inline bool becomeSessionBus(const PrivateBus &bus)
{
    if (!bus.isRunning()) {
        fprintf(stderr, "no private bus: %s\n", qPrintable(bus.error()));
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    return true;
}

struct TrayAppSide {
    engine::Messenger messenger;
    engine::PluginRegistrar registrar{QStringLiteral("tray"), &messenger, nullptr};
    engine::MethodChannel channel{&messenger, QStringLiteral("vantorel/tray"), engine::ChannelSide::app};
    QList<QPair<QString, QVariant>> received;

    TrayAppSide()
    {
        registerTrayPlugin(&registrar);
        channel.setMethodCallHandler([this](const QString &method, const QVariant &args, engine::MethodResult result) {
            received.append({method, args});
            result.success();
        });
    }

    engine::MethodReply call(const QString &method, const QVariant &arguments = {})
    {
        std::optional<engine::MethodReply> reply;
        channel.invokeMethod(method, arguments, [&](const engine::MethodReply &r) { reply = r; });
        if (!QTest::qWaitFor([&] { return reply.has_value(); }, 5000))
            return {false, {}, QStringLiteral("test-timeout"), QStringLiteral("no reply in time"), {}};
        return *reply;
    }
};

// Calls over the bus without blocking the event loop: the item lives in this very process.
inline QDBusMessage callAndWait(const QDBusConnection &connection, const QDBusMessage &message)
{
    QDBusPendingCall pending = connection.asyncCall(message, 5000);
    (void)QTest::qWaitFor([&] { return pending.isFinished(); }, 6000);
    return pending.isFinished() ? pending.reply()
                                : QDBusMessage::createError(QStringLiteral("test.Timeout"), QStringLiteral("no reply"));
}

inline QVariant getProperty(const QDBusConnection &connection, const QString &service, const QString &path,
                            const QString &interface, const QString &name)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
    m << interface << name;
    const QDBusMessage reply = callAndWait(connection, m);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The whole menu of the item at `service`, or nothing when it cannot be read.
inline std::optional<MenuNode> readMenu(const QDBusConnection &connection, const QString &service,
                                        const QString &menuPath)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                    QStringLiteral("GetLayout"));
    m << 0 << -1 << QStringList();
    const QDBusMessage reply = callAndWait(connection, m);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return std::nullopt;
    return readMenuNode(reply.arguments().at(1).value<QDBusArgument>());
}

inline QStringList describeChildren(const MenuNode &node)
{
    QStringList out;
    for (const MenuNode &child : node.children) {
        if (child.isVisible())
            out << child.describe() + (child.isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    }
    return out;
}
