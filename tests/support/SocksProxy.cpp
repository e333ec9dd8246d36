/*
 * Runs microsocks as a child process. start() picks a port, launches the program and then connects
 * until one attempt succeeds, because a started process need not be listening yet.
 */
#include "tests/support/SocksProxy.h"

#include "platform/EventWait.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace nimbrel {

SocksProxy::~SocksProxy() {
    if (m_proxy.state() != QProcess::NotRunning) {
        m_proxy.kill();
        m_proxy.waitForFinished(5000);
    }
}

QString SocksProxy::start() {
    {
        // Port 0 lets the system choose. The probe closes at the end of this block, which frees
        // the port for microsocks to bind.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            return QStringLiteral("no free loopback port");
        }
        m_port = probe.serverPort();
    }
    m_proxy.setProcessChannelMode(QProcess::MergedChannels);
    m_proxy.start(QStringLiteral("microsocks"), {QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                                                 QStringLiteral("-p"), QString::number(m_port)});
    if (!m_proxy.waitForStarted(10000)) {
        return QStringLiteral("microsocks cannot be started (scripts/install-deps installs it): ") +
               m_proxy.errorString();
    }
    const QDeadlineTimer deadline(10000);
    for (;;) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(500)) {
            return QString();
        }
        // A proxy that has already exited, for instance because its port was taken, ends the wait
        // early.
        if (deadline.hasExpired() || m_proxy.state() != QProcess::Running) {
            return QStringLiteral("microsocks does not listen");
        }
        pauseSeconds(0.05);
    }
}

QString SocksProxy::log() {
    // readAll() empties the process buffer, so the text is gathered in m_log and each call returns
    // the whole log.
    m_log += QString::fromLocal8Bit(m_proxy.readAll());
    return m_log;
}

}  // namespace nimbrel
