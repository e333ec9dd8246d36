#include "tests/support/SmtpTestDialogue.h"

#include "platform/TcpClientSocket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QByteArray HeaderBlock =
    "X-Mailer: <Nimbrel v.2.5b>\r\n"
    "Date:Tue, 05 Mar 96 14:07:09\r\n"
    "Reply-To: <me@example.org>\r\n"
    "From: Me Myself <me@example.org>\r\n"
    "Subject: Greetings\r\n"
    "To: you@example.net\r\n"
    "\r\n\r\n";

const QString SentText = QStringLiteral("Mail successfully sent.");
const QString MailServerErrorText = QStringLiteral(
    "Mail not sent due to error.  Check the e-mail status line for the error or last "
    "successful operation.");

QList<QByteArray> bytesList(std::initializer_list<const char*> items) {
    QList<QByteArray> list;
    for (const char* item : items) {
        list.append(item);
    }
    return list;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A socket that refuses to hand over texts beginning with a given word a number of times.
class FailingSocket : public TcpClientSocket {
  public:
    FailingSocket(QByteArray word, int failures) : m_word(std::move(word)), m_failures(failures) {}
    void SendText(const QByteArray& text) override {
        if (text.startsWith(m_word) && m_failures > 0) {
            --m_failures;
            throw TcpSocketError(10055, QStringLiteral("No buffer space available"));
        }
        TcpClientSocket::SendText(text);
    }

  private:
    QByteArray m_word;
    int m_failures;
};

}  // namespace

class TestSmtpClient : public QObject {
    Q_OBJECT
  private slots:
    void normalDialogueByteForByte();
    void greetingBeforeHeloReplyStillSends();
    void headerBlockOnTheWire_data();
    void headerBlockOnTheWire();
    void recipientRows_data();
    void recipientRows();
    void heloNameWithoutPeriodGetsDomainUnknown();
    void bodyGoesInPieces_data();
    void bodyGoesInPieces();
    void leadingDotsArriveIntact_data();
    void leadingDotsArriveIntact();
    void rejectedReplyEndsWithQuit_data();
    void rejectedReplyEndsWithQuit();
    void lateRepliesWithinDataPause_data();
    void lateRepliesWithinDataPause();
    void silentServerAsksWhetherToWait();
    void connectionTakenAway_data();
    void connectionTakenAway();
    void notConnected_data();
    void notConnected();
    void logHoldsExactRecords();
    void sendErrorOffersAbortRetryIgnore_data();
    void sendErrorOffersAbortRetryIgnore();
    void secondSendWaitsForTheFirst();
};

void TestSmtpClient::normalDialogueByteForByte() {
    SmtpTestDialogue d;
    d.server.greetWithHeloReply();
    d.state.ReplyWatchdogSeconds = 100;
    d.send();

    QCOMPARE(d.server.received, QByteArray("HELO 127.0.0.1\r\n"
                                           "MAIL FROM:<me@example.org>\r\n"
                                           "RCPT TO:<you@example.net>\r\n"
                                           "DATA\r\n" +
                                           HeaderBlock +
                                           "Hello\r\nWorld"
                                           "\r\n.\r\n"
                                           "QUIT\r\n"));
    QCOMPARE(
        d.message.statusHistory,
        QStringList({u"Connecting to 127.0.0.1"_s, u"Contacting 127.0.0.1"_s,
                     u"220 test.example ready"_s, u"250 test.example"_s,
                     u"MAIL FROM:<me@example.org>"_s, u"250 ok"_s, u"RCPT TO:<you@example.net>"_s,
                     u"250 ok"_s, u"Sending mail..."_s, u"250 queued"_s, SentText}));
    QVERIFY(d.prompts.records.isEmpty());
    QCOMPARE(d.client->smtpState(), SmtpState::MessageEnd);
    // The watchdog is held to 65 seconds and is off once the dialogue is over.
    QCOMPARE(d.state.ReplyWatchdogSeconds, 65);
    QCOMPARE(d.client->Timer1().interval(), 65000);
    QVERIFY(!d.client->Timer1().isActive());
    QVERIFY(!d.client->IPPort1().IsOpen());
}

