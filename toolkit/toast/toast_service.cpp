/*
 * Shows desktop toasts through the freedesktop notification service over D-Bus and routes their
 * clicks back to a callback. initialize() must succeed before show(). show() reads the server's
 * capabilities, which are cached in m_capabilities, then cleans the texts, sends Notify and
 * records the returned server id in two hashes: m_issued maps our id to what was sent, and
 * m_byServerId maps back. The ActionInvoked and NotificationClosed handlers resolve the server id
 * through issuedBy(), which also requires the sender to be the one that answered Notify. When the
 * service changes owner, all records and the capability cache are dropped.
 */
#include "toast/toast_service.h"

#include "errors/exception.h"

#include <QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>

namespace {
const QString kDefaultAction = QStringLiteral("default");

// Gives "name: message", or the name alone when the message is empty, or a fixed text when both
// are empty.
QString busErrorText(const QDBusMessage &reply)
{
    const QString text = reply.errorMessage().isEmpty()
                             ? reply.errorName()
                             : reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return text.isEmpty() ? QStringLiteral("no reply from the notification server") : text;
}

// Every server call goes to the same service, path and interface from the class constants; only
// the method name varies.
QDBusMessage serverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QLatin1String(ToastService::kService), QLatin1String(ToastService::kPath),
                                          QLatin1String(ToastService::kInterface), method);
}

// The server's reply to `call`, whose first argument must be of type `first`; a failure or
// another reply throws (`unreadable` names that reply).
QCoro::Task<QDBusMessage> askServer(QDBusConnection bus, QDBusMessage call, int timeoutMs, QMetaType first,
                                    QString unreadable)
{
    // Parameters are taken by value so that they live in the coroutine frame across this
    // suspension.
    const QDBusMessage reply = co_await bus.asyncCall(call, timeoutMs);
    // Anything but a method reply, such as an error message, throws with the bus error text.
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw Exception(QStringLiteral("notification server: ") + busErrorText(reply));
    const QVariantList args = reply.arguments();
    // Only the first argument's type is checked, for example a string list for GetCapabilities or
    // a uint for Notify, so callers can read first() without further checks.
    if (args.isEmpty() || args.first().metaType() != first)
        throw Exception(QStringLiteral("notification server: unreadable ") + unreadable);
    co_return reply;
}
}  // namespace

ToastService::ToastService(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    // Watching owner changes lets onOwnerChanged drop every record when the notification service
    // gets a new owner or loses its owner.
    m_watcher = new QDBusServiceWatcher(QLatin1String(kService), m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &ToastService::onOwnerChanged);
    // Any sender: the sender is checked against the issuer of each toast.
    m_bus.connect(QString(), QLatin1String(kPath), QLatin1String(kInterface), QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(QDBusMessage)));
    m_bus.connect(QString(), QLatin1String(kPath), QLatin1String(kInterface), QStringLiteral("NotificationClosed"),
                  this, SLOT(onNotificationClosed(QDBusMessage)));
}

// Removes the two signal routes set up in the constructor, with the same arguments, so that
// neither slot is tied to this object any longer.
ToastService::~ToastService()
{
    m_bus.disconnect(QString(), QLatin1String(kPath), QLatin1String(kInterface), QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(QDBusMessage)));
    m_bus.disconnect(QString(), QLatin1String(kPath), QLatin1String(kInterface), QStringLiteral("NotificationClosed"),
                     this, SLOT(onNotificationClosed(QDBusMessage)));
}

// Accepts exactly the 8-4-4-4-12 hexadecimal form in either case; the anchors reject braces or
// surrounding text, so "{...}" fails.
bool ToastService::isValidGuid(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return re.match(text).hasMatch();
}

