// The PGP console window fed as the runner feeds it, with a run that records what the window
// did to it.
#include "gui/dialogs/PgpConsoleWindow.h"
#include "platform/ChildProcess.h"
#include "tests/support/DialogInput.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Takes the place of a running PGP process and notes what the window does to it. The window gets
// it by reference, and in these tests the window is declared first and outlives its runs, so each
// test passes a run's end to runEnded() before the run goes out of scope.
class RecordingRun : public ConsoleRun {
  public:
    // Appends, so a later check sees the earlier input too: "y\r" becomes "y\r\x03" after Ctrl+C.
    void sendInput(const QByteArray& bytes) override { input += bytes; }
    bool echoing() const override { return echo; }
    // Only counts. No exit is reported from here, so a test has to call runEnded() itself.
    void end() override { ++ends; }

    QByteArray input;
    // Tests switch this off to act as a terminal that is reading a pass phrase.
    bool echo = true;
    int ends = 0;
};

// The launcher at the start of the command line decides what happens after a successful run:
// nmpgpx.pif lets the window close, nmpgp.pif keeps it open.
const QString AutoClose = u"/pgp/nmpgpx.pif -eatw /pgp/nimbrel.out \"Bob <b@x>\""_s;
const QString KeepOpen = u"/pgp/nmpgp.pif -kv"_s;

// Sets the exit code alone; the other fields keep their defaults. A run that was cut off is built
// by hand in closingDuringARunEndsIt().
ChildExit exitWith(int code) {
    ChildExit exit;
    exit.exitCode = code;
    return exit;
}

}  // namespace

class TestPgpConsoleWindow : public QObject {
    Q_OBJECT
  private slots:
    void showsTheRunInAFixedFont();
    void typedLineGoesToTheTerminal();
    void passPhraseIsNotShownWhileEchoIsOff();
    void endOfRunFollowsTheLauncher_data();
    void endOfRunFollowsTheLauncher();
    void minimisedRunComesForwardWhenItFails();
    void failureInACommandKeepsTheConsoleThroughItsLaterRuns();
    void minimisedRunComesForwardForAQuestion();
    void closingDuringARunEndsIt();
};

void TestPgpConsoleWindow::showsTheRunInAFixedFont() {
    PgpConsoleWindow window;
    RecordingRun run;
    window.runStarted(KeepOpen, NormalWindowStyle, run);
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), u"PGP"_s);
    // Closing the console must not count towards Qt's quitting of the application when its last
    // window closes.
    QVERIFY(!window.testAttribute(Qt::WA_QuitOnClose));
    auto* transcript = control<QPlainTextEdit>(window, "Text1");
    // QFontInfo describes the font really in use, which may differ from the one that was asked
    // for.
    QVERIFY(QFontInfo(transcript->font()).fixedPitch());
    // The output is split inside a key ID: "1A2B" and "3C4D" must join up without a line break, as
    // a read can end anywhere. Each "\r\n" becomes a single line break in the transcript.
    window.showOutput("Key ring: 'pubring.gpg'\r\npub  2048/1A2B");
    window.showOutput("3C4D 2026/01/02 Bob <b@x>\r\n1 matching key found.\r\n");
    QCOMPARE(transcript->toPlainText(),
             u"> "_s + KeepOpen +
                 u"\n\nKey ring: 'pubring.gpg'\npub  2048/1A2B3C4D 2026/01/02 Bob <b@x>\n"
                 u"1 matching key found.\n"_s);
    QCOMPARE(control<QLabel>(window, "Label1")->text(), u"PGP is running."_s);
    window.runEnded(exitWith(0));
    QVERIFY(window.isVisible());
    QCOMPARE(control<QLabel>(window, "Label1")->text(), u"PGP has finished."_s);
    QVERIFY(!control<QLineEdit>(window, "Text2")->isEnabled());

    // The next run is added below the first while the window stays open.
    RecordingRun second;
    window.runStarted(AutoClose, NormalWindowStyle, second);
    window.showOutput("second run\r\n");
    QVERIFY(transcript->toPlainText().startsWith(u"> "_s + KeepOpen));
    QVERIFY(transcript->toPlainText().endsWith(u"> "_s + AutoClose + u"\n\nsecond run\n"_s));
    // This run has the closing launcher and succeeds, but the test ends without looking at the
    // window again.
    window.runEnded(exitWith(0));
}