// A real server greets first, so every reply comes one wait later than the one it answers.
void TestSmtpClient::greetingBeforeHeloReplyStillSends() {
    SmtpTestDialogue d;
    d.message.setHeaderText(1, QStringLiteral("a@example.net b@example.net"));
    d.send();
    QCOMPARE(d.message.statusText(), SentText);
    QCOMPARE(d.server.messages.size(), 1);
    QVERIFY(d.server.received.endsWith("\r\n.\r\nQUIT\r\n"));
    QVERIFY(d.prompts.records.isEmpty());
}

void TestSmtpClient::headerBlockOnTheWire_data() {
    QTest::addColumn<QString>("realName");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QByteArray>("fromAndAfterTo");

    QTest::newRow("without Cc: two line ends after To")
        << "Me Myself"
        << ""
        << QByteArray(
               "From: Me Myself <me@example.org>\r\n"
               "Subject: Greetings\r\n"
               "To: you@example.net\r\n\r\n\r\n");
    QTest::newRow("with Cc: one line end after it")
        << "Me Myself"
        << "c@example.net d@example.net"
        << QByteArray(
               "From: Me Myself <me@example.org>\r\n"
               "Subject: Greetings\r\n"
               "To: you@example.net\r\n"
               "Cc: c@example.net, d@example.net\r\n\r\n");
    QTest::newRow("empty real name: two blanks") << ""
                                                 << ""
                                                 << QByteArray(
                                                        "From:  <me@example.org>\r\n"
                                                        "Subject: Greetings\r\n"
                                                        "To: you@example.net\r\n\r\n\r\n");
}

void TestSmtpClient::headerBlockOnTheWire() {
    QFETCH(QString, realName);
    QFETCH(QString, cc);
    QFETCH(QByteArray, fromAndAfterTo);
    SmtpTestDialogue d;
    d.server.greetWithHeloReply();
    d.state.RealName = realName;
    d.message.setHeaderText(3, cc);
    d.send();
    QCOMPARE(d.server.messages.size(), 1);
    QCOMPARE(d.server.messages.first(), QByteArray("X-Mailer: <Nimbrel v.2.5b>\r\n"
                                                   "Date:Tue, 05 Mar 96 14:07:09\r\n"
                                                   "Reply-To: <me@example.org>\r\n") +
                                            fromAndAfterTo + "Hello\r\nWorld\r\n");
}

void TestSmtpClient::recipientRows_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<QList<QByteArray>>("rcptLines");
    QTest::addColumn<bool>("addressError");
    QTest::addColumn<QByteArray>("headerLines");

    QTest::newRow("A B") << "a@x.org b@x.org"
                         << ""
                         << "" << bytesList({"RCPT TO:<a@x.org>", "RCPT TO:<b@x.org>"}) << false
                         << QByteArray("To: a@x.org, b@x.org\r\n\r\n\r\n");
    QTest::newRow("A,B") << "a@x.org,b@x.org"
                         << ""
                         << "" << bytesList({"RCPT TO:<a@x.org>", "RCPT TO:<b@x.org>"}) << false
                         << QByteArray("To: a@x.org,b@x.org\r\n\r\n\r\n");
    QTest::newRow("A, B: address error, nothing of the row sent")
        << "a@x.org, b@x.org"
        << ""
        << "" << QList<QByteArray>() << true << QByteArray();
    QTest::newRow("Cc mixes: To went out before")
        << "a@x.org"
        << "c@x.org, d@x.org"
        << "" << bytesList({"RCPT TO:<a@x.org>"}) << true << QByteArray();
    QTest::newRow("leading blank: no RCPT for the row")
        << " a@x.org"
        << "c@x.org"
        << "" << bytesList({"RCPT TO:<c@x.org>"}) << false
        << QByteArray("To: a@x.org\r\nCc: c@x.org\r\n\r\n");
    QTest::newRow("Cc and Bcc, typed brackets kept")
        << "a@x.org"
        << "<c@x.org>"
        << "b@x.org" << bytesList({"RCPT TO:<a@x.org>", "RCPT TO:<<c@x.org>>", "RCPT TO:<b@x.org>"})
        << false << QByteArray("To: a@x.org\r\nCc: <c@x.org>\r\n\r\n");
}

