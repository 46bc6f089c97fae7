#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <optional>

class QTcpSocket;

// How one object is served.
struct StorageBehaviour {
    int status = 200;
    int delayMs = 0;             // before the reply is written
    bool omitLength = false;     // no Content-Length; the end is the closed connection
    qint64 breakAfter = -1;      // close after this many body bytes (length announced in full)
    qint64 stallAfter = -1;      // go silent after this many body bytes, keeping the connection
    QByteArray contentEncoding;  // announced only
    QByteArray location;         // for redirects
    int chunkBytes = 16 * 1024;  // body written in pieces of this size
};

// A stand-in for the cloud storage download endpoint, on 127.0.0.1 only:
//   GET /v0/b/<bucket>/o/<object path, percent-encoded as one component>?alt=media
// Objects come from a folder (<root>/<object path>) or are put in memory; for tests each object
// can be given a behaviour (status, delay, missing length, a cut or stalled transfer, a redirect).
class StorageServer : public QObject {
    Q_OBJECT
public:
    using Behaviour = StorageBehaviour;

    explicit StorageServer(QString bucket, QObject *parent = nullptr);
    ~StorageServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QString bucket() const { return m_bucket; }

    void setRoot(const QString &folder) { m_root = folder; }
    void putObject(const QString &objectPath, const QByteArray &body, const Behaviour &behaviour = {});
    void setBehaviour(const QString &objectPath, const Behaviour &behaviour);
    void removeObject(const QString &objectPath);

    // "http://127.0.0.1:<port>", the value for the "storageUrl" build setting.
    QString baseUrl() const;
    // The download address of an object.
    QUrl objectUrl(const QString &objectPath) const;
    int requestCount(const QString &objectPath) const { return m_requests.value(objectPath); }
    void resetCounts() { m_requests.clear(); }

    // Object path of a request target, or nothing when it is not a download of this bucket.
    static std::optional<QString> objectPathOf(const QByteArray &target, const QString &bucket, QString *error);

private:
    void onConnection();
    void handle(QTcpSocket *socket, const QByteArray &head);
    void reply(QTcpSocket *socket, int status, const QByteArray &body, const Behaviour &behaviour,
               const QByteArray &type);
    std::optional<QByteArray> readFromRoot(const QString &objectPath) const;

    QTcpServer m_server;
    QString m_bucket;
    QString m_root;
    struct Object {
        QByteArray body;
        Behaviour behaviour;
        bool inMemory = false;
    };
    QHash<QString, Object> m_objects;
    QHash<QString, Behaviour> m_behaviours;
    QHash<QString, int> m_requests;
};