void TestPgpConsoleWindow::typedLineGoesToTheTerminal() {
    PgpConsoleWindow window;
    RecordingRun run;
    window.runStarted(KeepOpen, NormalWindowStyle, run);
    window.showOutput("Are you sure you want this key removed (y/N)? ");
    auto* input = control<QLineEdit>(window, "Text2");
    QVERIFY(input->isEnabled());
    QTest::keyClicks(input, u"y"_s);
    QTest::keyClick(input, Qt::Key_Return);
    // Return sends a carriage return after the text, as the Enter key of a terminal does, and not
    // a line feed.
    QCOMPARE(run.input, QByteArray("y\r"));
    QVERIFY(input->text().isEmpty());
    // In this box Ctrl+C goes to the run as byte 3 instead of copying.
    QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(run.input, QByteArray("y\r\x03"));
    // The question is the last line until the answer's echo ends it.
    QVERIFY(control<QPlainTextEdit>(window, "Text1")->toPlainText().endsWith(u"(y/N)? "_s));
    window.showOutput("y\r\nKey removed.\r\n");
    QVERIFY(control<QPlainTextEdit>(window, "Text1")
                ->toPlainText()
                .endsWith(u"(y/N)? y\nKey removed.\n"_s));
    window.runEnded(exitWith(0));
}

void TestPgpConsoleWindow::passPhraseIsNotShownWhileEchoIsOff() {
    PgpConsoleWindow window;
    RecordingRun run;
    window.runStarted(KeepOpen, NormalWindowStyle, run);
    auto* input = control<QLineEdit>(window, "Text2");
    QCOMPARE(input->echoMode(), QLineEdit::Normal);
    // Has to change before showOutput(), since the new echo mode is expected as soon as that call
    // returns.
    run.echo = false;
    window.showOutput("Enter pass phrase: ");
    QCOMPARE(input->echoMode(), QLineEdit::Password);
    QTest::keyClicks(input, u"sesame"_s);
    QTest::keyClick(input, Qt::Key_Return);
    QCOMPARE(run.input, QByteArray("sesame\r"));
    // The window does not write typed text into the transcript itself; an answer appears there
    // only when the run echoes it.
    QVERIFY(!control<QPlainTextEdit>(window, "Text1")->toPlainText().contains(u"sesame"_s));
    run.echo = true;
    window.showOutput("\r\nDone.\r\n");
    QCOMPARE(input->echoMode(), QLineEdit::Normal);
    window.runEnded(exitWith(0));
}

void TestPgpConsoleWindow::endOfRunFollowsTheLauncher_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("stillShown");
    QTest::addColumn<QString>("state");
    QTest::newRow("auto-close, success") << AutoClose << 0 << false << u"PGP has finished."_s;
    // A failure overrules the closing launcher, so that the message can still be read.
    QTest::newRow("auto-close, failure")
        << AutoClose << 1 << true << u"PGP failed (exit status 1)."_s;
    QTest::newRow("keep open, success") << KeepOpen << 0 << true << u"PGP has finished."_s;
}

void TestPgpConsoleWindow::endOfRunFollowsTheLauncher() {
    QFETCH(QString, commandLine);
    QFETCH(int, exitCode);
    QFETCH(bool, stillShown);
    QFETCH(QString, state);
    PgpConsoleWindow window;
    RecordingRun run;
    window.runStarted(commandLine, NormalWindowStyle, run);
    // The same error text is shown in the successful rows as well: the verdict has to come from
    // the exit code, not from the output.
    window.showOutput("nimbrel-pgp: Key not found for user ID \"Bob <b@x>\".\r\n");
    window.runEnded(exitWith(exitCode));
    QCOMPARE(window.isVisible(), stillShown);
    QCOMPARE(control<QLabel>(window, "Label1")->text(), state);
}

void TestPgpConsoleWindow::minimisedRunComesForwardWhenItFails() {
    PgpConsoleWindow window;
    RecordingRun run;
    window.runStarted(AutoClose, MinimisedWindowStyle, run);
    QVERIFY(window.isVisible());
    QVERIFY(window.isMinimized());
    window.showOutput("nimbrel-pgp: Key not found.\r\n");
    // Finished lines of output alone do not raise the window; the failing exit code does.
    QVERIFY(window.isMinimized());
    window.runEnded(exitWith(1));
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());

    // A clean minimised run leaves the window as the user has it.
    RecordingRun clean;
    window.runStarted(KeepOpen, MinimisedWindowStyle, clean);
    // The window was already brought forward, and a new run with the minimised style does not push
    // it down again.
    QVERIFY(!window.isMinimized());
    window.runEnded(exitWith(0));
    QVERIFY(window.isVisible());
}