void TestSmtpClient::recipientRows() {
    QFETCH(QString, to);
    QFETCH(QString, cc);
    QFETCH(QString, bcc);
    QFETCH(QList<QByteArray>, rcptLines);
    QFETCH(bool, addressError);
    QFETCH(QByteArray, headerLines);
    SmtpTestDialogue d;
    d.server.greetWithHeloReply();
    d.message.setHeaderText(1, to);
    d.message.setHeaderText(3, cc);
    d.message.setHeaderText(4, bcc);
    d.send();

    QList<QByteArray> sentRcpt;
    for (const QByteArray& line : d.commands()) {
        if (line.startsWith("RCPT")) {
            sentRcpt.append(line);
        }
    }
    QCOMPARE(sentRcpt, rcptLines);
    if (addressError) {
        QCOMPARE(d.prompts.records.size(), 1);
        QCOMPARE(d.prompts.records.first().text,
                 QStringLiteral("You must use either a space or comma (but not both) to "
                                "seperate e-mail addresses."));
        QCOMPARE(d.prompts.records.first().title, QStringLiteral("Address error"));
        QCOMPARE(d.prompts.records.first().icon, PromptIcon::Stop);
        QVERIFY(!d.server.received.contains("DATA"));
        QVERIFY(d.server.received.endsWith("QUIT\r\n"));
        QVERIFY(d.message.statusText() != SentText);
        return;
    }
    QCOMPARE(d.server.messages.size(), 1);
    const QByteArray data = d.server.messages.first();
    QVERIFY2(data.contains("\r\n" + headerLines + "Hello"), data.constData());
    if (!bcc.isEmpty()) {
        QVERIFY(!data.contains(bcc.toUtf8()));
    }
    QCOMPARE(d.message.statusText(), SentText);
}

void TestSmtpClient::heloNameWithoutPeriodGetsDomainUnknown() {
    SmtpTestDialogue d;
    d.server.greetWithHeloReply();
    d.state.ServerName = QStringLiteral("localhost");
    d.send();
    QVERIFY(d.server.received.startsWith("HELO localhostdomain.unknown\r\nMAIL FROM:"));
    QCOMPARE(d.message.statusHistory.first(), QStringLiteral("Connecting to localhost"));
    QCOMPARE(d.message.statusText(), SentText);
}

void TestSmtpClient::bodyGoesInPieces_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("pieceSizes");

    QTest::newRow("100 characters: one piece") << 100 << QList<int>{100};
    QTest::newRow("exactly the buffer: one piece") << 4096 << QList<int>{4096};
    QTest::newRow("4,097 characters: full piece and one") << 4097 << QList<int>{4096, 1};
    QTest::newRow("two buffers: two full pieces and an empty rest")
        << 8192 << QList<int>{4096, 4096, 0};
}

