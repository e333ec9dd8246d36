/*
 * Runs SmtpClient through mail dialogues, mostly with a scripted server on the local machine, and
 * checks both sides: the bytes the server received, and the status line, message boxes and log on
 * the client's side. A test sets the server's replies, the settings, the message rows and the
 * answers to message boxes on an SmtpTestDialogue, then calls send() and examines what was
 * recorded. All of that has to be set before send(), since the checks after it expect a finished
 * dialogue. Each test function call builds its own dialogue object, so no server, settings or
 * prompts carry over from one data row to the next.
 */
#include "tests/support/SmtpTestDialogue.h"

#include "platform/TcpClientSocket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// This is what the default message and settings produce, so tests that change only the body can
// compare against it. The last header line is followed by two empty lines: the first ends the
// header, and the second already belongs to the message text.
const QByteArray HeaderBlock =
    "X-Mailer: <Nimbrel v.2.5b>\r\n"
    "Date: Tue, 05 Mar 1996 14:07:09 +0000\r\n"
    "Reply-To: <me@example.org>\r\n"
    "From: Me Myself <me@example.org>\r\n"
    "Subject: Greetings\r\n"
    "To: you@example.net\r\n"
    "\r\n\r\n";

// This text in the status history is how the tests tell a completed send from a failed one. The
// failure tests look through the whole history, not just at the last status, so a success shown
// briefly is caught too.
const QString SentText = QStringLiteral("Mail successfully sent.");
// A refused recipient gets this same text with one more sentence after it, while other rejected
// replies get it alone.
const QString MailServerErrorText = QStringLiteral(
    "Mail not sent due to error.  Check the e-mail status line for the error or last "
    "successful operation.");

// Takes C strings, so an item ends at its first NUL. It saves writing the QByteArray type out in
// each data row, where a bare braced list would not fit the stream operator.
QList<QByteArray> bytesList(std::initializer_list<const char*> items) {
    QList<QByteArray> list;
    for (const char* item : items) {
        list.append(item);
    }
    return list;
}

// A file that cannot be opened gives an empty array, the same as an empty file. Callers compare
// with content that is not empty, so a missing log fails the comparison.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A socket that refuses to hand over texts beginning with a given word a number of times.
class FailingSocket : public TcpClientSocket {
  public:
    // The word is matched against the start of a whole text handed over, not against each line in
    // it. With "X-Mailer" and 1, the first header block fails and a second attempt passes.
    FailingSocket(QByteArray word, int failures) : m_word(std::move(word)), m_failures(failures) {}
    // Throws before the base class sees the text, so none of a refused text reaches the server.
    // The count drops first, which lets a retry of the same text get through once the failures are
    // used up.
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

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot without that ending, which then runs once per row and fetches the columns by name and
// type.
class TestSmtpClient : public QObject {
    Q_OBJECT
  private slots:
    void normalDialogueByteForByte();
    void dialogueKeepsInStep_data();
    void dialogueKeepsInStep();
    void controlCharactersNeverReachTheServer_data();
    void controlCharactersNeverReachTheServer();
    void nonAsciiGoesAsMime_data();
    void nonAsciiGoesAsMime();
    void hostileReplies_data();
    void hostileReplies();
    void endlessReplyLineIsCutOffAtOnce();
    void headerBlockOnTheWire_data();
    void headerBlockOnTheWire();
    void recipientRows_data();
    void recipientRows();
    void mailToARemailerNamesNoProgram_data();
    void mailToARemailerNamesNoProgram();
    void ehloNamesTheLocalAddress_data();
    void ehloNamesTheLocalAddress();
    void bodyGoesInPieces_data();
    void bodyGoesInPieces();
    void leadingDotsArriveIntact_data();
    void leadingDotsArriveIntact();
    void rejectedReplyEndsWithQuit_data();
    void rejectedReplyEndsWithQuit();
    void silentServerAsksWhetherToWait();
    void piecesKeepTheWatchdogQuiet();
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
    // The value lies above the limit on purpose, so that the checks at the end can see it lowered
    // from 100 to 65.
    d.state.ReplyWatchdogSeconds = 100;
    d.send();

