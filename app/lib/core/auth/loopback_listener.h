#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;

// The loopback listener of one sign-in run on 127.0.0.1: answers every request with the page,
// once, and takes the first request that carries the run's state as the completion.
//
// Any local program can connect, so connections are bounded: at most `maxConnections` are held
// open, a connection has `requestTimeLimit` from being accepted to deliver its request and then
// `closeTimeLimit` to take its answer. A connection over the cap takes the place of the oldest
// one without a complete request, idle ones first (idle connections cannot keep the browser
// out); when every held connection has been answered the newcomer is refused at once.
class LoopbackListener : public QObject {
    Q_OBJECT
public:
    struct Limits {
        // A browser opens at most six connections to one host and the redirect needs one; 16
        // leaves room for its speculative ones and keeps the descriptors held few.
        int maxConnections = 16;
        // A browser sends its request as soon as it is connected.
        std::chrono::milliseconds requestTimeLimit = std::chrono::seconds(5);
        std::chrono::milliseconds closeTimeLimit = std::chrono::seconds(2);
    };

    explicit LoopbackListener(QString state);
    LoopbackListener(QString state, Limits limits);
    ~LoopbackListener() override;

    bool listen(int port);
    QString errorString() const;
    quint16 port() const;

    void startWaiting(std::chrono::milliseconds timeout);

    // The wait is over: a completion was given or the time ran out.
    bool isFinished() const { return m_finished; }
    // The completion's code; none after a time-out, a cancel or a redirect without code.
    const std::optional<QString> &code() const { return m_code; }

    // Connections held open right now.
    int openConnections() const { return int(m_connections.size()); }

    // Stops listening and drops every open connection.
    void close();

signals:
    void finished();

private:
    struct Connection;

    void acceptConnections();
    bool makeRoom();
    void read(QTcpSocket *socket);
    void handle(Connection &connection, const QByteArray &requestLine);
    void answer(Connection &connection, const QByteArray &status, const QString &heading);
    void drop(QTcpSocket *socket);
    Connection *find(QTcpSocket *socket);
    void finishLater();

    QString m_state;
    Limits m_limits;
    QTcpServer m_server;
    QTimer m_timer;
    std::vector<std::unique_ptr<Connection>> m_connections;  // in the order they were accepted
    quint64 m_searches = 0;
    bool m_completionGiven = false;
    bool m_finished = false;
    std::optional<QString> m_code;
};
