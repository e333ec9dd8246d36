// The PGP command line window over the real process layer, with the stand-in PGP program
// installed in a temporary PGP folder.
#include "gui/dialogs/PgpCommandLineWindow.h"
#include "tests/support/DialogInput.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PgpFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Clears the box before typing, so the result is exactly the given text even when the window
// already holds parameters. The text goes in as key events rather than through setText, the way a
// user would enter it.
void typeParameters(PgpCommandLineWindow& window, const QString& parameters) {
    auto* text1 = control<QLineEdit>(window, "Text1");
    text1->clear();
    QTest::keyClicks(text1, parameters);
}

}  // namespace

// Qt Test calls init before and cleanup after each test function, and once per data row. Every
// case therefore starts with a new temporary PGP folder, a new state and a new window, and nothing
// one row sets in the state reaches the next.
class TestPgpCommandLine : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void showsItsTexts();
    void runStartsThePgpProgram_data();
    void runStartsThePgpProgram();
    void os2PauseFollowsTheRun_data();
    void os2PauseFollowsTheRun();
    void cancelHidesAndKeepsTheParameters();
    void busyDriverHoldsRunPgp();
    void ownRunCanNeitherRepeatNorClose();
    void programThatCannotStartIsReported();

  private:
    // Declared before the window, which is built from this fixture's members, so that default
    // destruction also takes the window down first.
    std::unique_ptr<PgpFixture> m_pgp;
    std::unique_ptr<PgpCommandLineWindow> m_window;
};

void TestPgpCommandLine::init() {
    m_pgp = std::make_unique<PgpFixture>();
    // A failed check in init makes Qt Test skip the test function, so no test runs against a
    // window without a PGP folder.
    QVERIFY(m_pgp->dir.isValid());
    m_window = std::make_unique<PgpCommandLineWindow>(m_pgp->state, m_pgp->driver, m_pgp->runner,
                                                      m_pgp->dialogs, m_pgp->prompts);
}

void TestPgpCommandLine::cleanup() {
    // The order matters: the window was given the fixture's state, driver, runner, dialogs and
    // prompts, so it has to go while they still exist.
    m_window.reset();
    m_pgp.reset();
}

void TestPgpCommandLine::showsItsTexts() {
    QCOMPARE(m_window->objectName(), u"Form14"_s);
    QCOMPARE(m_window->windowTitle(), u"PGP Command Line"_s);
    QCOMPARE(control<QLabel>(*m_window, "Label1")->text(), u"Enter PGP parameters to execute:"_s);
    QCOMPARE(control<QLineEdit>(*m_window, "Text1")->text(), QString());
    QCOMPARE(control<QPushButton>(*m_window, "Command1")->text(), u"Run PGP"_s);
    QCOMPARE(control<QPushButton>(*m_window, "Command2")->text(), u"Cancel"_s);
}

// expectedRun is the record of a single start: the program's file name first, then one entry per
// argument. An empty parameter box therefore leaves a list with only the program name in it.
void TestPgpCommandLine::runStartsThePgpProgram_data() {
    QTest::addColumn<QString>("viaCrypt");
    QTest::addColumn<QString>("pifName");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QStringList>("expectedRun");

    const QString dos = u"nmpgp.pif"_s;
    QTest::newRow("DOS PGP, -kv") << "false" << dos << "-kv" << QStringList{dos, u"-kv"_s};
    QTest::newRow("empty box: no parameters") << "false" << dos << "" << QStringList{dos};
    // PifName names the other launcher here, yet nmpgp.pif is expected. The choice made for other
    // runs must not close the console before the user has read the result of a typed command.
    QTest::newRow("auto-close chosen: still the launcher that stays open")
        << "false" << u"nmpgpx.pif"_s << "-kv" << QStringList{dos, u"-kv"_s};
    // With the ViaCrypt flag at "true" the program is vpgpqw.exe, although PifName still holds
    // nmpgp.pif. The text is split at the space, so -ka and key.asc arrive as two arguments.
    QTest::newRow("Windows PGP") << "true" << dos << "-ka key.asc"
                                 << QStringList{u"vpgpqw.exe"_s, u"-ka"_s, u"key.asc"_s};
    // The quotes group the words and are then dropped: -kv "Bob Smith" gives the two arguments -kv
    // and Bob Smith, not three.
    QTest::newRow("quoted user ID is one argument")
        << "false" << dos << R"(-kv "Bob Smith")" << QStringList{dos, u"-kv"_s, u"Bob Smith"_s};
    // Started directly, never through a shell: the words only reach PGP as arguments.
    QTest::newRow("no shell") << "false" << dos << "-kv ; touch pwned $(touch pwned)"
                              << QStringList{dos,        u"-kv"_s,     u";"_s,     u"touch"_s,
                                             u"pwned"_s, u"$(touch"_s, u"pwned)"_s};
}

