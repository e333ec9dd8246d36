/*
 * Checks the SMTP rules that work on plain values, with no socket involved. Apart from the date
 * test, a slot ending in _data fills a table and the slot of the same name runs once per row,
 * fetching the columns by name, so column names and types must agree in both. Enum values travel
 * through the tables as int and are cast back just before the call. The date test changes the
 * process-wide default locale and sets it to C at its end.
 */
#include "core/mail/HeaderFields.h"
#include "core/mail/SmtpBody.h"
#include "core/mail/SmtpHeaderBlock.h"
#include "core/mail/SmtpReplies.h"
#include "core/state/PlainMessage.h"

#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// The rules of the SMTP client that need no connection: which row is which, how bare address
// rows are formatted, which replies pass, the Date: form and the body on the wire.
class TestSmtpPieces : public QObject {
    Q_OBJECT
  private slots:
    void findHeaderField_data();
    void findHeaderField();
    void formatAddressList_data();
    void formatAddressList();
    void replyAccepted_data();
    void replyAccepted();
    void dateIsEnglishInUtc();
    void wireBody_data();
    void wireBody();
};

void TestSmtpPieces::findHeaderField_data() {
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("row");  // 0: none

    // The test reads one caption for each row from 1 to HeaderRowCount, so a list must have at
    // least that many entries; the two "none" entries fill up the rows that have no part in the
    // cases.
    const QStringList standard{u"To:"_s, u"Subject:"_s, u"CC:"_s, u"BCC:"_s, u"none"_s, u"none"_s};
    QTest::newRow("To") << standard << int(HeaderKind::To) << 1;
    QTest::newRow("Subject") << standard << int(HeaderKind::Subject) << 2;
    QTest::newRow("CC: is the Cc row") << standard << int(HeaderKind::Cc) << 3;
    // "BCC:" ends in "CC:", and the Cc row stands before it, so a search that matched loosely
    // would give row 3 here instead of 4.
    QTest::newRow("BCC: is only the Bcc row") << standard << int(HeaderKind::Bcc) << 4;
    QTest::newRow("no From row") << standard << int(HeaderKind::From) << 0;
    // Row 1 contains "to" and comes before the real "TO:" in row 2, so the first match wins.
    // "Re-SUBJ" has its "sub" in the middle, and "cc" must not pass for a Bcc caption.
    const QStringList replyToFirst{u"Reply-To:"_s, u"TO:"_s, u"from:"_s,
                                   u"Re-SUBJ"_s,   u"cc"_s,  u""_s};
    QTest::newRow("a Reply-To: caption coming first is taken for To")
        << replyToFirst << int(HeaderKind::To) << 1;
    QTest::newRow("From at the start, any case") << replyToFirst << int(HeaderKind::From) << 3;
    QTest::newRow("sub anywhere") << replyToFirst << int(HeaderKind::Subject) << 4;
    QTest::newRow("no bc at the start") << replyToFirst << int(HeaderKind::Bcc) << 0;
}

// The text of a row carries its number, so the returned text tells which row was picked.
void TestSmtpPieces::findHeaderField() {
    QFETCH(QStringList, captions);
    QFETCH(int, kind);
    QFETCH(int, row);
    PlainMessage message;
    for (int r = 1; r <= MessageModel::HeaderRowCount; ++r) {
        message.setHeaderCaption(r, captions.at(r - 1));
        message.setHeaderText(r, u"text of row "_s + QString::number(r));
        message.setHeaderVisible(r, r % 2 == 0);  // hidden rows count too
    }
    // A kind without a row gives an empty text; QString equality does not tell null from empty.
    QCOMPARE(FindHeaderField(message, static_cast<HeaderKind>(kind)),
             row == 0 ? QString() : u"text of row "_s + QString::number(row));
}

void TestSmtpPieces::formatAddressList_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("formatted");

    QTest::newRow("A B") << u"a@x b@y"_s << u"a@x, b@y"_s;
    QTest::newRow("A, B unchanged") << u"a@x, b@y"_s << u"a@x, b@y"_s;
    // A list that already has a comma comes back as it is, without even a blank put after the
    // comma.
    QTest::newRow("A,B unchanged") << u"a@x,b@y"_s << u"a@x,b@y"_s;
    // The outer blanks are trimmed first; then each of the two inner blanks turns into a comma and
    // a blank, which gives "a@x, , b@y".
    QTest::newRow("outer blanks go, two blanks give two commas")
        << u"  a@x  b@y "_s << u"a@x, , b@y"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestSmtpPieces::formatAddressList() {
    QFETCH(QString, list);
    QFETCH(QString, formatted);
    QCOMPARE(FormatAddressList(list), formatted);
}

