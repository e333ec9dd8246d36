/*
 * Exercises the text functions behind sending mail on fixed input, without a server. Those for
 * addresses, encoding and folding are plain calls whose result is compared, or decoded again to
 * show nothing was lost. SmtpReplyReader keeps state: pieces are fed in order, feed tells whether
 * a line or a whole reply is complete, and takeReply hands the reply over so that the next one can
 * start.
 */
#include "core/mail/AddressList.h"
#include "core/mail/MimeText.h"
#include "core/mail/SmtpAddressLiteral.h"
#include "core/mail/SmtpBody.h"
#include "core/mail/SmtpReplies.h"

#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// How address rows are read, how text that is not ASCII or too long is written into a
// message, and how server replies are put together from the pieces a socket hands over.
class TestMailFormats : public QObject {
    Q_OBJECT
  private slots:
    void addressLists_data();
    void addressLists();
    void encodedWordsKeepCharactersWhole();
    void quotedPrintable_data();
    void quotedPrintable();
    void longAddressLinesAreFolded();
    void repliesFromPieces();
    void overlongRepliesAreRefused();
    void ehloOffers();
    void addressLiterals_data();
    void addressLiterals();
};

// addresses and names run in parallel, with an empty name for a bare address. A row with an error
// expects both lists empty: one bad entry refuses the whole row.
void TestMailFormats::addressLists_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("error");

    QTest::newRow("bare, blanks") << u"a@x b@y  c@z"_s << QStringList{u"a@x"_s, u"b@y"_s, u"c@z"_s}
                                  << QStringList{{}, {}, {}} << QString();
    QTest::newRow("bare, commas and empty pieces")
        << u" a@x,,b@y, "_s << QStringList{u"a@x"_s, u"b@y"_s} << QStringList{{}, {}} << QString();
    QTest::newRow("display name") << u"Pseudonymous Remailer <alias@nym.example.net>"_s
                                  << QStringList{u"alias@nym.example.net"_s}
                                  << QStringList{u"Pseudonymous Remailer"_s} << QString();
    // The comma inside the quotes does not split the entry, the backslashes are dropped from the
    // name, and the comment in parentheses does not become one.
    QTest::newRow("quoted name with comma, escaped quote, comment")
        << u"\"Doe, \\\"JD\\\" Jane\" <j@x>, b@y (work)"_s << QStringList{u"j@x"_s, u"b@y"_s}
        << QStringList{u"Doe, \"JD\" Jane"_s, {}} << QString();
    QTest::newRow("only blanks") << u"   "_s << QStringList() << QStringList() << QString();
    QTest::newRow("unclosed quote") << u"\"Jane <j@x>"_s << QStringList() << QStringList()
                                    << u"a quotation mark is not closed"_s;
    QTest::newRow("unclosed bracket")
        << u"Jane <j@x"_s << QStringList() << QStringList() << u"an angle bracket is not closed"_s;
    QTest::newRow("stray closing bracket") << u"j@x>"_s << QStringList() << QStringList()
                                           << u"a closing angle bracket has no opening one"_s;
    QTest::newRow("empty brackets") << u"Jane <>"_s << QStringList() << QStringList()
                                    << u"there is no address between the angle brackets"_s;
    QTest::newRow("blank inside brackets")
        << u"<j @x>"_s << QStringList() << QStringList()
        << u"the address <j @x> holds a character that no address may hold"_s;
    // Blanks alone may separate bare addresses, but not addresses in angle brackets.
    QTest::newRow("two angle addresses without comma")
        << u"<a@x> <b@y>"_s << QStringList() << QStringList()
        << u"two addresses in angle brackets need a comma between them"_s;
    QTest::newRow("quoted name alone") << u"\"Jane\""_s << QStringList() << QStringList()
                                       << u"the name \"Jane\" needs an address in angle brackets "
                                          "after it"_s;
    QTest::newRow("unclosed comment")
        << u"a@x (oops"_s << QStringList() << QStringList() << u"a parenthesis is not closed"_s;
    // A tab is a blank; any other control character, wherever it stands, refuses the row.
    QTest::newRow("tab between bare addresses")
        << u"a@x\tb@y"_s << QStringList{u"a@x"_s, u"b@y"_s} << QStringList{{}, {}} << QString();
    const QString refused =
        u"it holds the control character %1, which no address or name may "
        u"hold"_s;
    QTest::newRow("NUL inside an address")
        << u"to@x.example"_s + QChar(u'\0') + u"evil@y.example"_s << QStringList() << QStringList()
        << refused.arg(u"U+0000"_s);
    QTest::newRow("CR between addresses")
        << u"a@x\rb@y"_s << QStringList() << QStringList() << refused.arg(u"U+000D"_s);
    QTest::newRow("LF in a quoted name")
        << u"\"A\nB\" <a@x>"_s << QStringList() << QStringList() << refused.arg(u"U+000A"_s);
    QTest::newRow("DEL in brackets")
        << u"<a@x\x7f>"_s << QStringList() << QStringList() << refused.arg(u"U+007F"_s);
}

