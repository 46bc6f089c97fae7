// The sign-in flow's loopback listener: what a browser (or anything else on this machine) sends
// to it. One flow listens on 127.0.0.1 across inputs; each input is one connection that sends
// the bytes, ends its sending side and waits until the listener has answered and closed, or
// dropped it. "STATE" in an input stands for the flow's state, so that inputs can complete the
// flow; the code exchange then fails against a closed port and the next input starts a new flow.

#include "fuzz_support.h"

#include "core/auth/desktop_oauth_chooser.h"
#include "url_launcher/url_launcher.h"

#include <engine/method_channel.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <sys/socket.h>

#include <cstdio>
#include <memory>

namespace {

// Stands in for the browser: keeps the state of the authorization address it was given.
class Browser : public QObject {
    Q_OBJECT
public:
    QString state;

public slots:
    void open(const QUrl &url) { state = QUrlQuery(url).queryItemValue(QStringLiteral("state")); }
};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "loopback fuzzer: %s\n", what);
    __builtin_trap();
}

quint16 unusedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        fail("no free loopback port");
    return probe.serverPort();
}

// Runs the event loop until `done` or the deadline; false at the deadline.
template <typename Done>
bool spinUntil(Done done, int deadlineMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (done())
        return true;
    poll.start(0);
    deadline.start(deadlineMs);
    loop.exec();
    return done();
}

QCoro::Task<> runFlow(DesktopOAuthChooser chooser, std::shared_ptr<bool> finished)
{
    try {
        co_await chooser.signInWithChooser();
    } catch (const Exception &error) {
        (void)error.toString();
    }
    *finished = true;
}

struct Harness {
    Browser browser;
    // The URL-opening plug-in's end of its channel: hands the address to the browser stand-in.
    engine::Messenger messenger;
    engine::MethodChannel opener{&messenger, QStringLiteral("vantorel/url_opener"), engine::ChannelSide::plugin};
    quint16 port = 0;
    std::shared_ptr<bool> finished;
    std::optional<QCoro::Task<>> flow;
    int flows = 0;

    ~Harness() { std::fprintf(stderr, "loopback fuzzer: %d flows started\n", flows); }

    Harness()
    {
        port = unusedPort();
        const quint16 closed = unusedPort();
        BuildSettings::setInstance(QJsonObject{
            {QStringLiteral("googleAuthUrl"), QStringLiteral("https://accounts.example")},
            {QStringLiteral("googleTokenUrl"), QStringLiteral("http://127.0.0.1:%1").arg(closed)},
        });
        opener.setMethodCallHandler(
            [this](const QString &method, const QVariant &arguments, engine::MethodResult result) {
                if (method != QLatin1String("openUrl"))
                    return result.notImplemented();
                browser.open(QUrl(arguments.toMap().value(QStringLiteral("url")).toString()));
                result.success(true);
            });
        UrlLauncher::setMessenger(&messenger);
    }

    // Whether something listens on the port: binding it fails then.
    bool portInUse() const
    {
        QTcpServer probe;
        return !probe.listen(QHostAddress::LocalHost, port);
    }

    // A flow that is listening, and its state.
    void ensureListening()
    {
        if (finished && !*finished)
            return;
        DesktopOAuthChooser chooser;
        chooser.clientId = QStringLiteral("fuzz-client");
        chooser.clientSecret = QStringLiteral("fuzz-secret");
        chooser.port = port;
        chooser.scopes = {QStringLiteral("openid"), QStringLiteral("email")};
        chooser.waitTimeout = std::chrono::hours(24);
        browser.state.clear();
        finished = std::make_shared<bool>(false);
        ++flows;
        flow.emplace(runFlow(chooser, finished));
        // The address reaches the browser through the plug-in's channel, on the event loop.
        if (!spinUntil([this] { return !browser.state.isEmpty() || *finished; }, 10'000) || *finished)
            fail("the flow did not start listening");
    }

    // After a completion the flow closes its listener and exchanges the code (or ends).
    void awaitCompletedFlow()
    {
        QCoreApplication::processEvents();  // the completion resumes the flow from the event loop
        if (*finished || portInUse())
            return;
        if (!spinUntil([this] { return *finished; }, 10'000))
            fail("the flow did not end after its completion");
    }

    void send(QByteArray request)
    {
        ensureListening();
        request.replace("STATE", browser.state.toLatin1());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5'000))
            fail("cannot connect to the listener");
        socket.write(request);
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(5'000))
                break;  // the listener may have dropped the connection
        }
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
        QByteArray answer;
        const bool closed = spinUntil(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            5'000);
        if (!closed)
            fail("the listener kept a finished connection open");
        answer += socket.readAll();
        if (!answer.isEmpty() && !answer.startsWith("HTTP/1.1 200 OK\r\n") && !answer.startsWith("HTTP/1.1 400 ")
            && !answer.startsWith("HTTP/1.1 431 "))
            fail("unexpected answer");
        awaitCompletedFlow();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Harness harness;
    harness.send(fuzz::bytes(data, size));
    return 0;
}

#include "loopback_fuzzer.moc"
