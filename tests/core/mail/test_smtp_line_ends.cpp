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
    void asciiCheckFindsEveryHighByte();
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

// The check reads whole blocks at a time; a byte of 0x80 or more is found at every place
// within and after them.
void TestSmtpLineEnds::asciiCheckFindsEveryHighByte() {
    const QByteArray ascii = QByteArray("plain text\r\n").repeated(20);
    QVERIFY(isAscii(QByteArrayView(ascii)));
    for (qsizetype at = 0; at < ascii.size(); ++at) {
        for (const char high : {'\x80', '\xff'}) {
            QByteArray text = ascii;
            text[at] = high;
            QVERIFY2(!isAscii(QByteArrayView(text)), qPrintable(QString::number(at)));
        }
    }
}

QTEST_GUILESS_MAIN(TestSmtpLineEnds)
#include "test_smtp_line_ends.moc"