    // The whole stream is compared, so an extra command, a missing line end or a changed order
    // fails. The body has no line end of its own; the one before the lone period supplies it.
    QCOMPARE(d.server.received, QByteArray("EHLO [127.0.0.1]\r\n"
                                           "MAIL FROM:<me@example.org>\r\n"
                                           "RCPT TO:<you@example.net>\r\n"
                                           "DATA\r\n" +
                                           HeaderBlock +
                                           "Hello\r\nWorld"
                                           "\r\n.\r\n"
                                           "QUIT\r\n"));
    // The history shows that replies and commands do not map one to one: DATA appears as "Sending
    // mail...", the 354 reply and the EHLO command leave no entry, and each line of the EHLO reply
    // has its own.
    QCOMPARE(
        d.message.statusHistory,
        QStringList({u"Connecting to 127.0.0.1"_s, u"220 test.example ready"_s,
                     u"Contacting 127.0.0.1"_s, u"250-test.example"_s, u"250 HELP"_s,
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

// Every command waits for the whole reply to the one before, the greeting first, and each
// reply is judged against its own command, however slowly or in how many pieces it comes.
void TestSmtpClient::dialogueKeepsInStep_data() {
    // The marker <pause> in a reply makes the scripted server wait at that point, so the text
    // before and after it arrives separately. A client that acts on the first bytes of a reply
    // then sends its next command too soon.
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QString>("refused");  // the recipient the box names; empty: sent

    const QList<QByteArray> none;
    const QByteArray standard = "220 test.example ready\r\n";
    QTest::newRow("late greeting")
        << QByteArray("<pause><pause><pause>220 late\r\n") << QByteArray() << none << QString();
    // The breaks fall inside a word and between the CR and the LF of one line end. The client must
    // join the pieces and must not take the lone CR for a finished line.
    QTest::newRow("three-line greeting in pieces")
        << QByteArray("220-first<pause> line\r\n220-hos<pause>tile\r<pause>\n220 ready\r\n")
        << QByteArray() << none << QString();
    QTest::newRow("multi-line EHLO reply in pieces")
        << standard << QByteArray("EHLO")
        << bytesList({"250-test<pause>.example\r\n250-SIZE 1000<pause>0\r\n250 HELP\r\n"})
        << QString();
    QTest::newRow("first recipient refused")
        << standard << QByteArray("RCPT") << bytesList({"550 5.1.1 no such user\r\n"})
        << u"you@example.net"_s;
    QTest::newRow("middle recipient refused")
        << standard << QByteArray("RCPT") << bytesList({"250 ok\r\n", "550 5.1.1 no such user\r\n"})
        << u"copy@example.net"_s;
    QTest::newRow("last recipient (Bcc) refused, late")
        << standard << QByteArray("RCPT")
        << bytesList({"250 ok\r\n", "250 ok\r\n", "<pause><pause>550 5.1.1 no such user\r\n"})
        << u"bad@example.net"_s;
    QTest::newRow("late 354") << standard << QByteArray("DATA")
                              << bytesList({"<pause><pause><pause>354 go ahead\r\n"}) << QString();
}

// Sends to three recipients, one each in the To, Cc and Bcc rows, with one verb's replies
// replaced. Rows that name a refused recipient expect the dialogue to stop there; the others
// expect one delivered message.
void TestSmtpClient::dialogueKeepsInStep() {
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, verb);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QString, refused);
    SmtpTestDialogue d;
    d.server.greeting = greeting;
    // The greeting rows leave the verb empty, so the server's standard replies stay in place.
    if (!verb.isEmpty()) {
        d.server.replies[verb] = replies;
    }
    d.message.setHeaderText(3, u"copy@example.net"_s);
    d.message.setHeaderText(4, u"bad@example.net"_s);
    d.send();

    // This comes before the two outcomes are told apart, because nothing may be sent ahead of a
    // reply in either of them.
    QVERIFY2(d.server.receivedEarly.isEmpty(), d.server.receivedEarly.constData());
    if (refused.isEmpty()) {
        QCOMPARE(d.message.statusText(), SentText);
        QVERIFY(d.prompts.records.isEmpty());
        QCOMPARE(d.server.messages.size(), 1);
        QCOMPARE(d.commands().first(), QByteArray("EHLO [127.0.0.1]"));
        return;
    }
    QCOMPARE(d.prompts.records.size(), 1);
    QCOMPARE(d.prompts.records.first().title, u"Mail Server Error"_s);
    QCOMPARE(d.prompts.records.first().text,
             MailServerErrorText + u"  The server refused the recipient "_s + refused + u"."_s);
    QCOMPARE(d.message.statusText(), u"550 5.1.1 no such user"_s);
    QVERIFY(!d.message.statusHistory.contains(SentText));
    QVERIFY(!d.server.received.contains("DATA"));
    QCOMPARE(d.commands().last(), QByteArray("QUIT"));
    // The refused address must be in the last command before QUIT. After the first refusal no
    // further recipient is offered, and without DATA the message reaches none of those accepted
    // earlier.
    QCOMPARE(d.commands().at(d.commands().size() - 2), "RCPT TO:<" + refused.toUtf8() + ">");
    QVERIFY(d.server.messages.isEmpty());
}

// Whatever a field, a setting or a pasted text holds, no line break or other control
// character of it goes out: the message is refused before a connection is made, and the box
// names the field.
void TestSmtpClient::controlCharactersNeverReachTheServer_data() {
    // The field text has two uses: it picks the setter in the test's table and it fills the %1 of
    // the expected message. A new row therefore needs a field spelled exactly like one of the keys
    // there.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("said");

    // Sent unchanged, this value would end the header, then the message with its lone period, and
    // the server would read the rest as commands for a second mail. It is tried in header rows and
    // in a setting alike.
    const QString smuggled =
        u"Lunch\r\n\r\nsee you\r\n.\r\nMAIL FROM:<forged@example.org>\r\n"
        "RCPT TO:<third-party@example.org>\r\nDATA\r\n"_s;
    const QString lineBreak = u"The %1 holds a line break"_s;
    // The %1 stays in the result and is filled in later with the field. The comma after the code
    // marks its end, so all four digits are checked: control("007F") gives "U+007F,".
    const auto control = [](const char* code) {
        return u"The %1 holds the control character U+"_s + QLatin1String(code) + u',';
    };
    QTest::newRow("Subject") << u"Subject: row"_s << smuggled << lineBreak;
    QTest::newRow("To") << u"To: row"_s << smuggled << lineBreak;
    QTest::newRow("Cc") << u"Cc: row"_s << smuggled << lineBreak;
    // This value breaks the line with a bare LF and the next row with a bare CR. Either one alone
    // counts as a line break, not just the pair.
    QTest::newRow("Bcc") << u"Bcc: row"_s << u"x@example.net\nRCPT TO:<y@z>"_s << lineBreak;
    QTest::newRow("e-mail address")
        << u"e-mail address in the Options"_s << u"me@example.org>\rRCPT TO:<y@z"_s << lineBreak;
    QTest::newRow("real name") << u"real name in the Options"_s << smuggled << lineBreak;

    // A QString carries its length, so the characters after the NUL remain part of the value. The
    // client has to find the NUL in the middle and not stop reading there.
    const QChar nul(u'\0');
    QTest::newRow("NUL in To") << u"To: row"_s << u"to@x.example"_s + nul + u"evil@y.example"_s
                               << control("0000");
    QTest::newRow("NUL in a quoted Cc name")
        << u"Cc: row"_s << u"\"A"_s + nul + u"B\" <cc@x.example>"_s << control("0000");
    QTest::newRow("NUL in e-mail address")
        << u"e-mail address in the Options"_s << u"demo@x.example"_s + nul + u"evil"_s
        << control("0000");
    QTest::newRow("DEL in real name")
        << u"real name in the Options"_s << u"Demo\x7f"_s << control("007F");
    QTest::newRow("ESC in Subject") << u"Subject: row"_s << u"\x1b[2Jhi"_s << control("001B");
    QTest::newRow("vertical tab in Bcc")
        << u"Bcc: row"_s << u"a@x.example\vb@x.example"_s << control("000B");
}

// Puts the value into one place, sends, and expects a single message box and no connection at all.
// The two text checks pin the start and the end of the box and leave the explanation between them
// open.
void TestSmtpClient::controlCharactersNeverReachTheServer() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, said);
    SmtpTestDialogue d;
    const QHash<QString, std::function<void()>> put = {
        {u"Subject: row"_s, [&] { d.message.setHeaderText(2, value); }},
        {u"To: row"_s, [&] { d.message.setHeaderText(1, value); }},
        {u"Cc: row"_s, [&] { d.message.setHeaderText(3, value); }},
        {u"Bcc: row"_s, [&] { d.message.setHeaderText(4, value); }},
        {u"e-mail address in the Options"_s, [&] { d.state.EmailAddress = value; }},
        {u"real name in the Options"_s, [&] { d.state.RealName = value; }},
    };
    // An unknown field would give an empty function here, and calling that throws
    // std::bad_function_call.
    put.value(field)();
    d.send();

