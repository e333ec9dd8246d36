#include "core/mail/MimeText.h"
#include "core/mail/SmtpBody.h"

#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// The wire copy of a body checks its line ends line by line and rebuilds the text at the
// first one that is not a CRLF; these are the places such a line end can hide.
class TestSmtpLineEnds : public QObject {
    Q_OBJECT
  private slots:
    void strayLineEndsBecomeCrlf_data();
    void strayLineEndsBecomeCrlf();
    void scanTellsWhatTheLinesHold_data();
    void scanTellsWhatTheLinesHold();
    void scanFindsEveryHighByte();
    void scanAgreesWithLineByLineReading();
    void messageTextAgreesWithSlowConversion();
};

void TestSmtpLineEnds::strayLineEndsBecomeCrlf_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("wire");

    const QString lines = u"line one\r\nline two\r\n"_s.repeated(200);
    const QByteArray wireLines = QByteArray("line one\r\nline two\r\n").repeated(200);
    QTest::newRow("CR alone at the very end") << u"a\r\nb\r"_s << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR inside a CRLF line") << u"a\rb\r\nc"_s << QByteArray("a\r\nb\r\nc");
    QTest::newRow("LF as the first character") << u"\n.a"_s << QByteArray("\r\n..a");
    QTest::newRow("CR CR LF") << u"a\r\r\nb"_s << QByteArray("a\r\n\r\nb");
    QTest::newRow("only CRLFs and a dot line")
        << u"\r\n\r\n.\r\n"_s << QByteArray("\r\n\r\n..\r\n");
    QTest::newRow("bare LF after many sound lines")
        << lines + u"end\n.x"_s << wireLines + QByteArray("end\r\n..x");
    QTest::newRow("bare CR after many sound lines")
        << lines + u".a\rb"_s << wireLines + QByteArray("..a\r\nb");
    QTest::newRow("many sound lines stay as they are") << lines << wireLines;
}

void TestSmtpLineEnds::strayLineEndsBecomeCrlf() {
    QFETCH(QString, body);
    QFETCH(QByteArray, wire);
    QCOMPARE(WireBody(body), wire);
}

// What decides the transfer encoding and the dot doubling: lines just within and just over the
// limit (with and without their CRLF, at the end without one), dots that do and do not begin a
// line, and CRs that are not part of a CRLF anywhere in a line.
void TestSmtpLineEnds::scanTellsWhatTheLinesHold_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("bareLineEnd");
    QTest::addColumn<int>("leadingDots");
    QTest::addColumn<bool>("overlongLine");

    const QByteArray longest(998, 'x');
    const QByteArray sound = QByteArray("a line\r\n").repeated(300);
    QTest::newRow("empty") << QByteArray() << false << 0 << false;
    QTest::newRow("998 octets and CRLF") << longest + "\r\nb" << false << 0 << false;
    QTest::newRow("999 octets and CRLF") << longest + "x\r\nb" << false << 0 << true;
    QTest::newRow("998 octets, no line end") << sound + longest << false << 0 << false;
    QTest::newRow("999 octets, no line end") << sound + longest + "x" << false << 0 << true;
    QTest::newRow("over the limit after many short lines")
        << sound + longest + "xx\r\n" + sound << false << 0 << true;
    QTest::newRow("dots at line starts only")
        << QByteArray(".a\r\nb.\r\n..\r\n\r\n.") << false << 3 << false;
    QTest::newRow("CR inside a line") << sound + "a\rb\r\n" << true << 0 << false;
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\n") << true << 0 << false;
    QTest::newRow("CR at the very end") << sound + "a\r" << true << 0 << false;
    QTest::newRow("LF alone") << sound + "a\nb\r\n" << true << 0 << false;
    QTest::newRow("LF first") << QByteArray("\n") << true << 0 << false;
}

void TestSmtpLineEnds::scanTellsWhatTheLinesHold() {
    QFETCH(QByteArray, text);
    QFETCH(bool, bareLineEnd);
    QFETCH(int, leadingDots);
    QFETCH(bool, overlongLine);
    const LineScan scan = ScanLines(text);
    QCOMPARE(scan.bareLineEnd, bareLineEnd);
    QCOMPARE(scan.overlongLine, overlongLine);
    if (!bareLineEnd) {
        QCOMPARE(scan.leadingDots, qsizetype(leadingDots));
    }
}

// The scan reads whole blocks at a time; a byte of 0x80 or more is found at every place
// within and after them.
void TestSmtpLineEnds::scanFindsEveryHighByte() {
    const QByteArray ascii = QByteArray("plain text\r\n").repeated(20);
    QVERIFY(!ScanLines(ascii).highBytes);
    for (qsizetype at = 0; at < ascii.size(); ++at) {
        for (const char high : {'\x80', '\xff'}) {
            QByteArray text = ascii;
            text[at] = high;
            QVERIFY2(ScanLines(text).highBytes, qPrintable(QString::number(at)));
        }
    }
}

