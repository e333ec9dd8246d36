/*
 * Runs real shell scripts through TerminalProcess and checks what they see of their terminal, how
 * they end and what is left of them. ShellRun gathers the output signal into one buffer, and its
 * waits test that buffer or the running state, using signals only as a reason to look again.
 * Scripts print a word once they have reached the state a test needs, and the test waits for that
 * word before it types, ends or destroys anything.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "platform/EventWait.h"
#include "platform/TerminalProcess.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// A shell script run on its own terminal, with everything it printed kept.
class ShellRun {
  public:
    // Connects before starting, so that early output is not lost. Call it once for each ShellRun:
    // a second call would connect again and record output twice.
    bool start(const QString& script, const TerminalProcess::Options& options = {}) {
        QObject::connect(&process, &TerminalProcess::output,
                         [this](const QByteArray& bytes) { output += bytes; });
        return process.start(u"/bin/sh"_s, {u"-c"_s, script}, options);
    }
    // Searches all output so far, since a terminal may deliver a word in several parts and the
    // text may have come before the wait began.
    bool waitForOutput(const QByteArray& text, int timeoutMs = 10000) {
        EventWait wait([&] { return output.contains(text); });
        wait.wakeOn(&process, &TerminalProcess::output);
        return wait.run(QDeadlineTimer(timeoutMs));
    }
    // The finished signal only has the condition looked at again; the answer is whether the
    // process still runs.
    bool waitForEnd(int timeoutMs = 10000) {
        EventWait wait([&] { return !process.running(); });
        wait.wakeOn(&process, &TerminalProcess::finished);
        return wait.run(QDeadlineTimer(timeoutMs));
    }

    TerminalProcess process;
    QByteArray output;
};

// Signal 0 delivers nothing and only asks whether the process exists. A zombie still answers it,
// so the state in /proc is read as well and 'Z' counts as dead. A process that goes between the
// two steps counts as dead too.
bool processAlive(qint64 pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0) {
        return false;
    }
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself hold spaces or a ')', so the search
    // runs from the end. In "123 (sleep) S 1" the last ')' is at 10, and the state is the one
    // character at 12.
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

// Returns -1 when the file cannot be opened and 0 when it holds no number, so callers check for a
// value above 0.
qint64 pidFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    return file.readAll().trimmed().toLongLong();
}

}  // namespace

// A child on a pseudo-terminal of its own, with real shell scripts as children.
class TestTerminalProcess : public QObject {
    Q_OBJECT
  private slots:
    void outputArrivesFromATerminal();
    void typedInputReachesTheChild();
    void echoOffIsSeenAndTypedSecretNotShown();
    void exitStatusIsKept_data();
    void exitStatusIsKept();
    void standardOutputCanGoToAFile();
    void privateDescriptorIsThree();
    void endingHangsUpChildAndWhatItStarted();
    void childIgnoringHangUpIsKilled();
    void destroyingStopsARunningChild();
    void failedStartsAreReported();
};

void TestTerminalProcess::outputArrivesFromATerminal() {
    ShellRun run;
    QVERIFY(
        run.start(u"echo hello; [ -t 0 ] && [ -t 1 ] && [ -t 2 ] && echo all-terminals; "
                  u"echo \"term=$TERM\"; tty"_s));
    // The output is examined only after the end, so the child's last lines must have been handed
    // over by the time it no longer counts as running.
    QVERIFY(run.waitForEnd());
    QCOMPARE(run.process.exitCode(), 0);
    // The terminal ends its lines as terminals do.
    QVERIFY2(run.output.contains("hello\r\n"), run.output.constData());
    QVERIFY2(run.output.contains("all-terminals\r\n"), run.output.constData());
    QVERIFY2(run.output.contains("term=dumb\r\n"), run.output.constData());
    QVERIFY2(run.output.contains("/dev/pts/"), run.output.constData());
}

void TestTerminalProcess::typedInputReachesTheChild() {
    ShellRun run;
    QVERIFY(run.start(u"printf 'Name? '; read -r answer; echo \"got <$answer>\"; exit 4"_s));
    // The prompt has no line end, so this also shows that output is passed on without waiting for
    // a full line.
    QVERIFY2(run.waitForOutput("Name? "), run.output.constData());
    QVERIFY(run.process.running());
    QVERIFY(run.process.echoing());
    // Enter on a terminal sends a carriage return. The terminal turns it into the line feed that
    // read waits for, so the answer holds neither.
    run.process.sendInput("Alice Jones\r");
    QVERIFY(run.waitForEnd());
    // The terminal echoes what was typed, then the child answers.
    QVERIFY2(run.output.contains("Alice Jones\r\n"), run.output.constData());
    QVERIFY2(run.output.contains("got <Alice Jones>"), run.output.constData());
    QCOMPARE(run.process.exitCode(), 4);
    QVERIFY(!run.process.crashed());
}

void TestTerminalProcess::echoOffIsSeenAndTypedSecretNotShown() {
    ShellRun run;
    QVERIFY(run.start(
        u"stty -echo; printf 'Pass phrase: '; read -r p; stty echo; echo; echo \"length ${#p}\""_s));
    // The script prints the prompt after it has turned echo off, so once the prompt is here the
    // state asked for below is settled.
    QVERIFY(run.waitForOutput("Pass phrase: "));
    QVERIFY(!run.process.echoing());
    run.process.sendInput("sesame7\r");
    QVERIFY(run.waitForEnd());
    // "sesame7" has seven characters, so the child got the whole phrase without the line end,
    // though none of it was shown.
    QVERIFY2(run.output.contains("length 7"), run.output.constData());
    QVERIFY2(!run.output.contains("sesame7"), run.output.constData());
}

void TestTerminalProcess::exitStatusIsKept_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("crashed");
    QTest::newRow("success") << u"true"_s << 0 << false;
    QTest::newRow("failure") << u"exit 3"_s << 3 << false;
    // $$ is the shell's own process, so the child itself dies by the signal. There is no exit
    // status then: the code is -1 and crashed tells the difference.
    QTest::newRow("killed by a signal") << u"kill -TERM $$"_s << -1 << true;
}

void TestTerminalProcess::exitStatusIsKept() {
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(bool, crashed);
    ShellRun run;
    QSignalSpy finished(&run.process, &TerminalProcess::finished);
    QVERIFY(run.start(script));
    QVERIFY(run.waitForEnd());
    // The end must be announced once and not again for the same run.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(run.process.exitCode(), exitCode);
    QCOMPARE(run.process.crashed(), crashed);
}

void TestTerminalProcess::standardOutputCanGoToAFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TerminalProcess::Options options;
    options.outputFile = dir.filePath(u"listing.txt"_s);
    ShellRun run;
    // Only standard output is redirected. The second echo goes to standard error, which stays on
    // the terminal, so each text must turn up in one place and not in the other.
    QVERIFY(run.start(u"echo listed; echo 'said on the terminal' >&2"_s, options));
    QVERIFY(run.waitForEnd());
    QFile listing(options.outputFile);
    QVERIFY(listing.open(QIODevice::ReadOnly));
    QCOMPARE(listing.readAll(), QByteArray("listed\n"));
    // Neither the group nor others may read the file, as it can hold private output.
    QCOMPARE(listing.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    QVERIFY2(run.output.contains("said on the terminal"), run.output.constData());
    QVERIFY(!run.output.contains("listed"));
}

void TestTerminalProcess::privateDescriptorIsThree() {
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    TerminalProcess::Options options;
    // The write end of the pipe; the child finds it as descriptor 3, whatever its number is here.
    options.privateDescriptor = ends[1];
    ShellRun run;
    QVERIFY(run.start(u"echo 'for your eyes' >&3"_s, options));
    ::close(ends[1]);
    // The test's own write end is closed by now. If it were kept open, reading from a pipe that
    // got nothing would block instead of returning 0.
    QVERIFY(run.waitForEnd());
    char text[64] = {};
    // Thirteen characters and a line feed make 14. Reading one byte less than the zeroed buffer
    // holds keeps the text terminated.
    QCOMPARE(::read(ends[0], text, sizeof text - 1), qsizetype(14));
    ::close(ends[0]);
    QCOMPARE(QByteArray(text), QByteArray("for your eyes\n"));
    QVERIFY(!run.output.contains("eyes"));
}

void TestTerminalProcess::endingHangsUpChildAndWhatItStarted() {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(u"sleeper.pid"_s);
    ShellRun run;
    // The sleeper's number is written before "started" is printed, so the file is complete once
    // that word arrives. The final wait keeps the shell alive until it is ended.
    QVERIFY(run.start(u"sleep 600 & echo $! > '"_s + pidFile + u"'; echo started; wait"_s));
    QVERIFY(run.waitForOutput("started"));
    const qint64 sleeper = pidFromFile(pidFile);
    QVERIFY(sleeper > 0 && processAlive(sleeper));
    QElapsedTimer timer;
    timer.start();
    run.process.end();
    QVERIFY(run.waitForEnd());
    QVERIFY(run.process.crashed());
    // The sleeper is the shell's child and not the test's, so it may go a little later than the
    // shell. It is polled for that reason, and a zombie that is not yet reaped counts as gone.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(sleeper), 5000);
    QVERIFY2(timer.elapsed() < 1500, "a hang-up should end a plain child at once");
}

void TestTerminalProcess::childIgnoringHangUpIsKilled() {
    ShellRun run;
    // An empty trap makes the shell ignore both signals, and the loop starts a new sleep if one
    // dies. Only SIGKILL, which cannot be ignored, ends it, so end() has to go further than a
    // hang-up.
    QVERIFY(run.start(u"trap '' HUP TERM; echo deaf; while :; do sleep 1; done"_s));
    QVERIFY(run.waitForOutput("deaf"));
    run.process.end();
    QVERIFY(run.waitForEnd(10000));
    QVERIFY(run.process.crashed());
}

void TestTerminalProcess::destroyingStopsARunningChild() {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(u"shell.pid"_s);
    {
        // Leaving this block destroys the ShellRun while its child has most of its 600 seconds to
        // go. The directory lives outside, so the number can still be read afterwards.
        ShellRun run;
        QVERIFY(run.start(u"echo $$ > '"_s + pidFile + u"'; echo ready; sleep 600"_s));
        QVERIFY(run.waitForOutput("ready"));
    }
    const qint64 shell = pidFromFile(pidFile);
    QVERIFY(shell > 0);
    // Reaped, not left as a zombie.
    QVERIFY(::kill(static_cast<pid_t>(shell), 0) != 0);
}

void TestTerminalProcess::failedStartsAreReported() {
    QTemporaryDir dir;
    const QString notExecutable = dir.filePath(u"plain.txt"_s);
    QFile file(notExecutable);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content is a valid script, so the missing execute permission is what makes the start
    // fail.
    file.write("#!/bin/sh\necho never\n");
    file.close();
    TerminalProcess process;
    QVERIFY(!process.start(dir.filePath(u"missing"_s), {}, {}));
    QVERIFY(!process.start(u"no-such-program-on-the-path"_s, {}, {}));
    QVERIFY(!process.start(notExecutable, {}, {}));
    TerminalProcess::Options unwritable;
    unwritable.outputFile = dir.filePath(u"no/such/folder/out.txt"_s);
    // The program itself is fine; the folder for its output does not exist, and that alone must
    // stop the start.
    QVERIFY(!process.start(u"/bin/true"_s, {}, unwritable));
    QVERIFY(!process.running());
}

QTEST_GUILESS_MAIN(TestTerminalProcess)
#include "test_terminal_process.moc"