    // No connection means that the check runs over all rows and settings before the client
    // contacts the server, not while the dialogue is already under way.
    QCOMPARE(d.server.connections, 0);
    QCOMPARE(d.prompts.records.size(), 1);
    QCOMPARE(d.prompts.records.first().title, u"Mail not sent"_s);
    const QString text = d.prompts.records.first().text;
    QVERIFY2(text.startsWith(said.arg(field)), qPrintable(text));
    QVERIFY2(text.endsWith(u"Remove it and send again.  Mail not sent."_s), qPrintable(text));
    QVERIFY(!d.message.statusHistory.contains(SentText));
    QVERIFY(!d.client->isBusy());
}

void TestSmtpClient::nonAsciiGoesAsMime_data() {
    QTest::addColumn<QByteArray>("ehloReply");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("mailFrom");
    QTest::addColumn<QByteArray>("afterTo");  // the header lines after To: and the body

    // The two EHLO replies differ in the keyword 8BITMIME, which decides whether a body with bytes
    // above 127 may go out as it is.
    const QByteArray eightBit = "250-test.example\r\n250 8BITMIME\r\n";
    const QByteArray plain = "250-test.example\r\n250 HELP\r\n";
    const QByteArray mime = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n";
    // The last expected letter stands in a string of its own because a hex escape takes in all hex
    // digits that follow: "\x9fe" would be read as one number. MAIL FROM has to announce the
    // eight-bit body with BODY=8BITMIME.
    QTest::newRow("8BITMIME offered: the body goes as it is")
        << eightBit << u"Greetings"_s << u"Grüße"_s
        << QByteArray("MAIL FROM:<me@example.org> BODY=8BITMIME")
        << mime +
               "Content-Transfer-Encoding: 8bit\r\n\r\n\r\nGr\xc3\xbc\xc3\x9f"
               "e";
    // Each byte above 127 becomes = and two hex digits, so the two bytes of ü give =C3=BC. A typed
    // = becomes =3D, and a blank at the end of a line becomes =20, as it could be lost on the way;
    // the blank inside the line stays.
    QTest::newRow("no 8BITMIME: quoted-printable")
        << plain << u"Greetings"_s << u"Grüße =\r\nend "_s
        << QByteArray("MAIL FROM:<me@example.org>")
        << mime +
               "Content-Transfer-Encoding: quoted-printable\r\n\r\n\r\nGr=C3=BC=C3=9Fe "
               "=3D\r\nend=20";
    // An encoded subject brings the MIME headers with it even though the body is plain ASCII. The
    // body is then labelled 7bit, and MAIL FROM gets no BODY parameter.
    QTest::newRow("only the subject: encoded word, body as typed")
        << plain << u"Grüße"_s << u"Hello"_s << QByteArray("MAIL FROM:<me@example.org>")
        << mime + "Content-Transfer-Encoding: 7bit\r\n\r\n\r\nHello";
    // The length of the line alone forces the encoding here, although the server offers 8BITMIME.
    // The expected text covers just the first encoded line: 75 characters and the = of a soft line
    // break, 76 in all.
    QTest::newRow("an ASCII line over 998 octets: quoted-printable")
        << eightBit << u"Greetings"_s << QString(1200, QLatin1Char('x'))
        << QByteArray("MAIL FROM:<me@example.org>")
        << mime + "Content-Transfer-Encoding: quoted-printable\r\n\r\n\r\n" + QByteArray(75, 'x') +
               "=\r\n";
}

// Looks for the MIME headers directly after the To line and for the body right behind them, then
// checks the subject separately because it stands above the To line.
void TestSmtpClient::nonAsciiGoesAsMime() {
    QFETCH(QByteArray, ehloReply);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QByteArray, mailFrom);
    QFETCH(QByteArray, afterTo);
    SmtpTestDialogue d;
    d.server.replies["EHLO"] = {ehloReply};
    d.message.setHeaderText(2, subject);
    d.message.setBodyText(body);
    d.send();

    QCOMPARE(d.message.statusText(), SentText);
    QCOMPARE(d.commands().at(1), mailFrom);
    const QByteArray data = d.server.messages.value(0);
    QVERIFY2(data.contains("To: you@example.net\r\n" + afterTo), data.constData());
    // The encoded word is the Base64 form of the UTF-8 bytes of the subject: seven bytes become
    // twelve characters, two of them padding.
    const QByteArray subjectLine = subject == u"Grüße"_s
                                       ? QByteArray("Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n")
                                       : QByteArray("Subject: Greetings\r\n");
    QVERIFY(data.contains(subjectLine));
    // Splitting at LF leaves the CR on each line, so 999 here means 998 characters and the CR. The
    // row of 1200 characters would fail this if its body went out as typed.
    for (const QByteArray& line : data.split('\n')) {
        QVERIFY(line.size() <= 999);
    }
}

// A server that sends endless or enormous lines ends the send with an error; one that drips a
// line out slowly is watched from its last whole reply, not from its last byte.
void TestSmtpClient::hostileReplies_data() {
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QString>("boxText");

    QTest::newRow("a reply line of 70,000 characters")
        << "220 " + QByteArray(70000, 'x') + "\r\n"
        << u"The mail server sent a reply line longer than 65536 characters.  Mail not sent."_s;
    // Forty single characters, each followed by a pause, keep bytes arriving although no line is
    // finished. A watchdog restarted by each byte would never ask.
    QByteArray drip = "220-";
    for (int i = 0; i < 40; ++i) {
        drip += "x<pause>";
    }
    QTest::newRow("a line dripped out for longer than the watchdog")
        << drip + "\r\n220 ready\r\n"
        << u"The mail server is not responding.  Do you want towait longer?\r\n\r\nSelecting "
           "Yes will wait another  1 seconds.  SelectingNo will terminate the send mail "
           "process."_s;
}

