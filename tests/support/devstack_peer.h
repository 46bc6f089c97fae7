#pragma once

// Test helper: runs one of the local test peers (start-auth-emulator, start-oauth-mock) as a
// child process and waits for its "ready <address>" line. Loopback only.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <memory>

class DevstackPeer {
public:
    // script: path below tools/devstack/auth/ of the source tree named by VANTOREL_SOURCE_DIR.
    DevstackPeer(const QString &script, const QStringList &arguments) : m_process(std::make_unique<QProcess>())
    {
        const QString source = qEnvironmentVariable("VANTOREL_SOURCE_DIR");
        m_process->setProgram(source + QStringLiteral("/tools/devstack/auth/") + script);
        m_process->setArguments(arguments);
        m_process->setReadChannel(QProcess::StandardOutput);
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~DevstackPeer() { stop(); }
    DevstackPeer(const DevstackPeer &) = delete;
    DevstackPeer &operator=(const DevstackPeer &) = delete;

    // Starts the peer; false (with the reason in error()) when it is not ready in time.
    bool start(int timeoutMs = 60000)
    {
        m_process->start();
        if (!m_process->waitForStarted(10000)) {
            m_error = QStringLiteral("could not start ") + m_process->program() + QStringLiteral(": ")
                      + m_process->errorString();
            return false;
        }
        QDeadlineTimer deadline(timeoutMs);
        QByteArray seen;
        while (!deadline.hasExpired()) {
            while (m_process->canReadLine()) {
                const QByteArray line = m_process->readLine().trimmed();
                seen += line + '\n';
                const qsizetype at = line.indexOf(" ready ");
                if (at >= 0) {
                    m_url = QUrl(QString::fromUtf8(line.mid(at + 7)));
                    return true;
                }
            }
            if (m_process->state() == QProcess::NotRunning) {
                m_error = m_process->program() + QStringLiteral(" exited: ") + QString::fromUtf8(seen);
                return false;
            }
            m_process->waitForReadyRead(200);
        }
        m_error = m_process->program() + QStringLiteral(" not ready in time: ") + QString::fromUtf8(seen);
        return false;
    }

    void stop()
    {
        if (m_process->state() == QProcess::NotRunning)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }

    // The peer's base address, e.g. http://127.0.0.1:9099.
    const QUrl &url() const { return m_url; }
    const QString &error() const { return m_error; }

    // A port that was free on 127.0.0.1 a moment ago.
    static int freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

private:
    std::unique_ptr<QProcess> m_process;
    QUrl m_url;
    QString m_error;
};