// Escapes only &, < and > in one pass, so existing entities are escaped again: "a&amp;b" becomes
// "a&amp;amp;b". Quotes are left as they are.
QString ToastService::escapeMarkup(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

QString ToastService::withoutControls(const QString &text)
{
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    };
    // Text without any control character is returned as is, without building a copy.
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // CR becomes LF and absorbs a directly following LF, so "a\r\nb" and "a\rb" both give
        // "a\nb", while "a\n\rb" gives "a\n\nb".
        if (c == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n' || !isControl(c)) {
            out += c;
        }
    }
    return out;
}

// Only appName and the bus connection are checked; the other values may be empty, and a second
// successful call replaces them all.
bool ToastService::initialize(const QString &appName, const QString &appUserModelId, const QString &activatorGuid,
                              const QString &iconPath, Activation onActivated)
{
    if (appName.isEmpty() || !m_bus.isConnected())
        return false;
    m_appName = appName;
    m_appUserModelId = appUserModelId;
    m_activatorGuid = activatorGuid;
    m_iconPath = iconPath;
    m_onActivated = std::move(onActivated);
    m_initialized = true;
    return true;
}

// 0 also serves as Notify's replaces_id, where it asks the server for a new notification instead
// of replacing one.
quint32 ToastService::serverIdFor(quint32 id) const
{
    const auto it = m_issued.constFind(id);
    return it == m_issued.constEnd() ? 0 : it->serverId;
}

// GetCapabilities is read at most once per server owner. A failed read throws and leaves the cache
// empty, so the next call asks again.
QCoro::Task<QStringList> ToastService::capabilities()
{
    if (m_capabilities)
        co_return QStringList(*m_capabilities);  // a copy: co_return of the member would move it out
    // The object may be destroyed while the call is pending; the QPointer tells whether the result
    // can still be stored.
    QPointer<ToastService> self(this);
    const QDBusMessage reply = co_await askServer(m_bus, serverCall(QStringLiteral("GetCapabilities")), m_callTimeoutMs,
                                                  QMetaType::fromType<QStringList>(), QStringLiteral("capabilities"));
    const QStringList caps = reply.arguments().first().toStringList();
    if (self)
        self->m_capabilities = caps;
    co_return caps;
}

QCoro::Task<> ToastService::show(quint32 id, ToastContent content)
{
    if (!m_initialized)
        throw StateError(QStringLiteral("the toast facility is not initialised"));
    QPointer<ToastService> self(this);
    // If the object went away during the capability read, the toast is dropped without error.
    const QStringList caps = co_await capabilities();
    if (!self)
        co_return;

    const bool actions = caps.contains(QStringLiteral("actions"));
    QStringList actionList;
    QHash<QString, QString> buttonArguments;
    if (actions) {
        // Actions travel as key, label pairs; the "default" key with an empty label lets a click
        // on the toast itself report "default".
        actionList << kDefaultAction << QString();
        for (const ToastButton &button : content.buttons) {
            // Empty keys, the reserved "default" key and repeated keys are skipped, so the first
            // button with a key wins and each key maps to one argument string.
            if (button.key.isEmpty() || button.key == kDefaultAction || buttonArguments.contains(button.key))
                continue;
            actionList << button.key << withoutControls(button.label);
            buttonArguments.insert(button.key, button.arguments);
        }
    }

    QVariantMap hints;
    if (!content.heroImagePath.isEmpty())
        hints.insert(QStringLiteral("image-path"),
                     QUrl::fromLocalFile(content.heroImagePath).toString(QUrl::FullyEncoded));
    if (content.silent)
        hints.insert(QStringLiteral("suppress-sound"), true);
    if (!m_desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);

    const QString title = withoutControls(content.title);
    const QString plainBody = withoutControls(content.body);
    // Bodies are escaped only for servers that read markup; elsewhere the plain text is shown
    // literally anyway.
    const QString body = caps.contains(QStringLiteral("body-markup")) ? escapeMarkup(plainBody) : plainBody;
    // A known server id makes the server replace the earlier toast in place.
    const quint32 replaces = serverIdFor(id);
    // Timeout 0 keeps a reminder until the user acts; -1 leaves the display time to the server.
    const int expireTimeout = content.scenario == QLatin1String("reminder") ? 0 : -1;

    QDBusMessage call = serverCall(QStringLiteral("Notify"));
    // The order follows the Notify signature: app name, replaces id, icon, summary, body, actions,
    // hints and timeout.
    call << m_appName << replaces << m_iconPath << title << body << actionList << hints << expireTimeout;
    const QDBusMessage reply = co_await askServer(m_bus, call, m_callTimeoutMs, QMetaType::fromType<uint>(),
                                                  QStringLiteral("reply to Notify"));
    if (!self)
        co_return;

    const quint32 serverId = reply.arguments().first().toUInt();
    // Drops the old entry for our id first, so its previous server id no longer maps back to it.
    self->forget(id);
    Issued issued;
    issued.serverId = serverId;
    // The unique bus name that answered; later signals must come from this name to be accepted.
    issued.issuer = reply.service();
    issued.launchArguments = content.launchArguments;
    issued.buttonArguments = buttonArguments;
    // A server id handed out again stands for the newest toast only.
    if (const auto previous = self->m_byServerId.constFind(serverId); previous != self->m_byServerId.constEnd())
        self->m_issued.remove(*previous);
    self->m_issued.insert(id, issued);
    self->m_byServerId.insert(serverId, id);
}

