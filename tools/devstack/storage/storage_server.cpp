/*
 * Serves object downloads over HTTP on the loopback address, one request per connection.
 * onConnection gathers the request head. handle parses it with objectPathOf, counts it, and takes
 * the body from the in-memory objects, then from the root folder, and otherwise sends a 404 JSON
 * body. reply writes the head and passes the body to writeStep, which sends it in timed pieces and
 * then closes, cuts or stalls the connection as the object's Behaviour says. In-memory objects
 * keep their own behaviour; folder files take theirs from m_behaviours.
 */
#include "storage_server.h"

#include "common/http_reason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {
// A buffer that grows past 16 KiB without a "\r\n\r\n" gets a 400.
constexpr qsizetype kMaxHead = 16 * 1024;

QByteArray reason(int status) { return devstack::reasonPhrase(status, "Status"); }
}  // namespace

StorageServer::StorageServer(QString bucket, QObject *parent) : QObject(parent), m_bucket(std::move(bucket))
{
    connect(&m_server, &QTcpServer::newConnection, this, &StorageServer::onConnection);
}

StorageServer::~StorageServer() = default;

bool StorageServer::listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

void StorageServer::putObject(const QString &objectPath, const QByteArray &body, const Behaviour &behaviour)
{
    // An earlier object at this path is replaced. A behaviour held in m_behaviours for the path is
    // ignored while this object exists, because handle looks here first.
    m_objects.insert(objectPath, Object{body, behaviour, true});
}

void StorageServer::setBehaviour(const QString &objectPath, const Behaviour &behaviour)
{
    // A behaviour for a path with no in-memory object is kept aside and used when that path is
    // served from the root folder.
    auto it = m_objects.find(objectPath);
    if (it != m_objects.end())
        it->behaviour = behaviour;
    else
        m_behaviours.insert(objectPath, behaviour);
}

void StorageServer::removeObject(const QString &objectPath)
{
    m_objects.remove(objectPath);
    m_behaviours.remove(objectPath);
}

QString StorageServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

QUrl StorageServer::objectUrl(const QString &objectPath) const
{
    // '/' is not in the excluded set, so it is encoded and the whole path becomes one component,
    // as objectPathOf requires: "a/b c.json" becomes "a%2Fb%20c.json".
    const QByteArray encoded = QUrl::toPercentEncoding(objectPath, "!*'()");
    return QUrl::fromEncoded(baseUrl().toLatin1() + "/v0/b/" + QUrl::toPercentEncoding(m_bucket) + "/o/" + encoded
                             + "?alt=media");
}

// For "/v0/b/bkt/o/a%2Fb.json?alt=media" and bucket "bkt" the result is "a/b.json". handle matches
// the text "unknown path" to answer 404 instead of 400, so that text must stay as it is.
std::optional<QString> StorageServer::objectPathOf(const QByteArray &target, const QString &bucket, QString *error)
{
    const qsizetype q = target.indexOf('?');
    const QByteArray path = q < 0 ? target : target.left(q);
    const QUrlQuery query(QString::fromLatin1(q < 0 ? QByteArray() : target.mid(q + 1)));
    const QByteArray prefix = "/v0/b/";
    if (!path.startsWith(prefix)) {
        *error = QStringLiteral("unknown path");
        return std::nullopt;
    }
    const QByteArray rest = path.mid(prefix.size());
    const qsizetype o = rest.indexOf("/o/");
    if (o < 0) {
        *error = QStringLiteral("unknown path");
        return std::nullopt;
    }
    if (QUrl::fromPercentEncoding(rest.left(o)) != bucket) {
        *error = QStringLiteral("unknown bucket");
        return std::nullopt;
    }
    const QByteArray encodedObject = rest.mid(o + 3);
    // The object path is one encoded component: a raw slash means another kind of request.
    if (encodedObject.isEmpty() || encodedObject.contains('/')) {
        *error = QStringLiteral("bad object name");
        return std::nullopt;
    }
    if (query.queryItemValue(QStringLiteral("alt")) != QLatin1String("media")) {
        *error = QStringLiteral("only alt=media downloads are served");
        return std::nullopt;
    }
    const QString object = QUrl::fromPercentEncoding(encodedObject);
    // Each decoded segment is checked. An empty segment ("a//b"), ".", "..", a backslash or a NUL
    // refuses the name, so the path cannot step out of the root folder.
    for (const QString &segment : object.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")
            || segment.contains(QLatin1Char('\\')) || segment.contains(QChar(0))) {
            *error = QStringLiteral("bad object name");
            return std::nullopt;
        }
    }
    return object;
}

std::optional<QByteArray> StorageServer::readFromRoot(const QString &objectPath) const
{
    if (m_root.isEmpty())
        return std::nullopt;
    // Both paths are canonical, with symlinks resolved, and empty when nothing exists there, so
    // the prefix test compares real locations. The added '/' keeps a sibling "root2" from matching
    // "root", and it refuses the root itself.
    const QString rootPath = QFileInfo(m_root).canonicalFilePath();
    const QFileInfo info(QDir(m_root).filePath(objectPath));
    const QString canonical = info.canonicalFilePath();
    if (rootPath.isEmpty() || canonical.isEmpty() || !canonical.startsWith(rootPath + QLatin1Char('/'))
        || !info.isFile())
        return std::nullopt;
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void StorageServer::onConnection()
{
    // The socket is parented to the server and deleted later on disconnect. The buffer lives as
    // long as the lambda that holds it, so each connection has its own buffer.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) {
                if (buffer->size() > kMaxHead)
                    reply(socket, 400, "request head too large\n", {}, "text/plain");
                return;
            }
            const QByteArray head = buffer->left(end);
            // Further reads stop, so a connection handles one request; reply always sends
            // Connection: close.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            handle(socket, head);
        });
    }
}

