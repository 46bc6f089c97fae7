#pragma once

// Shared pieces of the sign-in tests: a raw HTTP client for the loopback listener, a token
// endpoint on loopback, a capture of the diagnostics written to standard error, and the desktop's
// browser that hands what it is given to a stand-in.

#include "support/stderr_capture.h"
#include "support/test_desktop.h"
#include <QByteArray>
#include <QCoroAbstractSocket>
#include <QCoroSignal>
#include <QCoroTask>
#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrlQuery>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace auth_test {

// The desktop's default browser records each address and `browser` (an object with
// open(QUrl)) then acts on it as a real browser would.
template <typename Browser>
void browseWith(Browser *browser)
{
    TestDesktop &desktop = TestDesktop::instance();
    desktop.install(TestDesktop::Handlers::recording);
    desktop.clearRecords();
    QObject::disconnect(&desktop, &TestDesktop::openedOne, browser, nullptr);
    QObject::connect(&desktop, &TestDesktop::openedOne, browser,
                     [browser](const QString &address) { browser->open(QUrl(address, QUrl::StrictMode)); });
}

// Sends raw bytes to 127.0.0.1:port and returns everything the peer sent back before closing.
inline QCoro::Task<QByteArray> rawExchange(quint16 port, QByteArray request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!co_await qCoro(socket).waitForConnected(std::chrono::seconds(5)))
        co_return QByteArray("<no connection>");
    socket.write(request);
    QByteArray reply;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { reply += socket.readAll(); });
    if (socket.state() == QAbstractSocket::ConnectedState)
        co_await qCoro(&socket, &QTcpSocket::disconnected, std::chrono::seconds(5));
    reply += socket.readAll();
    co_return reply;
}

inline QByteArray getRequest(const QByteArray &target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nAccept: text/html\r\n\r\n";
}

// Whether something can listen on 127.0.0.1:port right now.
inline bool portIsFree(int port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, quint16(port));
}

inline int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A token endpoint on loopback that answers POST /token with a set status and body.
class TokenEndpoint {
public:
    TokenEndpoint()
    {
        m_server.route(QStringLiteral("/token"), QHttpServerRequest::Method::Post,
                       [this](const QHttpServerRequest &request) {
                           ++calls;
                           lastBody = request.body();
                           lastContentType = request.value("Content-Type");
                           QHttpServerResponse response(contentType, body, status);
                           return response;
                       });
        port = m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(port); }

    QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;
    QByteArray contentType = "application/json";
    QByteArray body;
    int calls = 0;
    QByteArray lastBody;
    QByteArray lastContentType;
    int port = 0;

private:
    QHttpServer m_server;
};

// A host on loopback that accepts every connection and reads the request, but never answers.
class StalledHost {
public:
    StalledHost()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { received += socket->readAll(); });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort()); }

    int connections = 0;
    QByteArray received;

private:
    QTcpServer m_server;
};

}  // namespace auth_test
