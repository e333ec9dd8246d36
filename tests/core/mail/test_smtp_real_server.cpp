/*
 * Sends one message of about 100 KiB to an SMTP server on this machine and compares the stored
 * mail and its envelope with what was typed in. A new directory and server are set up before the
 * test, and the server is stopped after it. The mail file shows the headers and body as received,
 * while the JSON file shows the sender and recipients named in the SMTP dialogue, which is where a
 * hidden recipient can be seen.
 */
#include "core/mail/SmtpClient.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "tests/support/CaptureSmtpServer.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, so a mail that never arrived shows up as a failed
// comparison.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Sends through a real SMTP server (aiosmtpd) on a loopback port and checks what it stored.
class TestSmtpRealServer : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void messageArrivesIntactToEveryRecipient();

  private:
    // Declared before the server so that it is destroyed after it: the server writes into this
    // directory.
    std::unique_ptr<QTemporaryDir> m_mailDir;
    std::unique_ptr<CaptureSmtpServer> m_server;
};

void TestSmtpRealServer::init() {
    m_mailDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_mailDir->isValid());
    m_server = std::make_unique<CaptureSmtpServer>();
    const QString error = m_server->start(m_mailDir->path());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Stops the server but leaves the directory, which goes when the next init() replaces it or the
// test object is destroyed.
void TestSmtpRealServer::cleanup() {
    m_server.reset();
}

void TestSmtpRealServer::messageArrivesIntactToEveryRecipient() {
    AppState state;
    state.ServerName = u"127.0.0.1"_s;
    state.SmtpPort = m_server->port();
    state.ServerDelay = 0;
    state.EmailAddress = u"me@example.org"_s;
    state.RealName = u"Me Myself"_s;
    PlainMessage message;
    // Two addresses parted by a blank: they come out with a comma in the To: line and as two
    // recipients in the envelope.
    message.setHeaderText(1, u"one@example.net two@example.net"_s);
    message.setHeaderText(2, u"A long letter"_s);
    message.setHeaderText(3, u"copy@example.net"_s);
    message.setHeaderText(4, u"hidden@example.net"_s);
    QString body;
    // Adds lines until the body has at least 102400 characters. In each 50 lines one is a lone
    // period, which would end the message early if it were not doubled on the wire, and one begins
    // with a period.
    for (int line = 0; body.size() < qsizetype{100} * 1024; ++line) {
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
    // No line end here, so the stored mail has one CRLF more than the body.
    body += u"last line"_s;
    message.setBodyText(body);
    ScriptedPrompts prompts;
    SmtpClient client(state, message, prompts);
    // A fixed clock makes the Date: line predictable.
    client.setClock([] { return QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC); });
    client.SendMail();

    QCOMPARE(message.statusText(), u"Mail successfully sent."_s);
    QVERIFY(prompts.records.isEmpty());
    const QString stored = QDir(m_mailDir->path()).filePath(u"message1.eml"_s);
    QCOMPARE(readAll(stored), QByteArray("X-Mailer: <Nimbrel v.2.5b>\r\n"
                                         "Date: Thu, 29 Feb 2024 23:59:58 +0000\r\n"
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
    // The Bcc address is among the recipients, though the stored headers above do not show it.
    QCOMPARE(envelope.value(u"to"_s).toArray().toVariantList(),
             QVariantList({u"one@example.net"_s, u"two@example.net"_s, u"copy@example.net"_s,
                           u"hidden@example.net"_s}));
    // Four recipients still mean one stored message, not one per address or header row.
    QVERIFY(!QFile::exists(QDir(m_mailDir->path()).filePath(u"message2.eml"_s)));
}

QTEST_GUILESS_MAIN(TestSmtpRealServer)
#include "test_smtp_real_server.moc"
