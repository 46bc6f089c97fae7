// A stand-in org.kde.StatusNotifierWatcher for tests: one host that is always there, the items
// that register, and each item dropped when its bus name goes away.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QTextStream>

class Watcher : public QObject {
    Q_OBJECT
public:
    // Watches only for names leaving the bus; each registered item adds its service to the watch
    // list.
    explicit Watcher(QDBusConnection connection) : m_connection(connection), m_names(this)
    {
        m_names.setConnection(connection);
        m_names.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        // Walks backwards so that takeAt does not shift entries still to be visited. An entry
        // matches the exact service name or any string starting with that name plus a slash.
        connect(&m_names, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString &name) {
            for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
                if (m_items[i].startsWith(name + QLatin1Char('/')) || m_items[i] == name) {
                    const QString item = m_items.takeAt(i);
                    emit itemUnregistered(item);
                }
            }
        });
    }

    QStringList items() const { return m_items; }

    // A path alone names an object of the caller.
    void registerItem(const QString &serviceOrPath, const QString &sender)
    {
        // A leading slash marks an object path, so the service is the caller's bus name; otherwise
        // the argument is the service and the default path is appended, so ":1.42" becomes
        // ":1.42/StatusNotifierItem".
        const bool isPath = serviceOrPath.startsWith(QLatin1Char('/'));
        const QString service = isPath ? sender : serviceOrPath;
        const QString path = isPath ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
        const QString item = service + path;
        // A duplicate registration adds nothing and emits no signal.
        if (!m_items.contains(item)) {
            m_items << item;
            m_names.addWatchedService(service);
            emit itemRegistered(item);
        }
    }

signals:
    void itemRegistered(const QString &item);
    void itemUnregistered(const QString &item);

private:
    QDBusConnection m_connection;
    QDBusServiceWatcher m_names;
    QStringList m_items;
};

class WatcherAdaptor : public QDBusAbstractAdaptor, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit WatcherAdaptor(Watcher *watcher) : QDBusAbstractAdaptor(watcher), m_watcher(watcher)
    {
        // Only the two explicit connections below forward signals, so nothing is relayed by name
        // from the watcher object.
        setAutoRelaySignals(false);
        connect(watcher, &Watcher::itemRegistered, this, &WatcherAdaptor::StatusNotifierItemRegistered);
        connect(watcher, &Watcher::itemUnregistered, this, &WatcherAdaptor::StatusNotifierItemUnregistered);
    }
    QStringList registeredStatusNotifierItems() const { return m_watcher->items(); }
    // The host is always reported as present, so clients treat a notification area as available.
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString &service)
    {
        // Outside a D-Bus call there is no sender, so a path-only registration would get an empty
        // service name.
        m_watcher->registerItem(service, calledFromDBus() ? message().service() : QString());
    }
    // Host registrations are accepted and ignored.
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();

private:
    Watcher *m_watcher;
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto *watcher = new Watcher(bus);
    new WatcherAdaptor(watcher);
    // The object is exported before the name is claimed, so any client that sees the name can
    // already reach the object. On failure the process exits with status 1.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        QTextStream(stderr) << "cannot own org.kde.StatusNotifierWatcher: " << bus.lastError().message() << '\n';
        return 1;
    }
    return app.exec();
}

#include "sni_watcher_standin.moc"
