#include "core/auth/loopback_listener.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Request line and headers of one request to the listener; a browser's redirect is far smaller.
constexpr qsizetype kMaxRequestHeadBytes = 16 * 1024;
// Bytes read from a connection whose request head was too large, before it is dropped.
constexpr qsizetype kMaxDrainBytes = 1024 * 1024;
// A failed accept (out of descriptors, say) pauses the server; it tries again after this.
constexpr std::chrono::milliseconds kAcceptRetry(100);

QByteArray page(const QString &heading)
{
    return u"<!doctype html><meta charset=\"utf-8\"><body style=\"font-family:system-ui;padding:40px;text-align:center\"><h2>"_s
               .toUtf8()
           + heading.toUtf8() + "</h2><p>Return to Vantorel.</p></body>";
}

QByteArray httpAnswer(const QByteArray &status, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

struct LoopbackListener::Connection {
    QTcpSocket *socket = nullptr;
    QTimer *deadline = nullptr;  // a child of the socket
    QByteArray head;
    qsizetype drained = 0;
    quint64 probedIn = 0;   // the last search for room that asked it for bytes
    bool received = false;  // some bytes came
    bool oversized = false;
    bool answered = false;
};

LoopbackListener::LoopbackListener(QString state) : LoopbackListener(std::move(state), Limits()) {}

LoopbackListener::LoopbackListener(QString state, Limits limits) : m_state(std::move(state)), m_limits(limits)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LoopbackListener::finishLater);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackListener::acceptConnections);
    connect(&m_server, &QTcpServer::acceptError, this, [this] {
        QTimer::singleShot(kAcceptRetry, this, [this] {
            if (m_server.isListening())
                m_server.resumeAccepting();
        });
    });
}

LoopbackListener::~LoopbackListener() { close(); }

bool LoopbackListener::listen(int port)
{
    return port >= 0 && port <= 65535 && m_server.listen(QHostAddress::LocalHost, quint16(port));
}

QString LoopbackListener::errorString() const { return m_server.errorString(); }

quint16 LoopbackListener::port() const { return m_server.serverPort(); }

void LoopbackListener::startWaiting(std::chrono::milliseconds timeout) { m_timer.start(timeout); }

void LoopbackListener::close()
{
    m_timer.stop();
    m_server.close();
    while (!m_connections.empty())
        drop(m_connections.front()->socket);
}

LoopbackListener::Connection *LoopbackListener::find(QTcpSocket *socket)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const auto &connection) { return connection->socket == socket; });
    return it == m_connections.end() ? nullptr : it->get();
}

void LoopbackListener::acceptConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (int(m_connections.size()) >= m_limits.maxConnections && !makeRoom()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->deadline = new QTimer(socket);
        connection->deadline->setSingleShot(true);
        connect(connection->deadline, &QTimer::timeout, this, [this, socket] { drop(socket); });
        connection->deadline->start(m_limits.requestTimeLimit);
        m_connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        read(socket);
    }
}

// Drops one held connection that has no complete request: the oldest that has sent nothing,
// else the oldest with a partial request. Each candidate is first asked for bytes that have
// arrived but not been read yet, so a browser that has just sent its request keeps its place.
// False when every held connection has been answered and is closing.
bool LoopbackListener::makeRoom()
{
    const quint64 search = ++m_searches;
    const auto hasRoom = [this] { return int(m_connections.size()) < m_limits.maxConnections; };
    const auto oldest = [this](auto &&pick) -> Connection * {
        const auto it =
            std::find_if(m_connections.begin(), m_connections.end(), [&](const auto &c) { return pick(*c); });
        return it == m_connections.end() ? nullptr : it->get();
    };
    for (;;) {
        Connection *victim =
            oldest([&](const Connection &c) { return !c.answered && !c.received && c.probedIn != search; });
        if (!victim)
            victim = oldest([&](const Connection &c) { return !c.answered && c.probedIn != search; });
        if (!victim) {
            victim = oldest([](const Connection &c) { return !c.answered; });
            if (!victim)
                return false;
            drop(victim->socket);
            return true;
        }
        victim->probedIn = search;
        const QPointer<QTcpSocket> socket = victim->socket;
        // Polls without waiting; what came is read and handled at once.
        if (!socket->waitForReadyRead(0) && socket && find(socket)) {
            drop(socket);
            return true;
        }
        if (hasRoom())
            return true;
    }
}

