/*
 * Delivers one long message through SmtpClient to an aiosmtpd child process, then compares the
 * stored message text and the envelope with exact expectations. An interpreter is chosen once,
 * before the tests; init then gives the test its own mail folder, port and server, and cleanup
 * stops that server. The port goes both to the server's command line and to the client's settings.
 * The mail folder is the way back: the server writes there, and the test reads the files from it.
 */
#include "net/SmtpClient.h"
#include "platform/EventWait.h"
#include "platform/ScriptedPrompts.h"
#include "shell/AppState.h"
#include "shell/PlainMessage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The interpreter that has aiosmtpd: Debian's python3-aiosmtpd installs it for the system's
// python3, which need not be the first python3 on the PATH.
QString pythonWithAiosmtpd() {
    // The fixed system path is tried first. The PATH lookup yields an empty string when it finds
    // nothing, and the loop skips that.
    QStringList candidates{u"/usr/bin/python3"_s, QStandardPaths::findExecutable(u"python3"_s)};
    for (const QString& python : candidates) {
        if (python.isEmpty() || !QFileInfo(python).isExecutable()) {
            continue;
        }
        QProcess probe;
        probe.start(python, {u"-c"_s, u"import aiosmtpd"_s});
        // Exit code 0 means that the import worked. A probe that cannot start or takes over 20
        // seconds makes waitForFinished return false, and the next candidate is tried.
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0) {
            return python;
        }
    }
    return QString();
}

// Listening on port 0 lets the system choose a free port. The listener closes on return, so the
// server can then bind that number; 0 means that listening failed.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool accepts(quint16 port) {
    QTcpSocket socket;
    // The result depends on the socket's state, not on which signal woke the wait, so a refused
    // connection does not count as accepted.
    EventWait wait([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    wait.wakeOn(&socket, &QTcpSocket::connected);
    wait.wakeOn(&socket, &QTcpSocket::errorOccurred);
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = wait.run(QDeadlineTimer(1000));
    socket.abort();
    return connected;
}

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the caller.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Sends through a real SMTP server (aiosmtpd) on a loopback port and checks what it stored.
class TestSmtpRealServer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void messageArrivesIntactToEveryRecipient();

  private:
    QString m_python;
    // Declared before the server, so that on destruction the process goes first and its folder
    // afterwards.
    std::unique_ptr<QTemporaryDir> m_mailDir;
    std::unique_ptr<QProcess> m_server;
    quint16 m_port = 0;
};

void TestSmtpRealServer::initTestCase() {
    m_python = pythonWithAiosmtpd();
    QVERIFY2(!m_python.isEmpty(),
             "no python3 with aiosmtpd found; scripts/install-deps installs python3-aiosmtpd");
}

void TestSmtpRealServer::init() {
    m_mailDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_mailDir->isValid());
    m_port = freeLoopbackPort();
    QVERIFY(m_port != 0);
    m_server = std::make_unique<QProcess>();
    // The child keeps the normal environment. Only PYTHONPATH is replaced, so that Python can
    // import smtp_capture from the fixtures folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PYTHONPATH"_s,
                       qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/tests/fixtures"_s);
    m_server->setProcessEnvironment(environment);
    // The server's error output goes to the test's own, so a Python traceback is visible in the
    // test log.
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -n aiosmtpd does not try to switch to another user, which an ordinary account may not
    // do. The arguments after the class name go to the handler, here the mail folder.
    m_server->start(m_python, {u"-m"_s, u"aiosmtpd"_s, u"-n"_s, u"-l"_s,
                               u"127.0.0.1:"_s + QString::number(m_port), u"-c"_s,
                               u"smtp_capture.Capture"_s, m_mailDir->path()});
    QVERIFY2(m_server->waitForStarted(10000), qPrintable(m_server->errorString()));
    const QDeadlineTimer deadline(20000);
    // A started process is not yet a listening one: Python must still load and bind the port.
    // Checking the process state in each round reports an early exit at once instead of after 20
    // seconds.
    while (!accepts(m_port)) {
        QVERIFY2(m_server->state() == QProcess::Running, "aiosmtpd ended at start");
        QVERIFY2(!deadline.hasExpired(), "aiosmtpd does not accept connections");
        pauseSeconds(0.1);
    }
}

void TestSmtpRealServer::cleanup() {
    // The pointer is null when init stopped before creating the process. Otherwise the server gets
    // five seconds to end by itself before it is killed.
    if (m_server) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
    }
    m_server.reset();
}

void TestSmtpRealServer::messageArrivesIntactToEveryRecipient() {
    AppState state;
    state.ServerName = u"127.0.0.1"_s;
    state.SmtpPort = m_port;
    state.ServerDelay = 0;
    state.EmailAddress = u"me@example.org"_s;
    state.RealName = u"Me Myself"_s;
    PlainMessage message;
    // Field 1 holds two addresses parted by a blank; the client must make two recipients of them
    // and write them with a comma in the To line.
    message.setHeaderText(1, u"one@example.net two@example.net"_s);
    message.setHeaderText(2, u"A long letter"_s);
    message.setHeaderText(3, u"copy@example.net"_s);
    message.setHeaderText(4, u"hidden@example.net"_s);
    QString body;
    for (int line = 0; body.size() < 100 * 1024; ++line) {
        switch (line % 50) {
            case 7:
                body += u"."_s;
                break;
            case 19:
                body += u".a line that begins with a period"_s;
                break;
            default:
                body +=
                    u"Line %1 of the letter, with some text to fill it up to a length."_s.arg(line);
        }
        body += CRLF;
    }
    body += u"last line"_s;
    message.setBodyText(body);
    ScriptedPrompts prompts;
    SmtpClient client(state, message, prompts);
    // A fixed clock makes the Date line predictable: 29 February 2024 was a Thursday.
    client.setClock([] { return QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)); });
    client.SendMail();

    QCOMPARE(message.statusText(), u"Mail successfully sent."_s);
    QVERIFY(prompts.records.isEmpty());
    const QString stored = QDir(m_mailDir->path()).filePath(u"message1.eml"_s);
    QCOMPARE(readAll(stored), QByteArray("X-Mailer: <Nimbrel v.2.5b>\r\n"
                                         "Date:Thu, 29 Feb 24 23:59:58\r\n"
                                         "Reply-To: <me@example.org>\r\n"
                                         "From: Me Myself <me@example.org>\r\n"
                                         "Subject: A long letter\r\n"
                                         "To: one@example.net, two@example.net\r\n"
                                         "Cc: copy@example.net\r\n"
                                         "\r\n") +
                                  body.toUtf8() + "\r\n");
    const QJsonObject envelope =
        QJsonDocument::fromJson(readAll(QDir(m_mailDir->path()).filePath(u"message1.json"_s)))
            .object();
    QCOMPARE(envelope.value(u"from"_s).toString(), u"me@example.org"_s);
    // The envelope lists recipients in field order 1, 3, 4, including the hidden one that the
    // headers leave out.
    QCOMPARE(envelope.value(u"to"_s).toArray().toVariantList(),
             QVariantList({u"one@example.net"_s, u"two@example.net"_s, u"copy@example.net"_s,
                           u"hidden@example.net"_s}));
    // Four recipients must still make a single delivery, not one for each address.
    QVERIFY(!QFile::exists(QDir(m_mailDir->path()).filePath(u"message2.eml"_s)));
}

QTEST_GUILESS_MAIN(TestSmtpRealServer)
#include "test_smtp_real_server.moc"
