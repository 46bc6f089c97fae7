#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A recording org.freedesktop.Notifications server for tests. Call it only asynchronously from
// the same process (a blocking call to an object in one's own thread deadlocks).
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = -1;
        uint id = 0;  // what Notify returned
        QString sender;
    };

    explicit FakeNotificationServer(QDBusConnection bus, QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    // Registers the object and takes the service name; false when the name is taken.
    bool start();
    void stop();

    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")};
    bool failNotify = false;  // answer Notify with an error
    int failNotifyCount = 0;  // answer the next so many Notify calls with an error

    QList<Notification> notifications;
    int capabilityRequests = 0;

    void emitActionInvoked(uint id, const QString &action);
    void emitClosed(uint id, uint reason = 2);
    QString uniqueName() const { return m_bus.baseService(); }

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

signals:
    void notified();

private:
    QDBusConnection m_bus;
    uint m_nextId = 1;
    bool m_registered = false;
};