// The same code can pass in one state and fail in another: 220 is right for the greeting but not
// for HELO, and 251 is right for RCPT but not for MAIL FROM.
void TestSmtpPieces::replyAccepted_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("HELO 250") << int(SmtpState::Helo) << u"250 hi"_s << true;
    QTest::newRow("HELO 220 is not its reply") << int(SmtpState::Helo) << u"220 ready"_s << false;
    QTest::newRow("greeting 220") << int(SmtpState::Greeting) << u"220 ready"_s << true;
    QTest::newRow("greeting 554") << int(SmtpState::Greeting) << u"554 no"_s << false;
    QTest::newRow("HELO 554") << int(SmtpState::Helo) << u"554 no"_s << false;
    QTest::newRow("MAIL FROM 220") << int(SmtpState::MailFrom) << u"220 x"_s << false;
    QTest::newRow("MAIL FROM 251") << int(SmtpState::MailFrom) << u"251 x"_s << false;
    QTest::newRow("RCPT 251") << int(SmtpState::RcptTo) << u"251 forwarded"_s << true;
    QTest::newRow("RCPT 220") << int(SmtpState::RcptTo) << u"220 x"_s << false;
    QTest::newRow("DATA 354") << int(SmtpState::Data) << u"354 go"_s << true;
    QTest::newRow("DATA 250") << int(SmtpState::Data) << u"250 late"_s << false;
    QTest::newRow("end 250") << int(SmtpState::MessageEnd) << u"250 queued"_s << true;
    QTest::newRow("end 354") << int(SmtpState::MessageEnd) << u"354 go"_s << false;
    QTest::newRow("short line") << int(SmtpState::Helo) << u"25"_s << false;
    QTest::newRow("before any dialogue") << int(SmtpState::None) << u"anything"_s << true;
}

void TestSmtpPieces::replyAccepted() {
    QFETCH(int, state);
    QFETCH(QString, line);
    QFETCH(bool, accepted);
    // The leading :: is needed because the slot of the same name would hide the free function.
    // left(3) of a shorter line is the whole line, so "25" reaches the function as two characters.
    QCOMPARE(::replyAccepted(static_cast<SmtpState>(state), QStringView(line).left(3)), accepted);
}

void TestSmtpPieces::dateIsEnglishInUtc() {
    // With a German default locale, day or month names taken from the default would come out in
    // German and fail the comparison.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(SmtpDateText(QDateTime(QDate(1996, 3, 5), QTime(14, 7, 9), Qt::UTC)),
             u"Tue, 05 Mar 1996 14:07:09 +0000"_s);
    // Half past one in the morning an hour east of Greenwich is still the old year in UTC.
    QCOMPARE(SmtpDateText(QDateTime(QDate(2031, 1, 1), QTime(0, 30, 5), Qt::OffsetFromUTC, 3600)),
             u"Tue, 31 Dec 2030 23:30:05 +0000"_s);
    QLocale::setDefault(QLocale::c());
}

void TestSmtpPieces::wireBody_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("plain") << u"a\r\nb"_s << QByteArray("a\r\nb");
    // A period is doubled where it begins a line: "." becomes "..", "..z" becomes "...z", and
    // "x.y" stays. The last line counts although no CRLF follows it.
    QTest::newRow("dots at line starts, first and last line too")
        << u".\r\nx.y\r\n..z\r\n."_s << QByteArray("..\r\nx.y\r\n...z\r\n..");
    // The line ends must be put right before periods are doubled: ".c" begins a line because of
    // the bare LF before it.
    QTest::newRow("bare CR and LF become CRLF") << u"a\rb\n.c"_s << QByteArray("a\r\nb\r\n..c");
    QTest::newRow("UTF-8") << u"caf\u00e9"_s << QByteArray("caf\xc3\xa9");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestSmtpPieces::wireBody() {
    QFETCH(QString, body);
    QFETCH(QByteArray, wire);
    QCOMPARE(WireBody(body), wire);
}

QTEST_GUILESS_MAIN(TestSmtpPieces)
#include "test_smtp_pieces.moc"
