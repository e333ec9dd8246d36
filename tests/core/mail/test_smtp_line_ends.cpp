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

QTEST_GUILESS_MAIN(TestSmtpLineEnds)
#include "test_smtp_line_ends.moc"