// Removes both directions of the mapping; an unknown id does nothing.
void ToastService::forget(quint32 id)
{
    const auto it = m_issued.constFind(id);
    if (it == m_issued.constEnd())
        return;
    m_byServerId.remove(it->serverId);
    m_issued.erase(it);
}

// Resolves through both hashes and requires the recorded issuer to equal the signal's sender; an
// empty sender never matches.
std::optional<quint32> ToastService::issuedBy(quint32 serverId, const QString &sender) const
{
    const auto it = m_byServerId.constFind(serverId);
    if (it == m_byServerId.constEnd())
        return std::nullopt;
    const auto issued = m_issued.constFind(*it);
    if (issued == m_issued.constEnd() || sender.isEmpty() || issued->issuer != sender)
        return std::nullopt;
    return *it;
}

void ToastService::onActionInvoked(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // Only signals of exactly (uint id, string key) are handled; any other shape is ignored.
    if (args.size() != 2 || args[0].metaType() != QMetaType::fromType<uint>()
        || args[1].metaType() != QMetaType::fromType<QString>())
        return;
    const std::optional<quint32> id = issuedBy(args[0].toUInt(), message.service());
    if (!id)
        return;
    // issuedBy() has just found this id in m_issued, so operator[] returns the existing entry.
    const Issued &issued = m_issued[*id];
    const QString key = args[1].toString();
    QString arguments;
    // "default" hands back the launch arguments and a recorded button key hands back that button's
    // arguments; an unknown key gets no callback.
    if (key == kDefaultAction)
        arguments = issued.launchArguments;
    else if (issued.buttonArguments.contains(key))
        arguments = issued.buttonArguments.value(key);
    else
        return;
    // The record stays after an activation; only a closed signal, a new show() for the id or an
    // owner change removes it.
    if (m_onActivated)
        m_onActivated(arguments, arguments);
}

void ToastService::onNotificationClosed(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // Only the id is read; the close reason that may follow it is ignored.
    if (args.isEmpty() || args[0].metaType() != QMetaType::fromType<uint>())
        return;
    if (const std::optional<quint32> id = issuedBy(args[0].toUInt(), message.service()))
        forget(*id);
}

void ToastService::onOwnerChanged(const QString &, const QString &, const QString &)
{
    // Another server (or none): nothing it says refers to our toasts.
    m_issued.clear();
    m_byServerId.clear();
    // Clearing the cache makes the next show() ask the new server for its capabilities.
    m_capabilities.reset();
}
