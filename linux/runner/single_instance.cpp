/*
 * Decides whether this process is the first instance. It prefers a name on the D-Bus session bus
 * and falls back to a user-only local socket in the runtime folder. The holder exports an
 * org.freedesktop.Application object, or listens on the socket. It turns each Activate call, or
 * "activate" line, into a call of the show callback. A later start that finds the name or socket
 * taken asks the holder to show itself and reports handedOn.
 */
#include "runner/single_instance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QVariantMap>

namespace {

// Both the D-Bus Activate call and each socket wait give up after this many milliseconds.
constexpr int kAnswerTimeoutMs = 5000;
const QByteArray kShowRequest = "activate\n";
const QByteArray kShowAnswer = "ok\n";

// Maps a bus name to an object path, for example "a.b.c" to "/a/b/c".
QString objectPathOf(const QString &busName) { return QLatin1Char('/') + QString(busName).replace('.', '/'); }

}  // namespace

// org.freedesktop.Application on the holder's object: Activate shows the window; the other
// methods of the interface have nothing to open or run here.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(SingleInstance *owner) : QDBusAbstractAdaptor(owner), m_owner(owner) {}

public Q_SLOTS:
    void Activate(const QVariantMap &platformData)
    {
        Q_UNUSED(platformData);
        m_owner->requestShow();
    }

private:
    SingleInstance *m_owner;
};

SingleInstance::SingleInstance(QString busName, QObject *parent) : QObject(parent), m_busName(std::move(busName)) {}

SingleInstance::~SingleInstance()
{
    // Only a successful bus claim sets m_onBus, so a process that handed on or used the socket
    // gives up no name it does not hold.
    if (m_onBus) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(objectPathOf(m_busName));
        bus.unregisterService(m_busName);
    }
    if (m_server)
        m_server->close();
}

QString SingleInstance::socketPath() const
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Empty without a runtime folder; claimOnSocket then treats this process as the first.
    return runtime.isEmpty() ? QString() : runtime + QLatin1Char('/') + m_busName + QStringLiteral(".socket");
}

void SingleInstance::requestShow()
{
    if (m_showRequested)
        m_showRequested();
}

SingleInstance::Claim SingleInstance::claim()
{
    if (QDBusConnection::sessionBus().isConnected())
        return claimOnBus();
    return claimOnSocket();
}

SingleInstance::Claim SingleInstance::claimOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = objectPathOf(m_busName);
    // The object is there before the name, so that a caller who sees the name finds it.
    new ApplicationAdaptor(this);
    if (!bus.registerObject(path, this)) {
        m_problem = QStringLiteral("could not export ") + path + QStringLiteral("; using the local socket");
        return claimOnSocket();
    }
    // DontQueueService makes a taken name fail at once instead of waiting in line.
    // DontAllowReplacement keeps a later start from taking the name over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        m_busName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_onBus = true;
        return Claim::first;
    }
    // This process is not the holder, so its object is withdrawn before it asks the holder or
    // falls back.
    bus.unregisterObject(path);
    if (!reply.isValid()) {
        m_problem = QStringLiteral("the session bus refused the name ") + m_busName + QStringLiteral(" (")
                    + reply.error().message() + QStringLiteral("); using the local socket");
        return claimOnSocket();
    }
    QDBusMessage activate = QDBusMessage::createMethodCall(
        m_busName, path, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate << QVariantMap();
    // Blocks for up to kAnswerTimeoutMs. An error or timeout makes the claim fail instead of
    // starting a second instance.
    const QDBusMessage answer = bus.call(activate, QDBus::Block, kAnswerTimeoutMs);
    if (answer.type() == QDBusMessage::ReplyMessage)
        return Claim::handedOn;
    m_problem = QStringLiteral("the running instance did not answer (") + answer.errorMessage() + QLatin1Char(')');
    return Claim::failed;
}

bool SingleInstance::askOverSocket()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kAnswerTimeoutMs))
        return false;
    socket.write(kShowRequest);
    socket.flush();
    QByteArray answer;
    // Reads until a newline arrives or a wait times out; anything other than exactly "ok\n" counts
    // as no holder.
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerTimeoutMs))
        answer += socket.readAll();
    return answer == kShowAnswer;
}

SingleInstance::Claim SingleInstance::claimOnSocket()
{
    const QString path = socketPath();
    if (path.isEmpty()) {
        m_problem = QStringLiteral("no private runtime folder; another instance cannot be told apart");
        return Claim::first;
    }
    if (askOverSocket())
        return Claim::handedOn;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        // Either another process has just begun to listen, or a process that ended left its
        // socket behind.
        if (askOverSocket())
            return Claim::handedOn;
        // A second unanswered ask means nothing serves the path, so the leftover socket file is
        // removed before listening again.
        QLocalServer::removeServer(path);
        if (!m_server->listen(path)) {
            m_problem = QStringLiteral("cannot listen on ") + path + QStringLiteral(": ") + m_server->errorString();
            m_server.reset();
            // This process still runs as the first, but it accepts no show requests.
            return Claim::first;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // With "activate\n" being 9 bytes, more than 10 waiting bytes cannot be a show
                // request, so the connection is dropped.
                if (socket->bytesAvailable() > kShowRequest.size() + 1) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == kShowRequest) {
                    socket->write(kShowAnswer);
                    requestShow();
                }
                // Any complete line, matching or not, ends the connection after at most one
                // answer.
                socket->disconnectFromServer();
            });
        }
    });
    return Claim::first;
}

#include "single_instance.moc"