// Both rows end with one box and an unsent message. As the greeting is never accepted, MAIL FROM
// must not have been sent either.
void TestSmtpClient::hostileReplies() {
    QFETCH(QByteArray, greeting);
    QFETCH(QString, boxText);
    SmtpTestDialogue d;
    d.server.greeting = greeting;
    d.state.ReplyWatchdogSeconds = 1;
    // This answers the watchdog's question in the dripping row; with Yes the client would go on
    // waiting.
    d.prompts.messageAnswers.enqueue(PromptAnswer::No);
    d.send();

    QCOMPARE(d.prompts.records.size(), 1);
    QCOMPARE(d.prompts.records.first().text, boxText);
    QVERIFY(!d.message.statusHistory.contains(SentText));
    QVERIFY(d.server.messages.isEmpty());
    QVERIFY(!d.client->isBusy());
    QVERIFY(!d.server.received.contains("MAIL FROM"));
}

// A server that sends one line without end is cut off the moment the line is too long, not
// once the user has read the box: until then the client would go on reading and discarding.
void TestSmtpClient::endlessReplyLineIsCutOffAtOnce() {
    QTcpServer endless;
    QVERIFY(endless.listen(QHostAddress::LocalHost));
    // The server owns the sockets it hands out, and this pointer turns null if the socket is
    // deleted. That is why the loop below tests it before each use.
    QPointer<QTcpSocket> peer;
    // One chunk is 262,144 characters, four times the limit of 65,536, so the first one is already
    // enough to make the line too long.
    const QByteArray chunk(qsizetype{256} * 1024, 'x');
    connect(&endless, &QTcpServer::newConnection, this, [&] {
        peer = endless.nextPendingConnection();
        peer->write("220 ");
        peer->write(chunk);
        // Writes the next chunk when the last one has left completely. This keeps the line endless
        // without filling memory, and stops as soon as the client has closed the connection.
        connect(peer, &QTcpSocket::bytesWritten, peer, [&] {
            if (peer->state() == QAbstractSocket::ConnectedState && peer->bytesToWrite() == 0) {
                peer->write(chunk);
            }
        });
    });
    SmtpTestDialogue d;
    // Directs the client to the endless server in place of the scripted one. Only the port
    // changes, since both listen on the local machine.
    d.state.SmtpPort = endless.serverPort();
    bool closedWhileOpen = false;
    // Runs while the box is open and handles events, so that the server's socket can notice a
    // disconnection. It gives up after three seconds. If the client closed only after the box was
    // answered, the peer would still be connected here and the flag would stay false.
    d.prompts.whileMessageBoxOpen = [&] {
        QDeadlineTimer limit(3000);
        while (!limit.hasExpired() && peer && peer->state() == QAbstractSocket::ConnectedState) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        closedWhileOpen = peer && peer->state() != QAbstractSocket::ConnectedState;
    };
    d.send();

    QCOMPARE(d.prompts.messageTexts(),
             QStringList{u"The mail server sent a reply line longer than 65536 characters.  Mail "
                         "not sent."_s});
    // The flag is set only from within the open box, so a client that shows no box fails here as
    // well.
    QVERIFY(closedWhileOpen);
    QVERIFY(!d.client->isBusy());
}

void TestSmtpClient::headerBlockOnTheWire_data() {
    QTest::addColumn<QString>("realName");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QByteArray>("fromAndAfterTo");

    // The To line's own end is followed by two empty lines in this case. With a Cc line there is
    // one, as the next row shows, so the message text starts with an empty line only when Cc is
    // empty.
    QTest::newRow("without Cc: two line ends after To")
        << "Me Myself"
        << ""
        << QByteArray(
               "From: Me Myself <me@example.org>\r\n"
               "Subject: Greetings\r\n"
               "To: you@example.net\r\n\r\n\r\n");
    // The two addresses are typed with a blank between them and go out with a comma and a blank,
    // the separator that mail headers use.
    QTest::newRow("with Cc: one line end after it")
        << "Me Myself"
        << "c@example.net d@example.net"
        << QByteArray(
               "From: Me Myself <me@example.org>\r\n"
               "Subject: Greetings\r\n"
               "To: you@example.net\r\n"
               "Cc: c@example.net, d@example.net\r\n\r\n");
    // A real name is one display name, whatever it holds: never a second address.
    QTest::newRow("name with an address and a quote: quoted")
        << "Demo <evil@x.example>, \"x"
        << ""
        << QByteArray(
               "From: \"Demo <evil@x.example>, \\\"x\" <me@example.org>\r\n"
               "Subject: Greetings\r\n"
               "To: you@example.net\r\n\r\n\r\n");
    QTest::newRow("initial and backslash: quoted")
        << "J. Doe \\ Co"
        << ""
        << QByteArray(
               "From: \"J. Doe \\\\ Co\" <me@example.org>\r\n"
               "Subject: Greetings\r\n"
               "To: you@example.net\r\n\r\n\r\n");
    // One blank follows the colon and one separates the name from the bracket. With nothing
    // between them, both remain.
    QTest::newRow("empty real name: two blanks") << ""
                                                 << ""
                                                 << QByteArray(
                                                        "From:  <me@example.org>\r\n"
                                                        "Subject: Greetings\r\n"
                                                        "To: you@example.net\r\n\r\n\r\n");
}

// Compares the entire message, so the order of the header lines counts too. The last line end
// comes from the end-of-data mark: the server's copy leaves out the lone period but keeps the line
// end before it.
void TestSmtpClient::headerBlockOnTheWire() {
    QFETCH(QString, realName);
    QFETCH(QString, cc);
    QFETCH(QByteArray, fromAndAfterTo);
    SmtpTestDialogue d;
    d.state.RealName = realName;
    d.message.setHeaderText(3, cc);
    d.send();
    QCOMPARE(d.server.messages.size(), 1);
    QCOMPARE(d.server.messages.first(), QByteArray("X-Mailer: <Nimbrel v.2.5b>\r\n"
                                                   "Date: Tue, 05 Mar 1996 14:07:09 +0000\r\n"
                                                   "Reply-To: <me@example.org>\r\n") +
                                            fromAndAfterTo + "Hello\r\nWorld\r\n");
}

