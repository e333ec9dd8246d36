/*
 * Starts a local aiosmtpd mail server as a child process for tests, either the plain capturing one
 * or a script with security modes and an optional login. Both ways first find a usable Python,
 * choose a port and set the environment, then start the process and wait until it is really ready.
 * Functions that can fail return a message, and an empty string means success.
 */
#include "tests/support/CaptureSmtpServer.h"

#include "platform/EventWait.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace nimbrel {

namespace {

// Port 0 lets the system choose. The probe closes on return, which frees the port for the server
// to bind; 0 means that listening failed.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Ready means more than a listening port: the server answers a new connection with its
// "220" greeting.
bool greets(quint16 port) {
    QTcpSocket socket;
    QByteArray greeting;
    // The greeting may come in parts, so it is added up until a line is complete. A socket that is
    // unconnected again ends the wait early, which covers a refused connection.
    EventWait greeted([&] {
        greeting += socket.readAll();
        return greeting.contains('\n') || socket.state() == QAbstractSocket::UnconnectedState;
    });
    greeted.wakeOn(&socket, &QTcpSocket::readyRead);
    greeted.wakeOn(&socket, &QTcpSocket::errorOccurred);
    // Has to come before the wait runs, because a socket that has not begun to connect already
    // meets the condition.
    socket.connectToHost(QHostAddress::LocalHost, port);
    greeted.run(QDeadlineTimer(2000));
    socket.abort();
    return greeting.startsWith("220");
}

QString fixturesDirectory() {
    return qEnvironmentVariable("NIMBREL_SOURCE_DIR") + QStringLiteral("/tests/fixtures");
}

}  // namespace

CaptureSmtpServer::~CaptureSmtpServer() {
    stop();
}

QString CaptureSmtpServer::pythonWithAiosmtpd() {
    // The system's Python is tried before the first one on the path. A search that finds nothing
    // gives an empty string, which the loop skips.
    for (const QString& python : {QStringLiteral("/usr/bin/python3"),
                                  QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        if (python.isEmpty() || !QFileInfo(python).isExecutable()) {
            continue;
        }
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
        // Importing the module is the test: a Python without it exits with an error code, and one
        // that hangs is given up after 20 seconds.
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0) {
            return python;
        }
    }
    return QString();
}

// Fills in the interpreter and the port, and must run before the server is started, since a
// process takes its environment at the start.
QString CaptureSmtpServer::prepare(QString& python) {
    python = pythonWithAiosmtpd();
    if (python.isEmpty()) {
        return QStringLiteral(
            "no python3 with aiosmtpd found; scripts/install-deps installs python3-aiosmtpd");
    }
    m_port = freeLoopbackPort();
    if (m_port == 0) {
        return QStringLiteral("no free loopback port");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets Python import the capture module from the fixtures. It replaces an inherited value and
    // does not add to it.
    environment.insert(QStringLiteral("PYTHONPATH"), fixturesDirectory());
    m_server.setProcessEnvironment(environment);
    // Python's error messages go to the test's own error output, while standard output stays apart
    // so that the "ready" line can be read from it.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    return QString();
}

QString CaptureSmtpServer::startSecure(const QString& mailDirectory, const QString& mode,
                                       const QString& certificate, const QString& key,
                                       const QString& user, const QString& password) {
    QString python;
    if (QString error = prepare(python); !error.isEmpty()) {
        return error;
    }
    QStringList arguments{fixturesDirectory() + QStringLiteral("/smtp_secure_server.py"),
                          QString::number(m_port),
                          mailDirectory,
                          mode,
                          certificate,
                          key};
    // The user and the password are passed together or not at all, so without a user name the
    // password is ignored.
    if (!user.isEmpty()) {
        arguments << user << password;
    }
    m_server.start(python, arguments);
    if (!m_server.waitForStarted(10000)) {
        return m_server.errorString();
    }
    // Ends on the first full line or when the process stops, so a server that fails at once does
    // not cost the full 20 seconds.
    EventWait ready(
        [this] { return m_server.canReadLine() || m_server.state() != QProcess::Running; });
    ready.wakeOn(&m_server, &QProcess::readyReadStandardOutput);
    ready.wakeOn(&m_server, &QProcess::finished);
    ready.run(QDeadlineTimer(20000));
    // After a timeout or an early end there is no such line, and the empty result leads to the
    // error as well.
    if (!m_server.readLine().startsWith("ready")) {
        return QStringLiteral("the secure aiosmtpd server did not start");
    }
    return QString();
}

// This server is not waited for by a line on its output, so readiness is found by connecting until
// it greets.
QString CaptureSmtpServer::start(const QString& mailDirectory) {
    QString python;
    if (QString error = prepare(python); !error.isEmpty()) {
        return error;
    }
    m_server.start(python,
                   {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"),
                    QStringLiteral("-l"), QStringLiteral("127.0.0.1:") + QString::number(m_port),
                    QStringLiteral("-c"), QStringLiteral("smtp_capture.Capture"), mailDirectory});
    if (!m_server.waitForStarted(10000)) {
        return m_server.errorString();
    }
    const QDeadlineTimer deadline(20000);
    while (!greets(m_port)) {
        // Looked at before the deadline, so that a server that has died is reported as such and
        // without further waiting.
        if (m_server.state() != QProcess::Running) {
            return QStringLiteral("aiosmtpd ended at start");
        }
        if (deadline.hasExpired()) {
            return QStringLiteral("aiosmtpd does not greet on its port");
        }
        pauseSeconds(0.1);
    }
    return QString();
}

// Closes the input and asks the process to end, then kills it if it is still there after five
// seconds. When nothing runs it returns at once, so the destructor may call it again after an
// explicit stop.
void CaptureSmtpServer::stop() {
    if (m_server.state() == QProcess::NotRunning) {
        return;
    }
    m_server.closeWriteChannel();
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

}  // namespace nimbrel
