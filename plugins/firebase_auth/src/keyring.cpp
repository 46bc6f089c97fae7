/*
 * Asks the Secret Service on the session bus whether its default collection exists and is locked,
 * and asks it to unlock that collection. Each query resolves the "default" alias with ReadAlias,
 * then reads the collection's Locked property with Properties.Get; pathOf and lockedStateOf turn
 * the replies into a path or a KeyringState. readKeyringState makes these calls blocking, while
 * KeyringWatch::state() awaits the same calls through callAsync. KeyringWatch also relays the
 * service's property and collection signals as changed(), and unlock() may wait on a desktop
 * prompt before reading the state again.
 */
#include "src/keyring.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

#include <memory>

namespace firebase_auth {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// The path the service answers with for no object; like an empty path, it is taken to mean there
// is no default collection.
const QString kNoObject = QStringLiteral("/");

QDBusMessage readAlias()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kServicePath, kServiceInterface, QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    return call;
}

QDBusMessage lockedOf(const QString &collection)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, collection, kProperties, QStringLiteral("Get"));
    call << kCollectionInterface << QStringLiteral("Locked");
    return call;
}

QString pathOf(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusObjectPath>().path();
}

// Any error reply, including a failed Get, counts as unavailable; otherwise the first argument is
// the Locked property wrapped in a variant.
KeyringState lockedStateOf(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return KeyringState::unavailable;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool() ? KeyringState::locked
                                                                                   : KeyringState::open;
}

// Holds the answer of one prompt.
class PromptWaiter : public QObject {
    Q_OBJECT
public:
    // Set before completed() is emitted, so unlock() can tell that Completed already came while it
    // was still awaiting the Prompt reply.
    bool done = false;

public Q_SLOTS:
    void complete(bool dismissed, const QDBusVariant &result)
    {
        Q_UNUSED(dismissed);
        Q_UNUSED(result);
        done = true;
        emit completed();
    }

signals:
    void completed();
};

// Sends without blocking and resumes the caller with the reply; the watcher belongs to this frame
// and is freed when the coroutine ends. A timeout of -1 leaves the bus's default timeout.
QCoro::Task<QDBusMessage> callAsync(QDBusMessage message, int timeoutMs = -1)
{
    auto watcher =
        std::make_unique<QDBusPendingCallWatcher>(QDBusConnection::sessionBus().asyncCall(message, timeoutMs));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return watcher->reply();
}

}  // namespace

// Makes two blocking calls, each allowed timeoutMs, so the whole wait can reach twice that: 10 s
// at the default of 5000.
KeyringState readKeyringState(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return KeyringState::unavailable;
    const QDBusMessage alias = bus.call(readAlias(), QDBus::Block, timeoutMs);
    if (alias.type() != QDBusMessage::ReplyMessage)
        return KeyringState::unavailable;
    const QString collection = pathOf(alias);
    if (collection.isEmpty() || collection == kNoObject)
        return KeyringState::missing;
    return lockedStateOf(bus.call(lockedOf(collection), QDBus::Block, timeoutMs));
}

KeyringWatch::KeyringWatch(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Only this connection's success is kept. The empty path matches every object of the service,
    // so a PropertiesChanged from any of them fires changed().
    m_listening =
        bus.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"), this, SLOT(onSignal()));
    for (const char *member : {"CollectionChanged", "CollectionCreated", "CollectionDeleted"})
        bus.connect(kService, kServicePath, kServiceInterface, QLatin1String(member), this, SLOT(onSignal()));
}

void KeyringWatch::onSignal() { emit changed(); }

QCoro::Task<KeyringState> KeyringWatch::state()
{
    if (!QDBusConnection::sessionBus().isConnected())
        co_return KeyringState::unavailable;
    const QDBusMessage alias = co_await callAsync(readAlias());
    if (alias.type() != QDBusMessage::ReplyMessage)
        co_return KeyringState::unavailable;
    const QString collection = pathOf(alias);
    if (collection.isEmpty() || collection == kNoObject)
        co_return KeyringState::missing;
    co_return lockedStateOf(co_await callAsync(lockedOf(collection)));
}

// Returns false when there is no default collection or the Unlock reply lacks its prompt argument.
// Otherwise the Locked property read at the end decides, so the dismissed flag of Completed is
// never needed.
QCoro::Task<bool> KeyringWatch::unlock()
{
    const QString collection = pathOf(co_await callAsync(readAlias()));
    if (collection.isEmpty() || collection == kNoObject)
        co_return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kServicePath, kServiceInterface, QStringLiteral("Unlock"));
    call << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)});
    const QDBusMessage reply = co_await callAsync(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        co_return false;
    // An empty or "/" prompt means no dialog is needed, and the state is read at once.
    const QString prompt = reply.arguments().at(1).value<QDBusObjectPath>().path();
    if (!prompt.isEmpty() && prompt != kNoObject) {
        // The desktop's dialog answers with Completed(dismissed, result) on the prompt object.
        QDBusConnection bus = QDBusConnection::sessionBus();
        PromptWaiter waiter;
        bus.connect(kService, prompt, kPromptInterface, QStringLiteral("Completed"), &waiter,
                    SLOT(complete(bool, QDBusVariant)));
        QDBusMessage show =
            QDBusMessage::createMethodCall(kService, prompt, kPromptInterface, QStringLiteral("Prompt"));
        show << QString();
        const QDBusMessage shown = co_await callAsync(show);
        // A failed Prompt call skips the wait, and so does a Completed already received; waiting
        // in either case would never resume.
        if (shown.type() == QDBusMessage::ReplyMessage && !waiter.done)
            co_await qCoro(&waiter, &PromptWaiter::completed);
        bus.disconnect(kService, prompt, kPromptInterface, QStringLiteral("Completed"), &waiter,
                       SLOT(complete(bool, QDBusVariant)));
    }
    co_return lockedStateOf(co_await callAsync(lockedOf(collection))) == KeyringState::open;
}

}  // namespace firebase_auth

#include "keyring.moc"