void LoopbackListener::read(QTcpSocket *socket)
{
    Connection *found = find(socket);
    if (!found)
        return;
    Connection &connection = *found;
    if (connection.answered) {
        socket->readAll();  // whatever follows the request is not read
        return;
    }
    if (socket->bytesAvailable() > 0)
        connection.received = true;
    if (connection.oversized) {
        // Read on to the end of the head so that the client sees the answer, within a bound.
        const QByteArray chunk = socket->readAll();
        connection.drained += chunk.size();
        connection.head = connection.head.right(3) + chunk;
        if (connection.head.contains("\r\n\r\n"))
            answer(connection, "431 Request Header Fields Too Large", u"Request too large."_s);
        else if (connection.drained > kMaxDrainBytes)
            drop(socket);
        return;
    }
    connection.head += socket->read(kMaxRequestHeadBytes + 1 - connection.head.size());
    const qsizetype end = connection.head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (connection.head.size() > kMaxRequestHeadBytes) {
            connection.oversized = true;
            read(socket);
        }
        return;
    }
    handle(connection, connection.head.left(connection.head.indexOf("\r\n")));
}

void LoopbackListener::handle(Connection &connection, const QByteArray &requestLine)
{
    // method SP request-target SP HTTP-version; any path is accepted.
    const QList<QByteArray> parts = requestLine.split(' ');
    const bool wellFormed =
        parts.size() == 3 && !parts[0].isEmpty() && parts[1].startsWith('/') && parts[2].startsWith("HTTP/1.");
    if (!wellFormed) {
        answer(connection, "400 Bad Request", u"Bad request."_s);
        return;
    }
    const QByteArray target = parts[1];
    const qsizetype mark = target.indexOf('?');
    const QUrlQuery query(mark < 0 ? QString() : QString::fromUtf8(target.mid(mark + 1)));
    const bool hasError = query.hasQueryItem(u"error"_s);
    const bool hasCode = query.hasQueryItem(u"code"_s);
    const bool hasState = query.hasQueryItem(u"state"_s);
    const QString state = query.queryItemValue(u"state"_s, QUrl::FullyDecoded);
    const QString code = query.queryItemValue(u"code"_s, QUrl::FullyDecoded);

    answer(connection, "200 OK", hasError ? u"Sign-in cancelled."_s : u"Signed in \u2014 you can close this tab."_s);

    if (m_completionGiven || !hasState || state != m_state)
        return;
    m_completionGiven = true;
    if (!hasError && hasCode)
        m_code = code;
    finishLater();
}

// The one answer of a connection; it is closed once the answer is out, or dropped when the
// peer does not take it in time.
void LoopbackListener::answer(Connection &connection, const QByteArray &status, const QString &heading)
{
    connection.answered = true;
    connection.head.clear();
    connection.deadline->start(m_limits.closeTimeLimit);
    QTcpSocket *socket = connection.socket;
    socket->write(httpAnswer(status, page(heading)));
    socket->flush();
    socket->disconnectFromHost();
}

void LoopbackListener::drop(QTcpSocket *socket)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const auto &connection) { return connection->socket == socket; });
    if (it == m_connections.end())
        return;
    const std::unique_ptr<Connection> connection = std::move(*it);
    m_connections.erase(it);
    connection->deadline->stop();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// The waiting flow resumes from the event loop, never inside a socket's or timer's signal.
void LoopbackListener::finishLater()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    QMetaObject::invokeMethod(this, &LoopbackListener::finished, Qt::QueuedConnection);
}