void TestSmtpClient::bodyGoesInPieces() {
    QFETCH(int, length);
    QFETCH(QList<int>, pieceSizes);
    const double delay = 0.05;
    SmtpTestDialogue d;
    d.server.greetWithHeloReply();
    d.state.ServerDelay = delay;
    d.state.SmtpLogOn = 1;
    d.client->openLog();
    QString body;
    for (int i = 0; i < length; ++i) {
        body += QLatin1Char(static_cast<char>('a' + i % 26));
    }
    d.message.setBodyText(body);
    QElapsedTimer clock;
    clock.start();
    d.send();
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(d.message.statusText(), SentText);
    QCOMPARE(d.server.messages.value(0), HeaderBlock + body.toUtf8() + "\r\n");
    const bool inPieces = pieceSizes.size() > 1;
    const QString progress = QStringLiteral("Sending data to mail server - ");
    QStringList expectedProgress;
    if (inPieces) {
        for (int stars = 0; stars <= pieceSizes.size(); ++stars) {
            expectedProgress.append(progress + QString(stars, QLatin1Char('*')));
        }
    }
    QStringList shownProgress;
    for (const QString& text : d.message.statusHistory) {
        if (text.startsWith(progress)) {
            shownProgress.append(text);
        }
    }
    QCOMPARE(shownProgress, expectedProgress);

    // Each piece is a log record of its own, exactly as handed over.
    d.client->shutDown();
    const QByteArray log = readAll(d.logPath());
    qsizetype at = log.indexOf("NM says: " + HeaderBlock + "\r\n");
    QVERIFY(at > 0);
    at += 9 + HeaderBlock.size() + 2;
    qsizetype bodyAt = 0;
    for (int size : pieceSizes) {
        QCOMPARE(log.mid(at, 9 + size + 2), "NM says: " + body.toUtf8().mid(bodyAt, size) + "\r\n");
        at += 9 + size + 2;
        bodyAt += size;
    }
    QVERIFY(log.mid(at).startsWith("NM says: \r\n.\r\n\r\n"));

    // DATA, header block, end of data and QUIT pause; so does every piece of a cut body.
    const int pauses = 4 + (inPieces ? static_cast<int>(pieceSizes.size()) : 0);
    QVERIFY2(elapsed >= qint64(pauses * delay * 1000) - 5, QByteArray::number(elapsed));
}

void TestSmtpClient::leadingDotsArriveIntact_data() {
    QTest::addColumn<QString>("body");

    QTest::newRow("period alone on the first line") << u"."_s + CRLF + u"after"_s;
    QTest::newRow("period alone inside") << u"a"_s + CRLF + u"."_s + CRLF + u"b"_s;
    QTest::newRow("period with text, two periods")
        << u".foo"_s + CRLF + u"..bar"_s + CRLF + u"end"_s;
    QTest::newRow("period alone on the last line, no line end") << u"a"_s + CRLF + u"."_s;
    QTest::newRow("bare line feeds go out as CRLF") << QStringLiteral("a\n.b\nc");
}

void TestSmtpClient::leadingDotsArriveIntact() {
    QFETCH(QString, body);
    SmtpTestDialogue d;
    d.server.greetWithHeloReply();
    d.message.setBodyText(body);
    d.send();

    QCOMPARE(d.message.statusText(), SentText);
    QCOMPARE(d.server.messages.size(), 1);
    QString expected = body;
    expected.replace(CRLF, QStringLiteral("\n")).replace(QLatin1Char('\n'), CRLF);
    QCOMPARE(ScriptedSmtpServer::withoutTransparency(d.server.messages.first()),
             HeaderBlock + expected.toUtf8() + "\r\n");
    // Nothing of the body was taken for a command, and the message keeps the user's text.
    QCOMPARE(d.commands().last(), QByteArray("QUIT"));
    QVERIFY(!d.server.received.contains("500"));
    QCOMPARE(d.message.bodyText(), body);
}