void TestPgpConsoleWindow::failureInACommandKeepsTheConsoleThroughItsLaterRuns() {
    const QString remove = u"/pgp/nmpgpx.pif -kr \"Bob <b@x>\""_s;
    const QString refresh = u"/pgp/nmpgpx.pif -kv"_s;
    PgpConsoleWindow window;
    // sequenceStarted() and sequenceEnded() bracket the runs of one command, so that a failure is
    // remembered across them.
    window.sequenceStarted();
    RecordingRun removal;
    window.runStarted(remove, MinimisedWindowStyle, removal);
    window.showOutput("nimbrel-pgp: Can't remove a key whose secret key is in your ring.\r\n");
    window.runEnded(exitWith(1));
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    // The key list's refresh succeeds: the failure before it stays in view.
    RecordingRun listing;
    window.runStarted(refresh, MinimisedWindowStyle, listing);
    // This launcher closes the window after a success, so without the remembered failure the
    // message about the removal would vanish here.
    window.runEnded(exitWith(0));
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    QCOMPARE(control<QLabel>(window, "Label1")->text(),
             u"PGP has finished; an earlier run of this command failed."_s);
    QVERIFY(control<QPlainTextEdit>(window, "Text1")->toPlainText().contains(u"Can't remove"_s));
    window.sequenceEnded();

    // The next command's clean run closes it, as the launcher says.
    window.sequenceStarted();
    RecordingRun next;
    window.runStarted(refresh, MinimisedWindowStyle, next);
    window.runEnded(exitWith(0));
    window.sequenceEnded();
    // Checked only after sequenceEnded(), so the window may close either at the end of the run or
    // at the end of the sequence.
    QVERIFY(!window.isVisible());
}

void TestPgpConsoleWindow::minimisedRunComesForwardForAQuestion() {
    PgpConsoleWindow window;
    RecordingRun run;
    window.runStarted(KeepOpen, MinimisedWindowStyle, run);
    window.showOutput("Working...\r\n");
    // Gives a delayed reaction time to show itself: output that ends its line is no question, so
    // the window must still be minimised afterwards.
    QTest::qWait(600);
    QVERIFY(window.isMinimized());
    // No line end follows, which is what marks it as waiting for an answer. The window may take a
    // moment to react, so the next check polls for up to three seconds.
    window.showOutput("Output file exists.  Overwrite (y/N)? ");
    QTRY_VERIFY_WITH_TIMEOUT(!window.isMinimized(), 3000);
    // Focus is required only if the window became active, as the window system may refuse to
    // activate it.
    QVERIFY(control<QLineEdit>(window, "Text2")->hasFocus() || !window.isActiveWindow());
    window.runEnded(exitWith(0));
}

void TestPgpConsoleWindow::closingDuringARunEndsIt() {
    PgpConsoleWindow window;
    RecordingRun run;
    window.runStarted(AutoClose, NormalWindowStyle, run);
    // The close is accepted at once, without waiting for the run, and ends it exactly once.
    QVERIFY(window.close());
    QCOMPARE(run.ends, 1);
    // The exit arrives after the window is gone. Here it is reported by hand, marked as crashed
    // and with code -1, which would otherwise count as a failure and keep the window in view.
    ChildExit cut;
    cut.crashed = true;
    cut.exitCode = -1;
    window.runEnded(cut);
    // The user closed it: a failed run does not bring it back.
    QVERIFY(!window.isVisible());
    QCOMPARE(control<QLabel>(window, "Label1")->text(),
             u"PGP was stopped when this window was closed."_s);
    // Closed after a run, it only goes.
    RecordingRun later;
    window.runStarted(KeepOpen, NormalWindowStyle, later);
    window.runEnded(exitWith(0));
    QVERIFY(window.close());
    // The run was already over, so closing the window must not try to end it.
    QCOMPARE(later.ends, 0);
}

QTEST_MAIN(TestPgpConsoleWindow)
#include "test_pgp_console_window.moc"
