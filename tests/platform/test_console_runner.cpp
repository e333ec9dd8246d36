/*
 * Runs small shell scripts and launcher files through ConsoleChildProcessRunner and checks both
 * what the caller gets back and what the console was told. WaitForChild returns the ChildExit,
 * while RecordingConsole logs the start, output, end and sequence calls made to it on the way.
 * Since WaitForChild returns only with the result, a test that has to act during a run sets
 * onOutput or a timer beforehand. The last test leaves the runner out and drives a TerminalProcess
 * itself.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "platform/ChildProcess.h"
#include "platform/ConsoleChildProcessRunner.h"
#include "platform/EventWait.h"
#include "platform/FailureReport.h"
#include "platform/ProcessConsole.h"
#include "platform/TerminalProcess.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// A console that keeps what it was shown and answers as told when output arrives.
class RecordingConsole : public ProcessConsole {
  public:
    void runStarted(const QString& commandLine, int windowStyle, ConsoleRun& run) override {
        started.append(commandLine);
        style = windowStyle;
        // Borrowed, not owned: the pointer is held from here until runEnded clears it, so neither
        // close() nor showOutput reaches a run that is over.
        m_run = &run;
    }
    void showOutput(const QByteArray& bytes) override {
        output += bytes;
        // The bytes are appended first, so the callback can look at everything shown so far,
        // including this piece.
        if (onOutput && m_run != nullptr) {
            onOutput(*m_run);
        }
    }
    void runEnded(const ChildExit& exit) override {
        ended.append(exit);
        m_run = nullptr;
    }
    void sequenceStarted() override {
        // The number of ended runs fixes the place in the order: "started after 0" means that no
        // run had ended when the sequence began.
        sequence.append(u"started after "_s + QString::number(ended.size()));
    }
    void sequenceEnded() override {
        sequence.append(u"ended after "_s + QString::number(ended.size()));
    }

    QStringList started;
    int style = 0;
    QByteArray output;
    QList<ChildExit> ended;
    QStringList sequence;  // when sequences began and ended, by the runs ended before
    std::function<void(ConsoleRun&)> onOutput;

    // As the window's close button does.
    void close() {
        if (m_run != nullptr) {
            m_run->end();
        }
    }

  private:
    ConsoleRun* m_run = nullptr;
};

QString shell(const QString& script) {
    // Quoting makes the whole script the single argument that -c takes; unquoted, its spaces would
    // split it.
    return u"/bin/sh -c "_s + quotedArgument(script);
}

QString launcher(const char* name) {
    // The path comes back unquoted: a caller building a command line quotes it, while
    // TerminalProcess::start takes the program apart from its arguments.
    return qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/"_s + QLatin1String(name);
}

}  // namespace

// Child processes run on a terminal and shown in a console, as the program runs PGP.
class TestConsoleRunner : public QObject {
    Q_OBJECT
  private slots:
    void runIsShownFromStartToEnd();
    void sequenceOfRunsReachesTheConsole();
    void questionIsAnsweredThroughTheConsole();
    void closingTheConsoleEndsTheRun();
    void failedStartThrowsWithoutAConsoleRun();
    void privateOutputBypassesTheConsole();
    void keepOpenLauncherDoesNotWaitInTheConsole();
    void keepOpenLauncherWaitsForEnterOnARealTerminal();
};

void TestConsoleRunner::runIsShownFromStartToEnd() {
    RecordingConsole console;
    ConsoleChildProcessRunner runner(console);
    const QString command =
        shell(u"echo \"console=$NIMBREL_CONSOLE\"; echo 'nimbrel-pgp: Key not found'; exit 2"_s);
    const ChildExit exit = runner.WaitForChild(command, MinimisedWindowStyle);
    QCOMPARE(console.started, QStringList{command});
    QCOMPARE(console.style, MinimisedWindowStyle);
    // The script's echo writes only \n; the \r before it comes from the terminal and shows that
    // the child runs on one.
    QVERIFY2(console.output.contains("console=1\r\n"), console.output.constData());
    QCOMPARE(console.ended.size(), 1);
    QCOMPARE(console.ended.first().exitCode, 2);
    QCOMPARE(exit.exitCode, 2);
    QVERIFY(!exit.succeeded());
    // The transcript's last lines, without the terminal's line ends, for the failure report.
    QCOMPARE(exit.errorLines, (QStringList{u"console=1"_s, u"nimbrel-pgp: Key not found"_s}));
}

void TestConsoleRunner::sequenceOfRunsReachesTheConsole() {
    RecordingConsole console;
    ConsoleChildProcessRunner runner(console);
    {
        // The inner block bounds the sequence: it ends when this object is destroyed, after two
        // runs, and the third run below must add no entry. The first run's exit status of 1 must
        // not end it early.
        const RunSequence sequence(runner);
        runner.WaitForChild(shell(u"exit 1"_s), MinimisedWindowStyle);
        runner.WaitForChild(shell(u"exit 0"_s), MinimisedWindowStyle);
    }
    runner.WaitForChild(shell(u"exit 0"_s), MinimisedWindowStyle);
    QCOMPARE(console.sequence, (QStringList{u"started after 0"_s, u"ended after 2"_s}));
}

void TestConsoleRunner::questionIsAnsweredThroughTheConsole() {
    RecordingConsole console;
    console.onOutput = [&console](ConsoleRun& run) {
        // Tested on the collected output, so a prompt that arrives in pieces is still recognised
        // once its last piece is there.
        if (console.output.endsWith("(y/N)? ")) {
            run.sendInput("y\r");
        }
    };
    ConsoleChildProcessRunner runner(console);
    const ChildExit exit = runner.WaitForChild(
        shell(u"printf 'Remove the key (y/N)? '; read -r a; [ \"$a\" = y ] && echo removed"_s),
        NormalWindowStyle);
    QVERIFY(exit.succeeded());
    QCOMPARE(exit.errorLines.last(), u"removed"_s);
}

void TestConsoleRunner::closingTheConsoleEndsTheRun() {
    RecordingConsole console;
    // Ends the run from inside the output callback, while WaitForChild is still waiting; the echo
    // is there to trigger it.
    console.onOutput = [](ConsoleRun& run) { run.end(); };
    ConsoleChildProcessRunner runner(console);
    QElapsedTimer timer;
    timer.start();
    const ChildExit exit =
        runner.WaitForChild(shell(u"echo waiting; sleep 600"_s), NormalWindowStyle);
    QVERIFY(exit.crashed);
    QVERIFY(!exit.succeeded());
    QCOMPARE(console.ended.size(), 1);
    // Far below the script's 600 seconds of sleep, so the wait cannot have lasted until the child
    // finished by itself.
    QVERIFY(timer.elapsed() < 5000);
}

void TestConsoleRunner::failedStartThrowsWithoutAConsoleRun() {
    RecordingConsole console;
    ConsoleChildProcessRunner runner(console);
    // A new, empty directory guarantees that the program named below does not exist.
    QTemporaryDir dir;
    try {
        runner.WaitForChild(quotedArgument(dir.filePath(u"nmpgp.pif"_s)) + u" -kv"_s,
                            NormalWindowStyle);
        QFAIL("a missing program started");
    } catch (const RuntimeFailure& failure) {
        QCOMPARE(failure.description(), u"File not found"_s);
    }
    QVERIFY(console.started.isEmpty());
    QVERIFY(console.ended.isEmpty());
}

void TestConsoleRunner::privateOutputBypassesTheConsole() {
    RecordingConsole console;
    ConsoleChildProcessRunner runner(console);
    ChildExit exit = runner.WaitForChild(
        shell(u"echo 'Meet at noon.' >&\"$NIMBREL_PRIVATE_FD\"; echo shown"_s), NormalWindowStyle);
    // The line end is a bare \n, unlike the \r\n of text that went through the terminal.
    QCOMPARE(exit.privateOutput, QByteArray("Meet at noon.\n"));
    QVERIFY(!console.output.contains("noon"));
    QVERIFY(console.output.contains("shown"));
}

// nmpgp.pif keeps a terminal open by waiting for Enter; in the console the window stays open
// on its own, so the run ends with PGP.
void TestConsoleRunner::keepOpenLauncherDoesNotWaitInTheConsole() {
    // The child inherits this variable. With echo in PGP's place the arguments come back as
    // output, which is how "-kv x" can be checked below.
    qputenv("NIMBREL_PGP", "/bin/echo");
    RecordingConsole console;
    ConsoleChildProcessRunner runner(console);
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    // A launcher that waited for Enter would be ended here, and the case would fail.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        console.close();
    });
    guard.start(20000);
    const ChildExit exit =
        runner.WaitForChild(quotedArgument(launcher("nmpgp.pif")) + u" -kv x"_s, NormalWindowStyle);
    QVERIFY(!timedOut);
    QVERIFY(exit.succeeded());
    QVERIFY2(console.output.contains("-kv x"), console.output.constData());
    QVERIFY(!console.output.contains("Press Enter"));
}

// Started from a real terminal, nmpgp.pif still waits for Enter and passes on PGP's status.
void TestConsoleRunner::keepOpenLauncherWaitsForEnterOnARealTerminal() {
    // false exits with 1, the status expected from the launcher at the end.
    qputenv("NIMBREL_PGP", "/bin/false");
    QByteArray output;
    TerminalProcess process;
    QObject::connect(&process, &TerminalProcess::output, [&](const QByteArray& b) {
        output += b;
        // Matching the end rather than any part keeps later output from sending Enter again.
        if (output.endsWith("Press Enter to close")) {
            process.sendInput("\r");
        }
    });
    QVERIFY(process.start(launcher("nmpgp.pif"), {u"-kv"_s}, {}));
    EventWait wait([&] { return !process.running(); });
    wait.wakeOn(&process, &TerminalProcess::finished);
    // Gives false if the process still runs after 20 seconds, so a launcher that never ends fails
    // the test instead of hanging it.
    QVERIFY(wait.run(QDeadlineTimer(20000)));
    QVERIFY2(output.contains("Press Enter to close"), output.constData());
    QCOMPARE(process.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestConsoleRunner)
#include "test_console_runner.moc"
