/*
 * Plays the desktop notification service on a given D-Bus connection for tests. start() exports
 * the public slots at the fixed path and claims the service name; from then on incoming calls land
 * in the slots, which record each accepted Notify and count capability queries. Tests steer the
 * answers through the public fields and send signals back with emitActionInvoked() and
 * emitClosed(). stop(), also run by the destructor, undoes both registrations.
 */
#include "support/fake_notification_server.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

FakeNotificationServer::FakeNotificationServer(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
}

FakeNotificationServer::~FakeNotificationServer() { stop(); }

bool FakeNotificationServer::start()
{
    if (!m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots))
        return false;
    // This is set even when taking the name then fails, so stop() still removes the exported
    // object.
    m_registered = true;
    return m_bus.registerService(kService);
}

void FakeNotificationServer::stop()
{
    if (!m_registered)
        return;
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    m_registered = false;
}

QStringList FakeNotificationServer::GetCapabilities()
{
    ++capabilityRequests;
    return capabilities;
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int expireTimeout)
{
    // Each refusal while failNotifyCount is above zero uses one up; failNotify refuses without
    // limit. The error reply replaces the returned 0.
    if (failNotify || failNotifyCount > 0) {
        if (failNotifyCount > 0)
            --failNotifyCount;
        sendErrorReply(QDBusError::Failed, QStringLiteral("refused"));
        return 0;
    }
    Notification n{appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, 0, message().service()};
    // A non-zero replacesId is echoed back without advancing the counter: fresh calls return 1,
    // then 2; one replacing 7 returns 7; the next fresh call returns 3.
    n.id = replacesId != 0 ? replacesId : m_nextId++;
    notifications << n;
    emit notified();
    return n.id;
}

void FakeNotificationServer::CloseNotification(uint id) { emitClosed(id, 3); }

// The non-const reference parameters become extra output arguments of the D-Bus reply, after the
// returned name.
QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("test");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

void FakeNotificationServer::emitActionInvoked(uint id, const QString &action)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
    signal << id << action;
    m_bus.send(signal);
}

void FakeNotificationServer::emitClosed(uint id, uint reason)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("NotificationClosed"));
    signal << id << reason;
    m_bus.send(signal);
}