void TestSmtpClient::rejectedReplyEndsWithQuit_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<double>("delay");
    QTest::addColumn<QList<QByteArray>>("commandsBeforeQuit");

    QTest::newRow("HELO") << QByteArray("HELO") << QByteArray("554 go away\r\n") << 0.0
                          << bytesList({"HELO 127.0.0.1"});
    QTest::newRow("MAIL FROM") << QByteArray("MAIL") << QByteArray("553 bad sender\r\n") << 0.0
                               << bytesList({"HELO 127.0.0.1", "MAIL FROM:<me@example.org>"});
    QTest::newRow("first RCPT: later rows not sent")
        << QByteArray("RCPT") << QByteArray("550 no such user\r\n") << 0.0
        << bytesList({"HELO 127.0.0.1", "MAIL FROM:<me@example.org>", "RCPT TO:<you@example.net>"});
    QTest::newRow("DATA, seen in its pause")
        << QByteArray("DATA") << QByteArray("554 no valid recipients\r\n") << 0.2
        << bytesList({"HELO 127.0.0.1", "MAIL FROM:<me@example.org>", "RCPT TO:<you@example.net>",
                      "RCPT TO:<c@example.net>", "RCPT TO:<b@example.net>", "DATA"});
    QTest::newRow("end of data") << QByteArray("END") << QByteArray("552 too big\r\n") << 0.0
                                 << QList<QByteArray>();
}

void TestSmtpClient::rejectedReplyEndsWithQuit() {
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, reply);
    QFETCH(double, delay);
    QFETCH(QList<QByteArray>, commandsBeforeQuit);
    SmtpTestDialogue d;
    d.server.greetWithHeloReply();
    if (verb == "END") {
        d.server.dataEndReply = reply;
    } else {
        d.server.replies[verb] = {reply};
    }
    d.state.ServerDelay = delay;
    d.message.setHeaderText(3, QStringLiteral("c@example.net"));
    d.message.setHeaderText(4, QStringLiteral("b@example.net"));
    d.send();

    QCOMPARE(d.prompts.records.size(), 1);
    QCOMPARE(d.prompts.records.first().text, MailServerErrorText);
    QCOMPARE(d.prompts.records.first().title, QStringLiteral("Mail Server Error"));
    QCOMPARE(d.prompts.records.first().icon, PromptIcon::Stop);
    // The rejection stays on the status line.
    QCOMPARE(d.message.statusText(), QString::fromUtf8(reply.trimmed()));
    QCOMPARE(d.commands().last(), QByteArray("QUIT"));
    if (!commandsBeforeQuit.isEmpty()) {
        QCOMPARE(d.commands().mid(0, d.commands().size() - 1), commandsBeforeQuit);
    } else {
        QCOMPARE(d.server.messages.size(), 1);
    }
    QVERIFY(d.server.connectionEnded);
}

// Only the verdict on the last line that came in during the pause after DATA counts.
void TestSmtpClient::lateRepliesWithinDataPause_data() {
    QTest::addColumn<QByteArray>("dataReply");
    QTest::addColumn<bool>("sent");

    QTest::newRow("250 then 354 goes on") << QByteArray("250 late\r\n354 go ahead\r\n") << true;
    QTest::newRow("354 then 451 is rejected") << QByteArray("354 go\r\n451 oops\r\n") << false;
}

void TestSmtpClient::lateRepliesWithinDataPause() {
    QFETCH(QByteArray, dataReply);
    QFETCH(bool, sent);
    SmtpTestDialogue d;
    d.server.greetWithHeloReply();
    d.server.replies["DATA"] = {dataReply};
    d.state.ServerDelay = 0.2;
    d.send();
    QCOMPARE(d.message.statusText() == SentText, sent);
    QCOMPARE(d.prompts.records.isEmpty(), sent);
    QCOMPARE(d.server.messages.size(), sent ? 1 : 0);
}