void StorageServer::handle(QTcpSocket *socket, const QByteArray &head)
{
    const QList<QByteArray> requestLine = head.split('\n').value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        reply(socket, 400, "bad request line\n", {}, "text/plain");
        return;
    }
    if (requestLine[0] != "GET") {
        reply(socket, 405, "only GET\n", {}, "text/plain");
        return;
    }
    QString error;
    // The count goes up before the lookup, so requestCount also includes misses answered with 404.
    const std::optional<QString> object = objectPathOf(requestLine[1], m_bucket, &error);
    if (!object) {
        reply(socket, error == QLatin1String("unknown path") ? 404 : 400, error.toUtf8() + '\n', {}, "text/plain");
        return;
    }
    m_requests[*object] += 1;
    const QByteArray type = object->endsWith(QLatin1String(".json")) ? "application/json" : "application/octet-stream";
    const auto it = m_objects.constFind(*object);
    if (it != m_objects.constEnd()) {
        reply(socket, it->behaviour.status, it->body, it->behaviour, type);
        return;
    }
    const Behaviour behaviour = m_behaviours.value(*object);
    if (const auto body = readFromRoot(*object)) {
        reply(socket, behaviour.status, *body, behaviour, type);
        return;
    }
    // A miss keeps the path's other settings, such as the delay, but its status is forced to 404.
    Behaviour missing = behaviour;
    missing.status = 404;
    reply(socket, 404, "{\"error\":{\"code\":404,\"message\":\"Not Found.\"}}", missing, "application/json");
}

namespace {
struct Transfer {
    QByteArray body;
    qint64 limit = 0;
    qint64 offset = 0;
    StorageServer::Behaviour behaviour;
    qint64 size() const { return behaviour.generatedBytes >= 0 ? behaviour.generatedBytes : body.size(); }
};

// What waits in the socket's buffer at most before the next piece is written.
constexpr qint64 kMaxQueuedBytes = 1024 * 1024;

// Each byte depends only on its absolute offset, so pieces of any size join into the same stream:
// offset 250 gives 250, and offset 251 gives 0.
QByteArray generated(qint64 offset, qint64 n)
{
    QByteArray piece(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        piece[i] = char((offset + i) % 251);
    return piece;
}

// Writes the body in pieces, each from its own event-loop turn, so the client sees several blocks.
void writeStep(QPointer<QTcpSocket> socket, std::shared_ptr<Transfer> t)
{
    if (!socket)
        return;
    const int interval = std::max(0, t->behaviour.chunkIntervalMs);
    if (t->offset < t->limit) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;  // the client has gone
        // A write happens only while less than 1 MiB is queued; when the queue is full, the retry
        // waits at least 1 ms so a zero interval does not spin.
        const bool room = socket->bytesToWrite() < kMaxQueuedBytes;
        if (room) {
            // A chunkBytes below 1 becomes 1. With 16384 and a limit of 40000, the pieces are
            // 16384, 16384 and 7232.
            const qint64 n = std::min<qint64>(std::max(1, t->behaviour.chunkBytes), t->limit - t->offset);
            if (t->behaviour.generatedBytes >= 0)
                socket->write(generated(t->offset, n));
            else
                socket->write(t->body.constData() + t->offset, n);
            t->offset += n;
        }
        QTimer::singleShot(room ? interval : std::max(interval, 1), socket, [socket, t] { writeStep(socket, t); });
        return;
    }
    // Stall is tested before break, so an object with both set stalls. A value at or above the
    // body size sets no cut and falls through to a normal close.
    if (t->behaviour.stallAfter >= 0 && t->behaviour.stallAfter < t->size())
        return;  // silent; the connection stays until the client gives up
    if (t->behaviour.breakAfter >= 0 && t->behaviour.breakAfter < t->size()) {
        // Cut the connection once what was written has left.
        if (socket->bytesToWrite() > 0) {
            QTimer::singleShot(1, socket, [socket, t] { writeStep(socket, t); });
            return;
        }
        // The client gets fewer bytes than Content-Length announced: a 100-byte body with
        // breakAfter 40 sends 40 bytes, then the connection drops.
        socket->abort();
        return;
    }
    socket->disconnectFromHost();
}
}  // namespace

void StorageServer::reply(QTcpSocket *socket, int status, const QByteArray &body, const Behaviour &behaviour,
                          const QByteArray &type)
{
    // The write may run after the socket is deleted. The guard, and the timer having the socket as
    // its context, keep it from touching a dead object.
    QPointer<QTcpSocket> guard(socket);
    auto write = [guard, status, body, behaviour, type] {
        if (!guard)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
        head += "Content-Type: " + type + "\r\n";
        const qint64 length = behaviour.generatedBytes >= 0 ? behaviour.generatedBytes : body.size();
        if (!behaviour.omitLength)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        if (!behaviour.contentEncoding.isEmpty())
            head += "Content-Encoding: " + behaviour.contentEncoding + "\r\n";
        if (!behaviour.location.isEmpty())
            head += "Location: " + behaviour.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        guard->write(head);

        auto t = std::make_shared<Transfer>();
        t->body = body;
        t->behaviour = behaviour;
        // The limit is the smallest of the length, breakAfter and stallAfter, while Content-Length
        // still announces the full length.
        t->limit = length;
        if (behaviour.breakAfter >= 0)
            t->limit = std::min(t->limit, behaviour.breakAfter);
        if (behaviour.stallAfter >= 0)
            t->limit = std::min(t->limit, behaviour.stallAfter);
        writeStep(guard, t);
    };
    if (behaviour.delayMs > 0)
        QTimer::singleShot(behaviour.delayMs, socket, write);
    else
        write();
}