void TestSmtpClient::recipientRows_data() {
    // The three rows hold what a user types, rcptLines what the server is told, and headerLines
    // what the reader of the mail sees. The two results may differ in names, brackets and repeated
    // addresses.
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<QList<QByteArray>>("rcptLines");
    QTest::addColumn<QString>("addressError");  // the box text; empty: sent
    QTest::addColumn<QByteArray>("headerLines");

    QTest::newRow("A B") << "a@x.org b@x.org"
                         << ""
                         << "" << bytesList({"RCPT TO:<a@x.org>", "RCPT TO:<b@x.org>"}) << QString()
                         << QByteArray("To: a@x.org, b@x.org\r\n\r\n\r\n");
    // A typed comma stays as it is, without a blank after it, whereas a separator made of blanks
    // alone is turned into a comma and a blank in the row before.
    QTest::newRow("A,B") << "a@x.org,b@x.org"
                         << ""
                         << "" << bytesList({"RCPT TO:<a@x.org>", "RCPT TO:<b@x.org>"}) << QString()
                         << QByteArray("To: a@x.org,b@x.org\r\n\r\n\r\n");
    QTest::newRow("A, B") << "a@x.org, b@x.org"
                          << ""
                          << "" << bytesList({"RCPT TO:<a@x.org>", "RCPT TO:<b@x.org>"})
                          << QString() << QByteArray("To: a@x.org, b@x.org\r\n\r\n\r\n");
    QTest::newRow("display name, as the nym wizard writes it")
        << "Pseudonymous Remailer <alias@nym.example.net>"
        << ""
        << "" << bytesList({"RCPT TO:<alias@nym.example.net>"}) << QString()
        << QByteArray("To: Pseudonymous Remailer <alias@nym.example.net>\r\n\r\n\r\n");
    QTest::newRow("quoted names with a comma, a comment, each address once")
        << "\"Doe, Jane\" <jane@x.org>, (boss) \"Bob B.\" <bob@x.org>"
        << "JANE@x.org"
        << "bob@x.org" << bytesList({"RCPT TO:<jane@x.org>", "RCPT TO:<bob@x.org>"}) << QString()
        << QByteArray(
               "To: \"Doe, Jane\" <jane@x.org>, \"Bob B.\" <bob@x.org>\r\n"
               "Cc: JANE@x.org\r\n\r\n");
    QTest::newRow("leading blank") << " a@x.org"
                                   << "c@x.org"
                                   << "" << bytesList({"RCPT TO:<a@x.org>", "RCPT TO:<c@x.org>"})
                                   << QString() << QByteArray("To: a@x.org\r\nCc: c@x.org\r\n\r\n");
    // Brackets typed by the user must not be doubled in the RCPT command, yet they stay in the
    // header line. The recipients go out in the order To, Cc, Bcc.
    QTest::newRow("Cc and Bcc, typed brackets")
        << "a@x.org"
        << "<c@x.org>"
        << "b@x.org" << bytesList({"RCPT TO:<a@x.org>", "RCPT TO:<c@x.org>", "RCPT TO:<b@x.org>"})
        << QString() << QByteArray("To: a@x.org\r\nCc: <c@x.org>\r\n\r\n");
    QTest::newRow("unclosed bracket in Cc: nothing sent")
        << "a@x.org"
        << "Carl <c@x.org"
        << "" << QList<QByteArray>()
        << u"The Cc: row is not a list of e-mail addresses: an angle bracket is not closed.  "
           "Mail not sent."_s
        << QByteArray();
    QTest::newRow("no recipient at all: nothing sent")
        << "  "
        << ""
        << "" << QList<QByteArray>()
        << u"There is no one to send the message to: the To:, Cc: and Bcc: rows hold no e-mail "
           "address.  Mail not sent."_s
        << QByteArray();
}

// The RCPT lines are compared before the outcomes part, which means that the rows with an address
// error also prove that no recipient was named to a server.
void TestSmtpClient::recipientRows() {
    QFETCH(QString, to);
    QFETCH(QString, cc);
    QFETCH(QString, bcc);
    QFETCH(QList<QByteArray>, rcptLines);
    QFETCH(QString, addressError);
    QFETCH(QByteArray, headerLines);
    SmtpTestDialogue d;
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
    if (!addressError.isEmpty()) {
        QCOMPARE(d.prompts.records.size(), 1);
        QCOMPARE(d.prompts.records.first().text, addressError);
        QCOMPARE(d.prompts.records.first().title, QStringLiteral("Address error"));
        QCOMPARE(d.prompts.records.first().icon, PromptIcon::Stop);
        QCOMPARE(d.server.connections, 0);
        QVERIFY(d.message.statusText() != SentText);
        return;
    }
    QCOMPARE(d.server.messages.size(), 1);
    const QByteArray data = d.server.messages.first();
    // The line end in front ties the match to the start of a line, so "Reply-To:" cannot pass for
    // "To:". The "Hello" behind it shows that no other header line follows these.
    QVERIFY2(data.contains("\r\n" + headerLines + "Hello"), data.constData());
    // The Bcc addresses may appear in the RCPT commands but not in the message, where the other
    // recipients would read them.
    if (!bcc.isEmpty()) {
        QVERIFY(!data.contains("\r\nBcc:"));
    }
    QCOMPARE(d.message.statusText(), SentText);
}

void TestSmtpClient::mailToARemailerNamesNoProgram_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<bool>("mailerLine");
    // The rows cover how an address is compared with the list: without regard to letter case, in
    // the Cc row as well as To, and as a whole. An address that merely begins with a listed one is
    // no match.
    QTest::newRow("to a listed remailer") << u"remailer@alpha.example.net"_s << QString() << false;
    QTest::newRow("letter case aside") << u"Remailer@Alpha.Example.NET"_s << QString() << false;
    QTest::newRow("a remailer among the copies")
        << u"you@example.net"_s << u"mix@bravo.example.org"_s << false;
    QTest::newRow("to a person") << u"you@example.net"_s << QString() << true;
    QTest::newRow("a remailer's address inside another")
        << u"remailer@alpha.example.net.other"_s << QString() << true;
}