namespace {

// What the scan must tell, read the slow way: line by line, a byte at a time.
LineScan readLineByLine(const QByteArray& text) {
    LineScan expected;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        const char c = atEnd ? '\0' : text.at(i);
        if (!atEnd) {
            expected.highBytes = expected.highBytes || static_cast<unsigned char>(c) >= 0x80;
            const bool crBefore = i > 0 && text.at(i - 1) == '\r';
            const bool lfAfter = i + 1 < text.size() && text.at(i + 1) == '\n';
            if ((c == '\n' && !crBefore) || (c == '\r' && !lfAfter)) {
                expected.bareLineEnd = true;
            }
            if (c == '.' && i == lineStart) {
                ++expected.leadingDots;
            }
        }
        if (atEnd || c == '\n') {
            const bool crEnds = !atEnd && i > lineStart && text.at(i - 1) == '\r';
            const qsizetype length = i - lineStart - (crEnds ? 1 : 0);
            expected.overlongLine = expected.overlongLine || length > MaxLineOctets;
            lineStart = i + 1;
        }
    }
    return expected;
}

// A text of sound lines, short ones and ones near the limit, with at most one fault (a CR or
// LF alone anywhere, the last byte a CR) and dots and high bytes here and there.
QByteArray randomLines(QRandomGenerator& random) {
    QByteArray text;
    const int lines = 1 + int(random.bounded(4));
    for (int line = 0; line < lines; ++line) {
        const bool longLine = random.bounded(4) == 0;
        const int length = longLine ? 990 + int(random.bounded(20)) : int(random.bounded(40));
        QByteArray content(length, 'x');
        if (length > 0 && random.bounded(3) == 0) {
            content[0] = '.';
        }
        if (length > 0 && random.bounded(8) == 0) {
            content[int(random.bounded(length))] = '\xc3';
        }
        text += content;
        if (line + 1 < lines || random.bounded(2) == 0) {
            text += "\r\n";
        }
    }
    if (!text.isEmpty()) {
        const int at = int(random.bounded(text.size()));
        switch (random.bounded(5)) {
            case 0:
                text.insert(at, '\r');
                break;
            case 1:
                text.insert(at, '\n');
                break;
            case 2:
                text += '\r';
                break;
            default:
                break;
        }
    }
    return text;
}

}  // namespace

// Texts made at random, so that every edge of the blocks the scan reads meets each case on its
// own.
void TestSmtpLineEnds::scanAgreesWithLineByLineReading() {
    QRandomGenerator random(20261225);
    for (int round = 0; round < 6000; ++round) {
        const QByteArray text = randomLines(random);
        const LineScan expected = readLineByLine(text);
        const LineScan scan = ScanLines(text);
        const QByteArray shown = QByteArray::number(round) + ": " + text.toPercentEncoding();
        QVERIFY2(scan.bareLineEnd == expected.bareLineEnd, shown.constData());
        QVERIFY2(scan.leadingDots == expected.leadingDots, shown.constData());
        QVERIFY2(scan.overlongLine == expected.overlongLine, shown.constData());
        QVERIFY2(scan.highBytes == expected.highBytes, shown.constData());
    }
}

// The message text goes out as UTF-8 with CRLF line ends. An ASCII text is narrowed while it is
// scanned; any unit past ASCII, at any place in the blocks and also one that does not fit a
// byte, must give the same bytes and findings as converting and reading it the slow way.
void TestSmtpLineEnds::messageTextAgreesWithSlowConversion() {
    QRandomGenerator random(20261226);
    const char16_t pastAscii[] = {u'\u00e9', u'\u20ac', u'\u8000', u'\ufffd'};
    for (int round = 0; round < 4000; ++round) {
        QString body = QString::fromLatin1(randomLines(random));
        if (!body.isEmpty() && random.bounded(4) == 0) {
            body[qsizetype(random.bounded(body.size()))] = QChar(pastAscii[random.bounded(4)]);
        }
        if (random.bounded(16) == 0) {
            body += u"\U0001F600"_s;
        }
        QString crlfLines = body;
        crlfLines.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').replace(u"\n"_s, u"\r\n"_s);
        const QByteArray expectedText = crlfLines.toUtf8();
        const LineScan expected = readLineByLine(expectedText);
        const CrlfBody crlf = CrlfText(body);
        const QByteArray shown =
            QByteArray::number(round) + ": " + body.toUtf8().toPercentEncoding();
        QVERIFY2(crlf.text == expectedText, shown.constData());
        QVERIFY2(crlf.leadingDots == expected.leadingDots, shown.constData());
        QVERIFY2(crlf.overlongLine == expected.overlongLine, shown.constData());
        QVERIFY2(crlf.highBytes == expected.highBytes, shown.constData());
    }
}

QTEST_GUILESS_MAIN(TestSmtpLineEnds)
#include "test_smtp_line_ends.moc"