// The checks follow the button press without any wait, so the test depends on the click being
// handled to the end of the run before press returns. running() must be false again by then.
void TestPgpCommandLine::runStartsThePgpProgram() {
    QFETCH(QString, viaCrypt);
    QFETCH(QString, pifName);
    QFETCH(QString, parameters);
    QFETCH(QStringList, expectedRun);
    m_pgp->state.ViaCryptFlag = viaCrypt;
    m_pgp->state.PifName = pifName;

    m_window->show();
    typeParameters(*m_window, parameters);
    press(*m_window, "Command1");

    // Comparing the whole list of runs also catches a second start, not only a wrong first one.
    QCOMPARE(m_pgp->runs(), QList<QStringList>{expectedRun});
    QCOMPARE(m_pgp->runner.windowStyles, QList<int>{NormalWindowStyle});
    // The window stays open with its text for the next command.
    QVERIFY(m_window->isVisible());
    QCOMPARE(control<QLineEdit>(*m_window, "Text1")->text(), parameters);
    QVERIFY(!m_window->running());
    // The relative name is looked up in the test's working directory, where a shell working there
    // would have created the file for the "no shell" row.
    QVERIFY(!QFile::exists(u"pwned"_s));
}

// The flag is text, not a boolean. Only "true" in lower case brings the pause, so "TRUE" counts as
// off.
void TestPgpCommandLine::os2PauseFollowsTheRun_data() {
    QTest::addColumn<QString>("os2Delay");
    QTest::addColumn<int>("pauses");
    QTest::newRow("on") << "true" << 1;
    QTest::newRow("off") << "false" << 0;
    QTest::newRow("only the exact text counts") << "TRUE" << 0;
}

void TestPgpCommandLine::os2PauseFollowsTheRun() {
    QFETCH(QString, os2Delay);
    QFETCH(int, pauses);
    m_pgp->state.Os2DelayFlag = os2Delay;
    m_window->show();
    typeParameters(*m_window, u"-kv"_s);
    press(*m_window, "Command1");
    // PGP runs once in every row, which ties the difference in pauses to the flag and not to a
    // missing run.
    QCOMPARE(m_pgp->runs().size(), 1);
    QCOMPARE(m_pgp->dialogs.timesShown(ScriptedEngineDialogs::Dialog::Os2Pause), pauses);
}

void TestPgpCommandLine::cancelHidesAndKeepsTheParameters() {
    // A QPointer turns null when its object is deleted. Checking it after exec() shows whether
    // Cancel deleted the window before m_window is used again.
    QPointer<PgpCommandLineWindow> window = m_window.get();
    // exec() blocks until the dialog is left, so the typing and the Cancel click have to come from
    // this callback, which works on the dialog while it is shown.
    ModalAnswer first([](QDialog& shown) {
        typeParameters(static_cast<PgpCommandLineWindow&>(shown), u"-kv Bob"_s);
        press(shown, "Command2");
    });
    m_window->exec();
    QVERIFY(first.answered());
    QVERIFY2(!window.isNull(), "Cancel destroyed the window");
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_pgp->runs().isEmpty());

    QString shownAgain;
    // The same window object is executed a second time. The text is copied out before Cancel is
    // pressed, so it is what the user would see on reopening.
    ModalAnswer second([&](QDialog& shown) {
        shownAgain = control<QLineEdit>(shown, "Text1")->text();
        press(shown, "Command2");
    });
    m_window->exec();
    QVERIFY(second.answered());
    QCOMPARE(shownAgain, u"-kv Bob"_s);
}