void TestSmtpClient::silentServerAsksWhetherToWait() {
    SmtpTestDialogue d;
    d.server.silent = true;
    d.state.ReplyWatchdogSeconds = 1;
    d.prompts.messageAnswers.enqueue(PromptAnswer::Yes);
    d.prompts.messageAnswers.enqueue(PromptAnswer::No);
    QElapsedTimer clock;
    clock.start();
    d.send();

    QCOMPARE(d.prompts.records.size(), 2);
    for (const ScriptedPrompts::Record& record : d.prompts.records) {
        QCOMPARE(record.text, QStringLiteral("The mail server is not responding.  Do you want "
                                             "towait longer?\r\n\r\nSelecting Yes will wait "
                                             "another  1 seconds.  SelectingNo will terminate "
                                             "the send mail process."));
        QCOMPARE(record.title, QStringLiteral("Sevrer Not Responding"));
        QCOMPARE(record.icon, PromptIcon::Exclamation);
        QCOMPARE(record.buttons, PromptButtons::YesNo);
    }
    // Yes waited a full second more before the second question.
    QVERIFY(clock.elapsed() >= 1900);
    QCOMPARE(d.commands(), bytesList({"HELO 127.0.0.1"}));
    QVERIFY(d.server.connectionEnded);
    QVERIFY(!d.client->Timer1().isActive());
    QVERIFY(!d.message.statusHistory.contains(SentText));
    // The stopped dialogue's progress does not linger on the status line.
    QCOMPARE(d.message.statusText(), QStringLiteral("Mail not sent."));
}

void TestSmtpClient::connectionTakenAway_data() {
    QTest::addColumn<QByteArray>("cutOnVerb");
    QTest::addColumn<int>("cutAfterDataBytes");
    QTest::addColumn<bool>("abort");

    QTest::newRow("closed instead of answering MAIL") << QByteArray("MAIL") << -1 << false;
    QTest::newRow("closed instead of answering RCPT") << QByteArray("RCPT") << -1 << false;
    QTest::newRow("reset instead of answering DATA") << QByteArray("DATA") << -1 << true;
    QTest::newRow("closed during the body") << QByteArray() << 10000 << false;
    QTest::newRow("reset during the body") << QByteArray() << 10000 << true;
}

void TestSmtpClient::connectionTakenAway() {
    QFETCH(QByteArray, cutOnVerb);
    QFETCH(int, cutAfterDataBytes);
    QFETCH(bool, abort);
    SmtpTestDialogue d;
    d.server.greetWithHeloReply();
    d.server.cutOnVerb = cutOnVerb;
    d.server.cutAfterDataBytes = cutAfterDataBytes;
    d.server.cutHow = abort ? ScriptedSmtpServer::Cut::Abort : ScriptedSmtpServer::Cut::Close;
    QString body;
    for (int line = 0; line < 1500; ++line) {
        body += QStringLiteral("line %1 of a body that is long enough to be cut").arg(line) + CRLF;
    }
    d.message.setBodyText(body);
    d.send();

    QVERIFY(!d.message.statusHistory.contains(SentText));
    QVERIFY(!d.client->isBusy());
    QCOMPARE(d.prompts.records.size(), 1);
    QVERIFY2(d.prompts.records.first().text.endsWith(QLatin1String("  Mail not sent.")),
             qPrintable(d.prompts.records.first().text));
    QCOMPARE(d.prompts.records.first().icon, PromptIcon::Stop);
    QVERIFY(d.server.messages.isEmpty());
}

void TestSmtpClient::notConnected_data() {
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<bool>("refusedPort");
    QTest::addColumn<QString>("statusText");

    const QString unresolved = QStringLiteral("Could not resolve host name.  Is Winsock running?");
    QTest::newRow("unresolvable host") << "no-such-host.invalid" << false << unresolved;
    QTest::newRow("no server name") << "" << false << unresolved;
    QTest::newRow("refused port") << "127.0.0.1" << true
                                  << "Server not responding to open request.";
}

void TestSmtpClient::notConnected() {
    QFETCH(QString, serverName);
    QFETCH(bool, refusedPort);
    QFETCH(QString, statusText);
    SmtpTestDialogue d;
    d.state.ServerName = serverName;
    if (refusedPort) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        d.state.SmtpPort = closed.serverPort();
    }
    d.send();
    QCOMPARE(d.message.statusText(), statusText);
    QVERIFY(d.prompts.records.isEmpty());
    QCOMPARE(d.server.connections, 0);
    QVERIFY(!d.client->isBusy());
}