// Every remailer, and whoever watches the mail to it, would learn which program the sender
// uses; other mail keeps its X-Mailer line.
void TestSmtpClient::mailToARemailerNamesNoProgram() {
    QFETCH(QString, to);
    QFETCH(QString, cc);
    QFETCH(bool, mailerLine);
    SmtpTestDialogue d;
    // The address is the first word of each list line; the name, time and percentage after it take
    // no part in the comparison.
    d.state.List1 = {u"remailer@alpha.example.net  alpha  0:12:41 99.98%"_s,
                     u"mix@bravo.example.org  bravo  1:05:10 99.12%"_s};
    d.message.setHeaderText(1, to);
    d.message.setHeaderText(3, cc);
    d.send();
    QCOMPARE(d.server.messages.size(), 1);
    const QByteArray& data = d.server.messages.first();
    QCOMPARE(data.contains("X-Mailer:"), mailerLine);
    // Checking the start of the message shows that the line is left out entirely: Date: comes
    // first, with no empty line in its place, which would end the header too early.
    QVERIFY2(data.startsWith(mailerLine ? "X-Mailer: <Nimbrel v.2.5b>\r\nDate: " : "Date: "),
             data.constData());
}

void TestSmtpClient::ehloNamesTheLocalAddress_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QList<QByteArray>>("ehloReplies");
    QTest::addColumn<QList<QByteArray>>("greetingCommands");

    QTest::newRow("EHLO over IPv4")
        << u"127.0.0.1"_s << QList<QByteArray>() << bytesList({"EHLO [127.0.0.1]"});
    // A 502 reply to EHLO does not end the dialogue: the client tries the older HELO with the same
    // address and goes on to MAIL FROM.
    QTest::newRow("a server without EHLO gets HELO")
        << u"127.0.0.1"_s << bytesList({"502 5.5.1 command not implemented\r\n"})
        << bytesList({"EHLO [127.0.0.1]", "HELO [127.0.0.1]"});
    QTest::newRow("a name without a period reveals nothing either")
        << u"localhost"_s << QList<QByteArray>() << bytesList({"EHLO [127.0.0.1]"});
}

// The command after the expected greetings must be MAIL FROM, so a further greeting fails the
// test. An empty list of EHLO replies leaves the server with its standard answer.
void TestSmtpClient::ehloNamesTheLocalAddress() {
    QFETCH(QString, server);
    QFETCH(QList<QByteArray>, ehloReplies);
    QFETCH(QList<QByteArray>, greetingCommands);
    SmtpTestDialogue d;
    d.state.ServerName = server;
    d.server.replies["EHLO"] = ehloReplies;
    d.send();
    QCOMPARE(d.commands().mid(0, greetingCommands.size()), greetingCommands);
    QCOMPARE(d.commands().at(greetingCommands.size()), QByteArray("MAIL FROM:<me@example.org>"));
    QCOMPARE(d.message.statusText(), SentText);
}

// The limit is 4096 characters. A length of 4096 still goes in one piece, while 8192 makes three,
// because the cutting ends with a rest even when that rest is empty.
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
    d.state.ServerDelay = delay;
    d.state.SmtpLogOn = 1;
    // The log has to be opened after the setting is switched on and before the send, as openLog()
    // is a separate step that send() is not relied on to do.
    d.client->openLog();
    // Lines of 64 characters with their CRLF, so that the body goes as it is.
    QString body;
    // Columns 62 and 63 of each line take the CR and the LF. The length 4096 is 64 such lines, so
    // the cut falls behind a line end. There are no periods, no long lines and no non-ASCII
    // letters, so the server should get the body unchanged.
    for (int i = 0; i < length; ++i) {
        const int column = i % 64;
        body += column == 62   ? QLatin1Char('\r')
                : column == 63 ? QLatin1Char('\n')
                               : QLatin1Char(static_cast<char>('a' + i % 26));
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
        // One text comes before the first piece and one after each, so two pieces show no star,
        // one star and two stars. A body in one piece shows no progress text at all.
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
    // A record is the 9 characters of "NM says: ", the text and a line end of 2. For 4097
    // characters the first piece takes 9 + 4096 + 2 = 4107 bytes and the second 12; the empty
    // third piece of 8192 leaves a record of 11.
    at += 9 + HeaderBlock.size() + 2;
    qsizetype bodyAt = 0;
    for (int size : pieceSizes) {
        QCOMPARE(log.mid(at, 9 + size + 2), "NM says: " + body.toUtf8().mid(bodyAt, size) + "\r\n");
        at += 9 + size + 2;
        bodyAt += size;
    }
    QVERIFY(log.mid(at).startsWith("NM says: \r\n.\r\n\r\n"));

    // The header block and QUIT pause; so does every piece of a cut body. The replies to DATA
    // and to the end of the data are awaited instead.
    const int pauses = 2 + (inPieces ? static_cast<int>(pieceSizes.size()) : 0);
    // For 8192 characters that makes five pauses of 50 ms, so at least 245 ms must have passed.
    // The 5 ms taken off allow for timers that fire slightly early.
    QVERIFY2(elapsed >= qint64(pauses * delay * 1000) - 5, QByteArray::number(elapsed));
}

void TestSmtpClient::leadingDotsArriveIntact_data() {
    QTest::addColumn<QString>("body");

    // A line with a lone period ends the data in SMTP, so the sender puts another period before
    // each line that begins with one and the receiver takes it off again. These bodies place such
    // periods first, in the middle and last.
    QTest::newRow("period alone on the first line") << u"."_s + CRLF + u"after"_s;
    QTest::newRow("period alone inside") << u"a"_s + CRLF + u"."_s + CRLF + u"b"_s;
    QTest::newRow("period with text, two periods")
        << u".foo"_s + CRLF + u"..bar"_s + CRLF + u"end"_s;
    // The body ends without a line end, so the end-of-data mark follows its period directly. An
    // undoubled period would end the message one line early.
    QTest::newRow("period alone on the last line, no line end") << u"a"_s + CRLF + u"."_s;
    QTest::newRow("bare line feeds go out as CRLF") << QStringLiteral("a\n.b\nc");
}

void TestSmtpClient::leadingDotsArriveIntact() {
    QFETCH(QString, body);
    SmtpTestDialogue d;
    d.message.setBodyText(body);
    d.send();

    QCOMPARE(d.message.statusText(), SentText);
    QCOMPARE(d.server.messages.size(), 1);
    QString expected = body;
    // The order of the two replacements matters: line ends are first all made LF and then CRLF.
    // Replacing LF alone would turn an existing CRLF into CR CR LF.
    expected.replace(CRLF, QStringLiteral("\n")).replace(QLatin1Char('\n'), CRLF);
    // Takes off the added periods as a receiving server does, so the comparison is with the text
    // the recipient would read.
    QCOMPARE(ScriptedSmtpServer::withoutTransparency(d.server.messages.first()),
             HeaderBlock + expected.toUtf8() + "\r\n");
    // Nothing of the body was taken for a command, and the message keeps the user's text.
    QCOMPARE(d.commands().last(), QByteArray("QUIT"));
    QVERIFY(!d.server.received.contains("500"));
    QCOMPARE(d.message.bodyText(), body);
}