// A driver run in progress holds Run PGP until it has ended: both would use the PGP program and
// its temp files at the same time.
void TestPgpCommandLine::busyDriverHoldsRunPgp() {
    // The variable must be set before the driver starts the program. The 0.6 second run leaves
    // room for the timer below, which looks at the window after 150 ms.
    qputenv("FAKE_PGP_MODE", "sleep:0.6");
    m_window->show();
    typeParameters(*m_window, u"-kv"_s);
    auto* command1 = control<QPushButton>(*m_window, "Command1");
    QVERIFY(command1->isEnabled());

    bool heldWhileBusy = false;
    // RefreshKeyList is called after this and the flag is checked as soon as it returns, so the
    // timer can only fire in an event loop that runs during that call. If it did not fire,
    // heldWhileBusy would stay false and the test would fail.
    QTimer::singleShot(150, m_window.get(), [&] {
        heldWhileBusy = m_pgp->driver.busy() && !command1->isEnabled();
        // Both a real mouse click and a programmatic click are tried on the disabled button. If
        // either got through, the count of runs below would be higher than one.
        QTest::mouseClick(command1, Qt::LeftButton);
        command1->click();
    });
    m_pgp->driver.RefreshKeyList();

    QVERIFY(heldWhileBusy);
    QCOMPARE(m_pgp->runs().size(), 1);  // the driver's key listing alone
    QVERIFY(command1->isEnabled());
    // Cleared so that the next run, started by the window itself, ends without the delay.
    qunsetenv("FAKE_PGP_MODE");
    press(*m_window, "Command1");
    QCOMPARE(m_pgp->runs().size(), 2);
}

// Three levels are nested here: exec() runs the dialog, the callback presses Run PGP inside it,
// and the timer fires while that press is still waiting for the program. The flags carry the
// findings out, because they are checked only after exec() has returned.
void TestPgpCommandLine::ownRunCanNeitherRepeatNorClose() {
    qputenv("FAKE_PGP_MODE", "sleep:0.6");
    bool modal = false;
    bool held = false;
    bool stayedOpen = false;
    bool usableAfterRun = false;
    ModalAnswer answer([&](QDialog& shown) {
        typeParameters(*m_window, u"-kv"_s);
        QTimer::singleShot(150, &shown, [&] {
            // The window must remain the active modal one during its own run, so that the rest of
            // the program stays blocked.
            modal = QApplication::activeModalWidget() == &shown;
            held = m_window->running() && !control<QPushButton>(shown, "Command1")->isEnabled() &&
                   !control<QPushButton>(shown, "Command2")->isEnabled();
            // A second click, Escape and close() are separate ways to repeat the run or leave the
            // window. All are tried while PGP is running, and isVisible() then tells whether the
            // window held.
            control<QPushButton>(shown, "Command1")->click();
            QTest::keyClick(&shown, Qt::Key_Escape);
            shown.close();
            stayedOpen = shown.isVisible();
        });
        press(shown, "Command1");
        // Read after press has returned, hence after the run, when both buttons must be available
        // again.
        usableAfterRun = control<QPushButton>(shown, "Command1")->isEnabled() &&
                         control<QPushButton>(shown, "Command2")->isEnabled();
        // Without this the dialog would stay open and exec() would not return.
        press(shown, "Command2");
    });
    m_window->exec();
    QVERIFY(answer.answered());
    QVERIFY(modal);
    QVERIFY(held);
    QVERIFY(stayedOpen);
    QVERIFY(usableAfterRun);
    QCOMPARE(m_pgp->runs().size(), 1);
    QVERIFY(!m_window->isVisible());
}

void TestPgpCommandLine::programThatCannotStartIsReported() {
    // Points the path at a folder that does not exist inside the temporary one, so there is no
    // program to start.
    m_pgp->state.PgpPath = m_pgp->dir.filePath(u"no such folder"_s);
    // The pause is switched on here so that the count of zero below comes from the failed start
    // and not from the flag.
    m_pgp->state.Os2DelayFlag = u"true"_s;
    m_window->show();
    typeParameters(*m_window, u"-kv"_s);
    press(*m_window, "Command1");

    QCOMPARE(m_pgp->prompts.records.size(), 1);
    const ScriptedPrompts::Record& box = m_pgp->prompts.records.first();
    // Only the end of the message is fixed. Since it starts with a space, the next check proves
    // that something stands in front of it: the bare ending alone would fail there.
    QVERIFY2(box.text.endsWith(u" error in the PGP command line routine.  Error in shelling to "
                               "PGP."_s),
             qPrintable(box.text));
    QVERIFY(!box.text.startsWith(u' '));
    QCOMPARE(box.title, u"Nimbrel"_s);
    QCOMPARE(box.icon, PromptIcon::Exclamation);
    // Nothing ran, so there is nothing to pause for; the window can be used again.
    QCOMPARE(m_pgp->dialogs.timesShown(ScriptedEngineDialogs::Dialog::Os2Pause), 0);
    QVERIFY(control<QPushButton>(*m_window, "Command1")->isEnabled());
    QVERIFY(m_window->isVisible());
}

QTEST_MAIN(TestPgpCommandLine)
#include "test_pgp_command_line_window.moc"
