#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDBusMessage;
class QDBusServiceWatcher;

// One button of a toast: its action key ("watch", "dismiss", ...), label and the arguments that
// an activation of it hands back.
struct ToastButton {
    QString key;
    QString label;
    QString arguments;
};

struct ToastContent {
    QString title;            // title, body and button labels lose their control characters
    QString body;             // plain text; escaped for servers that read markup
    QString launchArguments;  // handed back when the toast itself is clicked
    QString heroImagePath;    // a local file; empty for none
    QString heroImageAlt;
    QList<ToastButton> buttons;  // shown only where the server supports actions
    bool silent = false;
    QString scenario;  // "reminder" keeps the toast until the user acts on it
};

// Desktop toasts over org.freedesktop.Notifications. All bus calls are asynchronous. Each toast
// is shown under a numeric id of ours; a later toast with the same id replaces the earlier one on
// the server. Activations are accepted only for toasts this object issued, and only from the bus
// name that issued them while it still owns the notification service.
class ToastService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";
    static constexpr const char *kInterface = "org.freedesktop.Notifications";

    // payload and action id: the arguments of what was activated (the toast's launch arguments or
    // a button's arguments), both set to the same text.
    using Activation =
        std::function<void(const std::optional<QString> &payload, const std::optional<QString> &actionId)>;

    explicit ToastService(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~ToastService() override;

    // Returns false (and stays uninitialised) without an application name or on a disconnected
    // bus. The user model id and the activator GUID identify the application on platforms that
    // register it; here they are kept only.
    bool initialize(const QString &appName, const QString &appUserModelId, const QString &activatorGuid,
                    const QString &iconPath, Activation onActivated);
    bool isInitialized() const { return m_initialized; }
    // The name of the application's desktop entry, without ".desktop", sent with every toast as
    // the "desktop-entry" hint so that the server shows the application's name and icon; empty
    // (the default) sends none.
    void setDesktopEntry(const QString &name) { m_desktopEntry = name; }

    // Shows (or replaces) toast `id`. Completes when the server has taken it; throws StateError
    // before initialize(), Exception with the bus error otherwise.
    QCoro::Task<> show(quint32 id, ToastContent content);

    // The server's capabilities, read once (again after a failed read or a new server).
    QCoro::Task<QStringList> capabilities();

    // The server's id currently standing for our `id`, 0 when none.
    quint32 serverIdFor(quint32 id) const;

    static bool isValidGuid(const QString &text);
    static QString escapeMarkup(const QString &text);
    // The text with its control characters (C0, DEL and C1) removed, line breaks aside: "\r\n"
    // and a lone "\r" become "\n". Every text of a toast goes through it before the bus, where a
    // NUL would end the string.
    static QString withoutControls(const QString &text);

private slots:
    void onActionInvoked(const QDBusMessage &message);
    void onNotificationClosed(const QDBusMessage &message);
    void onOwnerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);

private:
    struct Issued {
        quint32 serverId = 0;
        QString issuer;  // unique bus name of the server that returned serverId
        QString launchArguments;
        QHash<QString, QString> buttonArguments;
    };

    void forget(quint32 id);
    // Our id for a server id announced by `sender`, if we issued it there.
    std::optional<quint32> issuedBy(quint32 serverId, const QString &sender) const;

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_initialized = false;
    QString m_desktopEntry;
    QString m_appName;
    QString m_appUserModelId;
    QString m_activatorGuid;
    QString m_iconPath;
    Activation m_onActivated;
    std::optional<QStringList> m_capabilities;
    QHash<quint32, Issued> m_issued;       // our id -> what the server has for it
    QHash<quint32, quint32> m_byServerId;  // server id -> our id
    int m_callTimeoutMs = 10000;
};
