/*
 * Feeds bytes to a TerminalText and compares the lines it has finished, and the line still being
 * written, with what a screen would show. The table covers the effect of one write. The other
 * tests cover what is kept between writes, the handing over of lines and the limit on line length.
 */
#include <QtTest>

#include "core/text/TerminalText.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

// What a plain terminal shows for the bytes a program writes.
class TestTerminalText : public QObject {
    Q_OBJECT
  private slots:
    void showsLinesAsATerminalWould_data();
    void showsLinesAsATerminalWould();
    void characterSplitBetweenWritesIsJoined();
    void finishedLinesAreTakenOnce();
    void endlessLineIsBroken();
};

void TestTerminalText::showsLinesAsATerminalWould_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("finished");
    QTest::addColumn<QString>("current");
    auto row = [](const char* name, const QByteArray& bytes, const QStringList& finished,
                  const QString& current) { QTest::newRow(name) << bytes << finished << current; };
    row("terminal line ends", "one\r\ntwo\r\n", {u"one"_s, u"two"_s}, u""_s);
    row("question without line end", "Overwrite (y/N)? ", {}, u"Overwrite (y/N)? "_s);
    // A carriage return moves to column 0 without clearing, so the second text covers the first.
    row("progress overwrites itself", "Working 10%\rWorking 99%\r\n", {u"Working 99%"_s}, u""_s);
    row("carriage return keeps the rest", "abcdef\rXY\r\n", {u"XYcdef"_s}, u""_s);
    row("backspace", "pasz\bs\r\n", {u"pass"_s}, u""_s);
    // The a stands in column 0, seven blanks follow and b lands in column 8.
    row("tab to column eight", "a\tb", {}, u"a       b"_s);
    row("colour sequences dropped", "\x1b[1;31mbad\x1b[0m signature\r\n", {u"bad signature"_s},
        u""_s);
    row("erase to end of line", "long text\r\x1b[Kshort", {}, u"short"_s);
    // Erasing turns the seven characters of secret? into blanks and keeps the line's length, so ok
    // is followed by five blanks.
    row("erase whole line", "secret?\x1b[2K\rok", {}, u"ok     "_s);
    row("title sequence dropped", "\x1b]0;evil title\x07text", {}, u"text"_s);
    row("title ended by ST", "\x1b]2;x\x1b\\text", {}, u"text"_s);
    row("charset selection dropped", "\x1b(Btext", {}, u"text"_s);
    // The literal is split before b because b is a hex digit and would otherwise be taken into the
    // escape for 7f.
    row("other controls dropped",
        "a\x07\x01\x7f"
        "b",
        {}, u"ab"_s);
    row("UTF-8 user ID", "J\xc3\xb6rg <j@x>\n", {u"J\u00f6rg <j@x>"_s}, u""_s);
    row("empty lines kept", "\r\n\r\nx", {u""_s, u""_s}, u"x"_s);
}

void TestTerminalText::showsLinesAsATerminalWould() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, finished);
    QFETCH(QString, current);
    TerminalText text;
    text.append(bytes);
    QCOMPARE(text.takeFinishedLines(), finished);
    QCOMPARE(text.currentLine(), current);
}

void TestTerminalText::characterSplitBetweenWritesIsJoined() {
    TerminalText text;
    text.append("caf\xc3");
    // The first byte completes the é begun in the write before. The last two start a colour
    // sequence that the next write ends, so both kinds of unfinished input must be kept.
    text.append("\xa9 \x1b[");
    text.append("31mred\r\n");
    QCOMPARE(text.takeFinishedLines(), QStringList{u"caf\u00e9 red"_s});
}

void TestTerminalText::finishedLinesAreTakenOnce() {
    TerminalText text;
    text.append("first\r\nsec");
    QCOMPARE(text.takeFinishedLines(), QStringList{u"first"_s});
    // Taking the lines removes them but leaves the unfinished sec, which the next write completes
    // to second.
    QVERIFY(text.takeFinishedLines().isEmpty());
    text.append("ond\r\n");
    QCOMPARE(text.takeFinishedLines(), QStringList{u"second"_s});
}

void TestTerminalText::endlessLineIsBroken() {
    TerminalText text;
    text.append(QByteArray(10000, 'x'));
    const QStringList lines = text.takeFinishedLines();
    // A line is broken at 4096 characters: 10000 gives two full lines and 1808 characters in the
    // current one.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first().size(), 4096);
    QCOMPARE(text.currentLine().size(), 10000 - 2 * 4096);
}

QTEST_GUILESS_MAIN(TestTerminalText)
#include "test_terminal_text.moc"