void TestMailFormats::addressLists() {
    QFETCH(QString, row);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, names);
    QFETCH(QString, error);
    const AddressList list = ParseAddressList(row);
    QCOMPARE(list.error, error);
    QStringList gotAddresses;
    QStringList gotNames;
    for (const Mailbox& mailbox : list.mailboxes) {
        gotAddresses.append(mailbox.address);
        gotNames.append(mailbox.displayName);
    }
    QCOMPARE(gotAddresses, addresses);
    QCOMPARE(gotNames, names);
}

void TestMailFormats::encodedWordsKeepCharactersWhole() {
    QCOMPARE(EncodedWords(u"Grüße"_s), u"=?UTF-8?B?R3LDvMOfZQ==?="_s);
    // 40 four-octet characters: each word holds whole characters and stays within 75.
    const QString emoji = u"\U0001F600"_s.repeated(40);
    // Base64 turns three octets into four characters and the frame takes 12 of the 75, so a word
    // has room for 60 characters of base64, which is 45 octets or 11 whole emoji.
    const QString words = EncodedWords(emoji);
    QString decoded;
    for (const QString& word : words.split(u"\r\n "_s)) {
        QVERIFY(word.size() <= 75);
        QVERIFY(word.startsWith(u"=?UTF-8?B?"_s) && word.endsWith(u"?="_s));
        // The opening =?UTF-8?B? is 10 characters and the closing ?= is 2, hence 10 and 12.
        const QByteArray octets = QByteArray::fromBase64(word.mid(10, word.size() - 12).toLatin1());
        // Each emoji is four octets in UTF-8, so a remainder would mean one was cut between two
        // words.
        QVERIFY(octets.size() % 4 == 0);
        decoded += QString::fromUtf8(octets);
    }
    QCOMPARE(decoded, emoji);
}

void TestMailFormats::quotedPrintable_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("8-bit octets and =")
        << QByteArray("caf\xc3\xa9 = 1") << QByteArray("caf=C3=A9 =3D 1");
    QTest::newRow("blank before a line end and at the end")
        << QByteArray("a \r\nb\t") << QByteArray("a=20\r\nb=09");
    // 160 is split as 75, 75 and 10: with the equals sign of the soft break a full line has 76
    // characters.
    QTest::newRow("long line gets soft breaks")
        << QByteArray(160, 'y')
        << QByteArray(75, 'y') + "=\r\n" + QByteArray(75, 'y') + "=\r\n" + QByteArray(10, 'y');
    // 74 letters and the three characters of =FF would make 77, so the break comes before the
    // escape and leaves a shorter line.
    QTest::newRow("an escape is never split")
        << QByteArray(74, 'a') + "\xff" << QByteArray(74, 'a') + "=\r\n=FF";
}

void TestMailFormats::quotedPrintable() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(QuotedPrintable(text), encoded);
    // Repeats each row with a long tail, which without soft breaks would be one line of at least
    // 5000 characters.
    QVERIFY(!ScanLines(QuotedPrintable(text + QByteArray(5000, 'z'))).overlongLine);
}

void TestMailFormats::longAddressLinesAreFolded() {
    QStringList items;
    for (int i = 0; i < 150; ++i) {
        items.append(u"recipient%1@example.net"_s.arg(i, 3, 10, QLatin1Char('0')));
    }
    const QString line = u"To: "_s + items.join(u", "_s);
    const QString folded = FoldedAtCommas(line);
    const QStringList lines = folded.split(u"\r\n"_s);
    // Each address is 24 characters, 26 with its comma and blank, so at most three fit into 78 and
    // 150 of them need at least 50 lines. The check shows that folding took place at all.
    QVERIFY(lines.size() > 30);
    for (const QString& physical : lines) {
        QVERIFY2(physical.size() <= 78, qPrintable(physical));
    }
    // Starts at 1 because the first line continues nothing. The break goes between a comma and the
    // blank already there, so taking out the CR LF alone restores the line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QVERIFY(lines.at(i).startsWith(QLatin1Char(' ')));
        QVERIFY(lines.at(i - 1).endsWith(QLatin1Char(',')));
    }
    // Unfolding gives the line back.
    QCOMPARE(QString(folded).replace(u"\r\n"_s, QString()), line);
    const QString shortLine = u"To: a@x, b@y"_s;
    QCOMPARE(FoldedAtCommas(shortLine), shortLine);
}