void TestSmtpClient::rejectedReplyEndsWithQuit_data() {
    // GREETING and END are not commands but names for the two replies that answer no verb of their
    // own; the test stores them in separate places. The last column may stay empty for them
    // because they are checked in another way.
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QList<QByteArray>>("commandsBeforeQuit");

    QTest::newRow("greeting") << QByteArray("GREETING") << bytesList({"554 go away\r\n"})
                              << QList<QByteArray>();
    // A 500 makes the client try HELO, which is refused as well. A 421 in the next row says that
    // the server is not available at the moment, so HELO is not tried.
    QTest::newRow("EHLO and HELO") << QByteArray("EHLO") << bytesList({"500 what\r\n"})
                                   << bytesList({"EHLO [127.0.0.1]", "HELO [127.0.0.1]"});
    QTest::newRow("EHLO, temporarily")
        << QByteArray("EHLO") << bytesList({"421 busy\r\n"}) << bytesList({"EHLO [127.0.0.1]"});
    QTest::newRow("MAIL FROM") << QByteArray("MAIL") << bytesList({"553 bad sender\r\n"})
                               << bytesList({"EHLO [127.0.0.1]", "MAIL FROM:<me@example.org>"});
    QTest::newRow("DATA: no message data follows")
        << QByteArray("DATA") << bytesList({"<pause><pause>554 no valid recipients\r\n"})
        << bytesList({"EHLO [127.0.0.1]", "MAIL FROM:<me@example.org>", "RCPT TO:<you@example.net>",
                      "RCPT TO:<c@example.net>", "RCPT TO:<b@example.net>", "DATA"});
    // A reply of the 250 kind is a success elsewhere, but DATA must be answered with 354. The
    // message text is held back although nothing was refused in so many words.
    QTest::newRow("DATA answered 250")
        << QByteArray("DATA") << bytesList({"250 huh\r\n"})
        << bytesList({"EHLO [127.0.0.1]", "MAIL FROM:<me@example.org>", "RCPT TO:<you@example.net>",
                      "RCPT TO:<c@example.net>", "RCPT TO:<b@example.net>", "DATA"});
    QTest::newRow("end of data") << QByteArray("END") << bytesList({"552 too big\r\n"})
                                 << QList<QByteArray>();
}

// Whatever step is rejected, the client is expected to say QUIT, show one box and leave the
// server's reply on the status line.
void TestSmtpClient::rejectedReplyEndsWithQuit() {
    QFETCH(QByteArray, verb);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QList<QByteArray>, commandsBeforeQuit);
    SmtpTestDialogue d;
    const QByteArray reply = replies.first();
    if (verb == "END") {
        d.server.dataEndReply = reply;
    } else if (verb == "GREETING") {
        d.server.greeting = reply;
    } else {
        d.server.replies[verb] = replies;
        // HELO gets the same reply, since a refused EHLO would otherwise be followed by a HELO
        // that succeeds and the dialogue would go on. The other rows never reach HELO, so the
        // entry does no harm there.
        d.server.replies["HELO"] = replies;
    }
    d.message.setHeaderText(3, QStringLiteral("c@example.net"));
    d.message.setHeaderText(4, QStringLiteral("b@example.net"));
    d.send();

    QCOMPARE(d.prompts.records.size(), 1);
    QCOMPARE(d.prompts.records.first().text, MailServerErrorText);
    QCOMPARE(d.prompts.records.first().title, QStringLiteral("Mail Server Error"));
    QCOMPARE(d.prompts.records.first().icon, PromptIcon::Stop);
    // The rejection stays on the status line.
    QCOMPARE(d.message.statusText(),
             QString::fromUtf8(QByteArray(reply).replace("<pause>", "").trimmed()));
    QCOMPARE(d.commands().last(), QByteArray("QUIT"));
    if (verb == "GREETING") {
        QCOMPARE(d.commands(), bytesList({"QUIT"}));
    } else if (!commandsBeforeQuit.isEmpty()) {
        // Everything before QUIT is compared, which for the DATA rows shows that no line of the
        // message followed the rejected command.
        QCOMPARE(d.commands().mid(0, d.commands().size() - 1), commandsBeforeQuit);
    } else {
        // For the reply to the end of the data, the server has already taken in the whole message;
        // the rejection can come only afterwards.
        QCOMPARE(d.server.messages.size(), 1);
    }
    QVERIFY(d.server.connectionEnded);
}

// The server accepts the connection and stays silent, so the one-second watchdog asks. Yes starts
// another wait, which ends in a second box, and No stops the dialogue.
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
    QVERIFY(d.commands().isEmpty());  // nothing is said before the server has greeted
    QVERIFY(d.server.connectionEnded);
    QVERIFY(!d.client->Timer1().isActive());
    QVERIFY(!d.message.statusHistory.contains(SentText));
    // The stopped dialogue's progress does not linger on the status line.
    QCOMPARE(d.message.statusText(), QStringLiteral("Mail not sent."));
}

// The server says nothing while the body goes out, so only the hand-overs keep the watchdog
// from asking: the pieces and their pauses take twice its time, and nobody is asked.
void TestSmtpClient::piecesKeepTheWatchdogQuiet() {
    SmtpTestDialogue d;
    d.state.ReplyWatchdogSeconds = 1;
    d.state.ServerDelay = 0.25;
    // The line is repeated 384 times. At 63 characters each, that is 24,192 characters: five
    // pieces of 4096 and one of 3,712. Together with the pauses after the header block and QUIT,
    // eight pauses of 0.25 seconds give the two seconds checked below.
    const QString body =
        u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abc\r\n"_s.repeated(6 * 4096 /
                                                                                        64);
    d.message.setBodyText(body);
    QElapsedTimer clock;
    clock.start();
    d.send();

    QVERIFY2(clock.elapsed() >= 2000, QByteArray::number(clock.elapsed()));
    QVERIFY(d.prompts.records.isEmpty());
    QCOMPARE(d.message.statusText(), SentText);
    QCOMPARE(d.server.messages.value(0), HeaderBlock + body.toUtf8() + "\r\n");
}

