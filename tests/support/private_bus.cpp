/*
 * Starts a dbus-daemon of its own from a config written into a temporary folder and reads the
 * address it prints; any failure leaves the address empty and a reason in m_error. connect()
 * records each connection name so the destructor can close them before stopping the daemon.
 */
#include "support/private_bus.h"

#include <QFile>

PrivateBus::PrivateBus()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return;
    }
    // The socket lives in the private folder, and the policy lets every client own any name and
    // send anywhere.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                              "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(m_dir.filePath(QStringLiteral("bus")))
                   .toUtf8());
    file.close();
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // --nofork keeps the daemon the child QProcess watches; --print-address=1 writes its address
    // as a line on standard output.
    m_daemon.setArguments(
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    // Waits for a whole line, giving up once the daemon is no longer running.
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(5000);
    const QString line = QString::fromUtf8(m_daemon.readLine()).trimmed();
    // Empty when the daemon exited or timed out before printing; its standard error then says why.
    if (line.isEmpty()) {
        m_error =
            QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(m_daemon.readAllStandardError());
        return;
    }
    m_address = line;
}

PrivateBus::~PrivateBus()
{
    // Closes each recorded connection before the daemon is stopped.
    for (const QString &name : std::as_const(m_names))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // A daemon still running three seconds after terminate() is killed.
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
        m_daemon.waitForFinished(1000);
    }
}

QDBusConnection PrivateBus::connect(const QString &name) const
{
    m_names << name;
    return QDBusConnection::connectToBus(m_address, name);
}