void TestMailFormats::repliesFromPieces() {
    SmtpReplyReader reader;
    // The second argument says whether the piece ends its line. Until it does, the text is kept
    // and Partial returned.
    QCOMPARE(reader.feed(u"220-fir"_s, false), SmtpReplyReader::Step::Partial);
    // The CR at the end of the piece is removed, and the dash after the code means more lines
    // follow; a blank there, as in 220 ready, completes the reply.
    QCOMPARE(reader.feed(u"st\r"_s, true), SmtpReplyReader::Step::Line);
    QCOMPARE(reader.line(), u"220-first"_s);
    QCOMPARE(reader.feed(u"220 ready"_s, true), SmtpReplyReader::Step::Reply);
    const SmtpReply reply = reader.takeReply();
    QCOMPARE(reply.lines, QStringList({u"220-first"_s, u"220 ready"_s}));
    QCOMPARE(reply.code(), u"220"_s);
    // A line that is not a reply line at all ends a reply, to be judged and refused.
    QCOMPARE(reader.feed(u"hello"_s, true), SmtpReplyReader::Step::Reply);
    // code() gives the first three characters, digits or not. Seeing hel and not 220 also shows
    // that takeReply emptied the reader.
    QCOMPARE(reader.takeReply().code(), u"hel"_s);
}

void TestMailFormats::overlongRepliesAreRefused() {
    SmtpReplyReader longLine;
    const QString piece(4096, QLatin1Char('x'));
    SmtpReplyReader::Step step = SmtpReplyReader::Step::Partial;
    // The bound of 100 pieces, 409600 characters, keeps the test from running forever if no limit
    // stops the reader.
    for (int i = 0; i < 100 && step == SmtpReplyReader::Step::Partial; ++i) {
        step = longLine.feed(piece, false);
    }
    QCOMPARE(step, SmtpReplyReader::Step::TooLong);
    // Once refused, a reader stays refused; a well-formed line does not revive it.
    QCOMPARE(longLine.feed(u"250 ok"_s, true), SmtpReplyReader::Step::TooLong);

    SmtpReplyReader endless;
    step = SmtpReplyReader::Step::Line;
    int lines = 0;
    while (step == SmtpReplyReader::Step::Line) {
        step = endless.feed(u"250-more"_s, true);
        ++lines;
    }
    QCOMPARE(step, SmtpReplyReader::Step::TooLong);
    // lines counts the refused feed as well, so the line numbered ReplyLineLimit is the one that
    // fails.
    QCOMPARE(lines, int(SmtpReplyReader::ReplyLineLimit));
}

void TestMailFormats::ehloOffers() {
    // Keywords are matched without regard to case, and the mechanisms come back in capitals in the
    // order offered: LOGIN plain gives LOGIN, PLAIN.
    const ServerCapabilities caps =
        ParseEhloReply({{u"250-mx.example greets [192.0.2.7]"_s, u"250-8bitmime"_s,
                         u"250-AUTH LOGIN plain"_s, u"250-STARTTLS"_s, u"250 SIZE 1000"_s}});
    QVERIFY(caps.eightBitMime);
    QVERIFY(caps.startTls);
    QCOMPARE(caps.authMechanisms, QStringList({u"LOGIN"_s, u"PLAIN"_s}));
    // The server's own name on the first line offers nothing.
    QVERIFY(!ParseEhloReply({{u"250 STARTTLS"_s}}).startTls);
}

void TestMailFormats::addressLiterals_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("literal");

    QTest::newRow("IPv4") << u"192.0.2.7"_s << u"[192.0.2.7]"_s;
    QTest::newRow("IPv4 through IPv6") << u"::ffff:192.0.2.7"_s << u"[192.0.2.7]"_s;
    QTest::newRow("IPv6") << u"2001:db8::7"_s << u"[IPv6:2001:db8::7]"_s;
    // The scope after the percent sign names an interface of this machine and means nothing to the
    // server, so it is left out.
    QTest::newRow("IPv6 with a scope") << u"fe80::1%eth0"_s << u"[IPv6:fe80::1]"_s;
}

void TestMailFormats::addressLiterals() {
    QFETCH(QString, address);
    QFETCH(QString, literal);
    QCOMPARE(AddressLiteral(QHostAddress(address)), literal);
}

QTEST_GUILESS_MAIN(TestMailFormats)
#include "test_mail_formats.moc"