void TestSmtpClient::connectionTakenAway_data() {
    // Each row uses one of the two triggers. An empty verb or a count of -1 leaves the other one
    // out of play.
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
    d.server.cutOnVerb = cutOnVerb;
    d.server.cutAfterDataBytes = cutAfterDataBytes;
    d.server.cutHow = abort ? ScriptedSmtpServer::Cut::Abort : ScriptedSmtpServer::Cut::Close;
    QString body;
    // The lines add up to some 75,000 characters, so a cut after 10,000 bytes falls well inside
    // the body, with many pieces still to go.
    for (int line = 0; line < 1500; ++line) {
        body += QStringLiteral("line %1 of a body that is long enough to be cut").arg(line) + CRLF;
    }
    d.message.setBodyText(body);
    d.send();

    QVERIFY(!d.message.statusHistory.contains(SentText));
    QVERIFY(!d.client->isBusy());
    QCOMPARE(d.prompts.records.size(), 1);
    // Only the end of the text is checked, as the reason in front of it depends on how and when
    // the connection was lost.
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
    // The ending .invalid is reserved and never resolves, so this row does not depend on the
    // network. A name of blanks alone is treated like an empty one, as the last of the three rows
    // shows.
    QTest::newRow("unresolvable host") << "no-such-host.invalid" << false << unresolved;
    QTest::newRow("no server name")
        << "" << false << unresolved + u"  The server name is empty: set it in File > Options."_s;
    QTest::newRow("blank server name")
        << "  " << false << unresolved + u"  The server name is empty: set it in File > Options."_s;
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
        // Listening on port 0 makes the system choose a free port. The number is taken while the
        // server exists, and the server is gone at the end of this block, so nothing listens there
        // when the client tries it.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        d.state.SmtpPort = closed.serverPort();
    }
    d.send();
    QCOMPARE(d.message.statusText(), statusText);
    // A connection that never came about is reported on the status line alone, unlike one that is
    // lost during the dialogue, which brings up a box.
    QVERIFY(d.prompts.records.isEmpty());
    QCOMPARE(d.server.connections, 0);
    QVERIFY(!d.client->isBusy());
}

void TestSmtpClient::logHoldsExactRecords() {
    SmtpTestDialogue d;
    {
        // An older log that other users may read is put in place first. The block closes the file
        // before the client opens the same path.
        QFile old(d.logPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older log\r\n");
        QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ReadOther));
    }
    d.state.SmtpLogOn = 1;
    d.client->openLog();
    // The older records must be gone as soon as the log is opened, before anything is sent. The
    // permissions are compared exactly, so the read right for others must have been taken away
    // too.
    QCOMPARE(QFileInfo(d.logPath()).size(), 0);
    QCOMPARE(QFile::permissions(d.logPath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser);
    d.send();
    d.client->shutDown();

    // Each record ends with a line end of its own. Commands are logged with the one they were sent
    // with, which leaves an empty line after them, while the server's lines are logged without
    // theirs. Unlike the status line, the log does hold EHLO and the 354 reply.
    QCOMPARE(readAll(d.logPath()), QByteArray("SMTP start: Tue, 05 Mar 1996 14:07:09\r\n\r\n"
                                              "SMTP says: 220 test.example ready\r\n"
                                              "NM says: EHLO [127.0.0.1]\r\n\r\n"
                                              "SMTP says: 250-test.example\r\n"
                                              "SMTP says: 250 HELP\r\n"
                                              "NM says: MAIL FROM:<me@example.org>\r\n\r\n"
                                              "SMTP says: 250 ok\r\n"
                                              "NM says: RCPT TO:<you@example.net>\r\n\r\n"
                                              "SMTP says: 250 ok\r\n"
                                              "NM says: DATA\r\n\r\n"
                                              "SMTP says: 354 go ahead\r\n"
                                              "NM says: " +
                                              HeaderBlock +
                                              "\r\n"
                                              "NM says: Hello\r\nWorld\r\n"
                                              "NM says: \r\n.\r\n\r\n"
                                              "SMTP says: 250 queued\r\n"
                                              "NM says: QUIT\r\n\r\n"));
}

void TestSmtpClient::sendErrorOffersAbortRetryIgnore_data() {
    QTest::addColumn<PromptAnswer>("answer");
    QTest::addColumn<int>("headerBlocks");
    QTest::addColumn<bool>("sent");

    // The header block is the text that fails. Abort gives the message up, Retry brings the block
    // to the server once, and Ignore leaves it out but still sends the body, so the mail counts as
    // sent without its header.
    QTest::newRow("Abort closes") << PromptAnswer::Abort << 0 << false;
    QTest::newRow("Retry hands it over again") << PromptAnswer::Retry << 1 << true;
    QTest::newRow("Ignore goes on without it") << PromptAnswer::Ignore << 0 << true;
}

void TestSmtpClient::sendErrorOffersAbortRetryIgnore() {
    QFETCH(PromptAnswer, answer);
    QFETCH(int, headerBlocks);
    QFETCH(bool, sent);
    // The socket takes the place of the dialogue's usual one and fails once. Retry therefore needs
    // a single answer, and one box is expected in all three rows.
    SmtpTestDialogue d(std::make_unique<FailingSocket>("X-Mailer", 1));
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
    // Zero switches the watchdog's question off, so the silent server keeps the first dialogue
    // open until the timer below ends it.
    d.state.ReplyWatchdogSeconds = 0;
    QSignalSpy busy(d.client.get(), &SmtpClient::busyChanged);
    // The timer fires while send() is still running the first dialogue. The client is its context
    // object, so the function would not be called after the client is gone.
    QTimer::singleShot(200, d.client.get(), [&d] {
        d.client->SendMail();  // ignored: the first dialogue still runs
        d.client->shutDown();
    });
    d.send();

    QCOMPARE(d.server.connections, 1);
    // The two signals are the start and the end of the first dialogue. The ignored call must add
    // neither a signal nor a second connection.
    QCOMPARE(busy.size(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
    QVERIFY(d.server.connectionEnded);
    QVERIFY(d.prompts.records.isEmpty());
    QVERIFY(!d.message.statusHistory.contains(SentText));
}

// The core application created here also supplies the event handling that the sockets and timers
// of both sides depend on.
QTEST_GUILESS_MAIN(TestSmtpClient)
#include "test_smtp_client.moc"
