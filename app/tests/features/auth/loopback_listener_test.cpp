// The sign-in listener under the load any local program can put on it: idle and half-sent
// connections from another process, reconnecting whenever they are dropped, must neither keep
// the browser's redirect out nor make the process hold more than a few descriptors.

#include "support/sign_in_peers.h"

#include "core/auth/loopback_listener.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace auth_test;

namespace {

constexpr const char *kAttackerVariable = "VANTOREL_LISTENER_ATTACKER";  // "<port> <mode> <count>"
constexpr auto kState = "state-1";
constexpr int kAttackers = 200;

int openDescriptors() { return int(QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::System).size()); }

// The other process: holds `count` connections to 127.0.0.1:port and opens a new one for every
// one the listener closes. Mode "silent" sends nothing, "partial" the start of a request.
int attackerMain(const QByteArray &spec)
{
    const QList<QByteArray> parts = spec.split(' ');
    if (parts.size() != 3)
        return 2;
    const quint16 port = quint16(parts[0].toUInt());
    const bool partial = parts[1] == "partial";
    const int count = parts[2].toInt();
    std::vector<pollfd> fds(size_t(count), pollfd{-1, POLLIN, 0});
    const auto connectOne = [&](pollfd &slot) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval limit{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            slot.fd = -1;
            return;
        }
        if (partial)
            ::send(fd, "GET /?state=", 12, MSG_NOSIGNAL);
        slot.fd = fd;
    };
    for (pollfd &slot : fds)
        connectOne(slot);
    if (::write(STDOUT_FILENO, "holding\n", 8) != 8)
        return 1;
    for (;;) {
        ::poll(fds.data(), nfds_t(fds.size()), 100);
        for (pollfd &slot : fds) {
            char buffer[512];
            if (slot.fd >= 0 && (slot.revents & (POLLIN | POLLHUP | POLLERR))
                && ::recv(slot.fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
                ::close(slot.fd);
                slot.fd = -1;
            }
            slot.revents = 0;
            if (slot.fd < 0)
                connectOne(slot);
        }
    }
}

}  // namespace

class LoopbackListenerTest : public QObject {
    Q_OBJECT

private slots:
    void redirectGetsThroughWhileIdleConnectionsHoldTheCap_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("silent connections") << QByteArray("silent");
        QTest::newRow("half-sent requests") << QByteArray("partial");
    }
    void redirectGetsThroughWhileIdleConnectionsHoldTheCap()
    {
        QFETCH(QByteArray, mode);
        const int baseline = openDescriptors();
        int most = baseline;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] { most = std::max(most, openDescriptors()); });
        sampler.start(5);

        LoopbackListener listener(QString::fromLatin1(kState));
        QVERIFY(listener.listen(0));
        listener.startWaiting(std::chrono::seconds(60));
        const int cap = LoopbackListener::Limits().maxConnections;

        QProcess attacker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kAttackerVariable), QString::number(listener.port()) + u' '
                                                               + QString::fromLatin1(mode) + u' '
                                                               + QString::number(kAttackers));
        attacker.setProcessEnvironment(env);
        attacker.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(attacker.waitForStarted(10'000));
        // The attacker's connections fill the cap and keep it filled.
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += attacker.readAllStandardOutput()).contains("holding"), 20'000);
        QTRY_COMPARE(listener.openConnections(), cap);
        QTest::qWait(300);
        QCOMPARE(listener.openConnections(), cap);

        const QByteArray reply = awaitTask(rawExchange(listener.port(), getRequest("/?state=state-1&code=c-42")));
        QVERIFY2(reply.startsWith("HTTP/1.1 200 OK\r\n"), reply.constData());
        QVERIFY(reply.contains("Signed in"));
        QTRY_VERIFY(listener.isFinished());
        QCOMPARE(listener.code(), std::optional<QString>(u"c-42"_s));

        // The listener held at most the cap; the process only a few more descriptors besides
        // (its own socket, the test's client, the attacker's pipes).
        most = std::max(most, openDescriptors());
        qInfo("descriptors: %d before, at most %d under %d attacking connections (cap %d)", baseline, most, kAttackers,
              cap);
        QVERIFY2(most <= baseline + cap + 12, qPrintable(u"%1 descriptors, %2 before"_s.arg(most).arg(baseline)));

        attacker.kill();
        attacker.waitForFinished();
        listener.close();
        QCOMPARE(listener.openConnections(), 0);
    }

    // The connections over the cap are the oldest ones, and they are closed at once, not when
    // their time runs out.
    void connectionsOverTheCapAreClosedAtOnce()
    {
        LoopbackListener::Limits limits;
        limits.requestTimeLimit = std::chrono::minutes(5);
        LoopbackListener listener(QString::fromLatin1(kState), limits);
        QVERIFY(listener.listen(0));
        const int over = 8;
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int i = 0; i < limits.maxConnections + over; ++i) {
            auto client = std::make_unique<QTcpSocket>();
            client->connectToHost(QHostAddress::LocalHost, listener.port());
            QVERIFY(client->waitForConnected(5000));
            QTRY_COMPARE(listener.openConnections(), std::min(i + 1, limits.maxConnections));
            clients.push_back(std::move(client));
        }
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; i < int(clients.size()); ++i) {
            if (i < over)
                QTRY_COMPARE(clients[i]->state(), QAbstractSocket::UnconnectedState);
        }
        QVERIFY(elapsed.elapsed() < 10'000);
        QTest::qWait(100);
        for (int i = over; i < int(clients.size()); ++i)
            QCOMPARE(clients[i]->state(), QAbstractSocket::ConnectedState);

        // A browser that connects now still gets its answer.
        const QByteArray reply = awaitTask(rawExchange(listener.port(), getRequest("/favicon.ico")));
        QVERIFY2(reply.startsWith("HTTP/1.1 200 OK\r\n"), reply.constData());
        QTRY_COMPARE(listener.openConnections(), limits.maxConnections - 1);
    }

    // Every connection ends: after its one answer, or when its request does not come in time.
    void eachConnectionIsClosed_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("answers");
        QTest::addColumn<bool>("byTimeLimit");
        QTest::newRow("nothing sent") << QByteArray() << 0 << true;
        QTest::newRow("half a request") << QByteArray("GET /?state=state-1&co") << 0 << true;
        QTest::newRow("a request") << getRequest("/favicon.ico") << 1 << false;
        QTest::newRow("two requests on one connection")
            << getRequest("/favicon.ico") + getRequest("/?state=state-1&code=x") << 1 << false;
    }
    void eachConnectionIsClosed()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, answers);
        QFETCH(bool, byTimeLimit);
        LoopbackListener::Limits limits;
        limits.requestTimeLimit = std::chrono::milliseconds(400);
        LoopbackListener listener(QString::fromLatin1(kState), limits);
        QVERIFY(listener.listen(0));

        QElapsedTimer elapsed;
        elapsed.start();
        const QByteArray reply = awaitTask(rawExchange(listener.port(), sent));
        const qint64 took = elapsed.elapsed();
        QCOMPARE(reply.count("HTTP/1.1 "), answers);
        if (byTimeLimit)
            QVERIFY2(took >= 350, qPrintable(QString::number(took)));
        QTRY_COMPARE(listener.openConnections(), 0);
        QVERIFY(!listener.isFinished());  // the second request on the connection was not read
    }
};

int main(int argc, char **argv)
{
    if (const char *spec = std::getenv(kAttackerVariable))
        return attackerMain(QByteArray(spec));
    QCoreApplication app(argc, argv);
    LoopbackListenerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "loopback_listener_test.moc"
