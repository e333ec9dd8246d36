/*
 * Checks the command line functions and the runner that starts child processes. The splitting and
 * quoting tests are table driven and tied together: what the quoting functions produce must split
 * back into the original text. The other tests run small system programs and look at the exit
 * status, the captured output or the error thrown. Each of them creates its own runner, so they do
 * not depend on order.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "platform/ChildProcess.h"
#include "platform/FailureReport.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

class TestChildProcess : public QObject {
    Q_OBJECT
  private slots:
    void splitsByQuotingRules_data();
    void splitsByQuotingRules();
    void quotedTextIsOneArgument_data();
    void quotedTextIsOneArgument();
    void redirectsOutputIntoFile();
    void reportsExitCode();
    void childReadsEmptyInput();
    void wholeTranscriptGoesToStandardError();
    void failedStartThrows_data();
    void failedStartThrows();
    void runsNoShell();
    void eventsKeepFlowingWhileWaiting();
};

// The literals carry C++ escaping on top: two backslashes in the source are one in the tested
// line.
void TestChildProcess::splitsByQuotingRules_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("expected");
    auto row = [](const char* name, const QString& line, const QStringList& expected) {
        QTest::newRow(name) << line << expected;
    };
    row("blanks and tabs", u"  prog  -eatw\tfile.out  "_s, {u"prog"_s, u"-eatw"_s, u"file.out"_s});
    row("quotes group", u"prog \"Bob Smith <b@x>\""_s, {u"prog"_s, u"Bob Smith <b@x>"_s});
    // A quote switches grouping on or off without ending the word, so the pieces on both sides of
    // it join.
    row("quote inside a word", u"a\"b c\"d"_s, {u"ab cd"_s});
    // An empty pair standing alone is still an argument and must not vanish.
    row("lone pair is empty", u"prog \"\" x"_s, {u"prog"_s, u""_s, u"x"_s});
    // A closing quote followed by an opening one adds nothing, so a doubled quote does not stand
    // for a literal one.
    row("pair joins pieces", u"\"a\"\"b\""_s, {u"ab"_s});
    // Both pairs are empty and touch an address. The blank lies outside them, so it parts the two
    // addresses.
    row("encrypt to self", u"pgp \"\"<r@x> <o@y>\"\""_s, {u"pgp"_s, u"<r@x>"_s, u"<o@y>"_s});
    row("unclosed quote runs to end", u"a \"b c"_s, {u"a"_s, u"b c"_s});
    row("escaped quote", u"a\\\"b"_s, {u"a\"b"_s});
    // The line is "a\\" b: two backslashes become one and the quote keeps its meaning, closing the
    // group before b.
    row("even backslashes before quote", u"\"a\\\\\" b"_s, {u"a\\"_s, u"b"_s});
    // With three backslashes, two become one and the third makes the quote literal, so the group
    // runs on to the last quote.
    row("odd backslashes before quote", u"\"a\\\\\\\" b\""_s, {u"a\\\" b"_s});
    // Backslashes that do not precede a quote stay as they are, so a path needs no doubling.
    row("backslashes elsewhere literal", u"C:\\PGP\\nmpgp.pif -kv"_s,
        {u"C:\\PGP\\nmpgp.pif"_s, u"-kv"_s});
    row("trailing backslash", u"a\\"_s, {u"a\\"_s});
    row("empty line", u""_s, {});
    row("only blanks", u"   "_s, {});
}

void TestChildProcess::splitsByQuotingRules() {
    QFETCH(QString, line);
    QFETCH(QStringList, expected);
    QCOMPARE(splitCommandLine(line), expected);
}

// The two forms differ in the plain row only: quotedArgument adds quotes even there, while
// argumentWord leaves such text bare.
void TestChildProcess::quotedTextIsOneArgument_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QString>("word");  // as argumentWord gives it
    QTest::newRow("plain") << u"bob@example.org"_s << u"\"bob@example.org\""_s
                           << u"bob@example.org"_s;
    QTest::newRow("blank") << u"Bob Smith <b@x>"_s << u"\"Bob Smith <b@x>\""_s
                           << u"\"Bob Smith <b@x>\""_s;
    QTest::newRow("empty") << QString() << u"\"\""_s << u"\"\""_s;
    // The text contains quotes and something that looks like an option. Both must stay inside the
    // one argument.
    const QString injected = u"Mallory <m@example.org>\" -o /home/u/important.conf \"m"_s;
    QTest::newRow("quote inside")
        << injected << u"\"Mallory <m@example.org>\\\" -o /home/u/important.conf \\\"m\""_s
        << u"\"Mallory <m@example.org>\\\" -o /home/u/important.conf \\\"m\""_s;
    // The text a\"b has one backslash before its quote. The backslash is doubled and the quote
    // gets its own, which makes three.
    QTest::newRow("backslash before quote")
        << u"a\\\"b"_s << u"\"a\\\\\\\"b\""_s << u"\"a\\\\\\\"b\""_s;
    // Two trailing backslashes become four; otherwise the last one would escape the closing quote.
    QTest::newRow("trailing backslashes")
        << u"dir\\\\"_s << u"\"dir\\\\\\\\\""_s << u"\"dir\\\\\\\\\""_s;
    QTest::newRow("tab and line break") << u"a\tb\nc"_s << u"\"a\tb\nc\""_s << u"\"a\tb\nc\""_s;
}

void TestChildProcess::quotedTextIsOneArgument() {
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QFETCH(QString, word);
    QCOMPARE(quotedArgument(text), quoted);
    QCOMPARE(argumentWord(text), word);
    // The words on either side show that the argument neither swallows its neighbours nor splits
    // into several.
    for (const QString& form : {quoted, word}) {
        QCOMPARE(splitCommandLine(u"pgp -eatw "_s + form + u" next"_s),
                 (QStringList{u"pgp"_s, u"-eatw"_s, text, u"next"_s}));
    }
}

void TestChildProcess::redirectsOutputIntoFile() {
    QTemporaryDir dir;
    const QString out = dir.filePath(u"PUBKEYS.OUT"_s);
    QFile old(out);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old content is 28 bytes and the new output 14, so a file that was not emptied first
    // would keep a visible tail.
    old.write("an older and longer listing\n");
    old.close();

    SystemChildProcessRunner runner;
    const ChildExit exit =
        runner.WaitForChild(u"/bin/sh -c \"printf 'pub  1024/ABCD'\""_s, MinimisedWindowStyle, out);
    QVERIFY(exit.succeeded());
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("pub  1024/ABCD"));
    // A listing names the user's correspondents: the file is the owner's alone.
    QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestChildProcess::reportsExitCode() {
    SystemChildProcessRunner runner;
    const ChildExit failed = runner.WaitForChild(u"/bin/sh -c \"exit 3\""_s, NormalWindowStyle);
    QCOMPARE(failed.exitCode, 3);
    QVERIFY(!failed.succeeded());
    // The shell kills itself, $$ being its own process number. A death by signal is told by the
    // crashed flag rather than by an exit code.
    const ChildExit killed = runner.WaitForChild(u"/bin/sh -c \"kill -9 $$\""_s, NormalWindowStyle);
    QVERIFY(killed.crashed);
    QVERIFY(!killed.succeeded());
}

// This program's standard output may carry its own result (nimbrel-send --stdout): what the
// child prints there joins its standard error, and the kept lines.
void TestChildProcess::wholeTranscriptGoesToStandardError() {
    SystemChildProcessRunner runner;
    const ChildExit exit =
        runner.WaitForChild(u"/bin/sh -c \"echo said; echo warned >&2\""_s, NormalWindowStyle);
    QVERIFY(exit.succeeded());
    QCOMPARE(exit.errorLines, (QStringList{u"said"_s, u"warned"_s}));
}

void TestChildProcess::childReadsEmptyInput() {
    // A question on standard input must not hold the run: the child sees end-of-file.
    SystemChildProcessRunner runner;
    // At end of file read fails and the shell exits with 7. A line of input would give 0 instead.
    const ChildExit exit =
        runner.WaitForChild(u"/bin/sh -c \"read answer || exit 7\""_s, NormalWindowStyle);
    QCOMPARE(exit.exitCode, 7);
}

void TestChildProcess::failedStartThrows_data() {
    QTest::addColumn<QString>("program");  // "DIR" stands for a fresh temporary folder
    QTest::addColumn<QString>("description");
    QTest::newRow("missing program") << u"DIR/nmpgp.pif -kv"_s << u"File not found"_s;
    QTest::newRow("not executable") << u"DIR/plain.txt -kv"_s << u"Permission denied"_s;
    // A folder can have execute permission and still is no program, so it fails like a plain file.
    QTest::newRow("folder") << u"DIR -kv"_s << u"Permission denied"_s;
    // A name without a slash is looked for on the PATH.
    QTest::newRow("not on the path") << u"vpgpqw-missing.exe -kv"_s << u"File not found"_s;
    // An empty line splits into no words, so there is no program to look for and the error
    // differs.
    QTest::newRow("empty") << u""_s << u"Invalid procedure call or argument"_s;
}

void TestChildProcess::failedStartThrows() {
    QFETCH(QString, program);
    QFETCH(QString, description);
    QTemporaryDir dir;
    QFile plain(dir.filePath(u"plain.txt"_s));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    SystemChildProcessRunner runner;
    try {
        runner.WaitForChild(program.replace(u"DIR"_s, dir.path()), NormalWindowStyle);
        // Reached only when nothing was thrown. Another exception type is not caught here and
        // fails the test as well.
        QFAIL("the start should have failed");
    } catch (const RuntimeFailure& failure) {
        QCOMPARE(failure.description(), description);
    }
}

void TestChildProcess::runsNoShell() {
    QTemporaryDir dir;
    const QString marker = dir.filePath(u"owned"_s);
    const QString out = dir.filePath(u"echo.txt"_s);
    SystemChildProcessRunner runner;
    // The quote after x opens a group that closes at the end of the line. Echo thus gets one
    // argument, semicolons included, and prints it with its trailing blank; touch is never run.
    runner.WaitForChild(u"/bin/echo x\" ; touch "_s + marker + u" ; \""_s, NormalWindowStyle, out);
    QVERIFY(!QFile::exists(marker));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), u"x ; touch "_s + marker + u" ; \n"_s);
}

void TestChildProcess::eventsKeepFlowingWhileWaiting() {
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    SystemChildProcessRunner runner;
    runner.WaitForChild(u"/bin/sleep 0.6"_s, NormalWindowStyle);
    QVERIFY(clock.elapsed() >= 550);  // it really waited for the child
    // The timer fires only while events are handled. In 0.6 seconds about 30 ticks of 20 ms fit,
    // so 10 leaves room for a busy machine.
    QVERIFY(ticks >= 10);
}

QTEST_GUILESS_MAIN(TestChildProcess)
#include "test_child_process.moc"