void TestSmtpClient::logHoldsExactRecords() {
    SmtpTestDialogue d;
    d.server.greetWithHeloReply();
    {
        QFile old(d.logPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older log\r\n");
        QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ReadOther));
    }
    d.state.SmtpLogOn = 1;
    d.client->openLog();
    QCOMPARE(QFileInfo(d.logPath()).size(), 0);
    QCOMPARE(QFile::permissions(d.logPath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser);
    d.send();
    d.client->shutDown();

    QCOMPARE(readAll(d.logPath()), QByteArray("SMTP start: Tue, 05 Mar 1996 14:07:09\r\n\r\n"
                                              "NM says: HELO 127.0.0.1\r\n\r\n"
                                              "SMTP says: 220 test.example ready\r\n"
                                              "SMTP says: 250 test.example\r\n"
                                              "NM says: MAIL FROM:<me@example.org>\r\n\r\n"
                                              "SMTP says: 250 ok\r\n"
                                              "NM says: RCPT TO:<you@example.net>\r\n\r\n"
                                              "SMTP says: 250 ok\r\n"
                                              "NM says: DATA\r\n\r\n"
                                              "NM says: " +
                                              HeaderBlock +
                                              "\r\n"
                                              "NM says: Hello\r\nWorld\r\n"
                                              "NM says: \r\n.\r\n\r\n"
                                              "SMTP says: 354 go ahead\r\n"
                                              "SMTP says: 250 queued\r\n"
                                              "NM says: QUIT\r\n\r\n"));
}

void TestSmtpClient::sendErrorOffersAbortRetryIgnore_data() {
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<int>("headerBlocks");
    QTest::addColumn<bool>("sent");

    QTest::newRow("Abort closes") << PromptAnswer::Abort << 0 << false;
    QTest::newRow("Retry hands it over again") << PromptAnswer::Retry << 1 << true;
    QTest::newRow("Ignore goes on without it") << PromptAnswer::Ignore << 0 << true;
}

void TestSmtpClient::sendErrorOffersAbortRetryIgnore() {
    QFETCH(PromptAnswer, answer);
    QFETCH(int, headerBlocks);
    QFETCH(bool, sent);
    SmtpTestDialogue d(std::make_unique<FailingSocket>("X-Mailer", 1));
    d.server.greetWithHeloReply();
    d.prompts.messageAnswers.enqueue(answer);
    d.send();

    QCOMPARE(d.prompts.records.size(), 1);
    QCOMPARE(d.prompts.records.first().text, QStringLiteral("Error 10055 sending data."));
    QCOMPARE(d.prompts.records.first().title, QStringLiteral("SMTP Error"));
    QCOMPARE(d.prompts.records.first().buttons, PromptButtons::AbortRetryIgnore);
    QCOMPARE(d.server.received.count("X-Mailer:"), headerBlocks);
    QCOMPARE(d.message.statusText() == SentText, sent);
    QVERIFY(d.server.connectionEnded);
}

void TestSmtpClient::secondSendWaitsForTheFirst() {
    SmtpTestDialogue d;
    d.server.silent = true;
    d.state.ReplyWatchdogSeconds = 0;
    QSignalSpy busy(d.client.get(), &SmtpClient::busyChanged);
    QTimer::singleShot(200, d.client.get(), [&d] {
        d.client->SendMail();  // ignored: the first dialogue still runs
        d.client->shutDown();
    });
    d.send();

    QCOMPARE(d.server.connections, 1);
    QCOMPARE(busy.size(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
    QVERIFY(d.server.connectionEnded);
    QVERIFY(d.prompts.records.isEmpty());
    QVERIFY(!d.message.statusHistory.contains(SentText));
}

QTEST_GUILESS_MAIN(TestSmtpClient)
#include "test_smtp_client.moc"
