/*
 * Wires a real SmtpClient to a scripted server in the same process and lets a test compare what
 * was sent. The constructor starts the server first, because the client's state needs the port it
 * was given. After send(), commands() works on copies of the server's record, so it can be called
 * repeatedly.
 */
#include "tests/support/SmtpTestDialogue.h"

#include "platform/EventWait.h"
#include "platform/ProgramPaths.h"

#include <QtTest>

namespace nimbrel {

SmtpTestDialogue::SmtpTestDialogue(std::unique_ptr<TcpClientSocket> socket) {
    if (!server.listen()) {
        qFatal("the scripted SMTP server cannot listen on loopback");
    }
    state.ProgramDirectory = home.path();
    state.ServerName = QStringLiteral("127.0.0.1");
    state.SmtpPort = server.port();
    state.ServerDelay = 0;
    state.EmailAddress = QStringLiteral("me@example.org");
    state.RealName = QStringLiteral("Me Myself");
    message.setHeaderText(1, QStringLiteral("you@example.net"));
    message.setHeaderText(2, QStringLiteral("Greetings"));
    message.setBodyText(QStringLiteral("Hello\r\nWorld"));
    client = std::make_unique<SmtpClient>(state, message, prompts, std::move(socket));
    client->setClock(&SmtpTestDialogue::fixedNow);
}

QDateTime SmtpTestDialogue::fixedNow() {
    return QDateTime(QDate(1996, 3, 5), QTime(14, 7, 9), Qt::UTC);
}

void SmtpTestDialogue::send() {
    client->SendMail();
    // Without a connection there is no end to wait for, and the wait would use up its ten seconds.
    if (server.connections > 0) {
        EventWait ended([this] { return server.connectionEnded; });
        ended.wakeOn(&server, &ScriptedSmtpServer::ended);
        ended.run(QDeadlineTimer(10000));
    }
}

QList<QByteArray> SmtpTestDialogue::commands() const {
    QByteArray rest = server.received;
    // Each message goes out together with the dot line that ends it, leaving the commands around
    // it.
    for (const QByteArray& data : server.messages) {
        rest.replace(data + ".\r\n", QByteArray());
    }
    QList<QByteArray> lines = rest.split('\n');
    // Empty pieces, such as the one after the final newline, go before trimming, so a line holding
    // just "\r" stays as an empty entry.
    lines.removeAll(QByteArray());
    for (QByteArray& line : lines) {
        line = line.trimmed();
    }
    return lines;
}

QString SmtpTestDialogue::logPath() const {
    return joinPath(state.ProgramDirectory, QStringLiteral("smtplog.txt"));
}

}  // namespace nimbrel
