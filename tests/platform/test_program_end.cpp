#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include "platform/ChildProcess.h"
#include "platform/EventWait.h"
#include "platform/FailureReport.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

// The end of the program seen from its waits. A process ends only once, so the cases run in
// order in an executable of their own, registered twice: NIMBREL_END_BY=exit ends the program
// the way QCoreApplication::exit() does (every event loop then returns at once), otherwise as
// the closed main window does, through endProgram().
class TestProgramEnd : public QObject {
    Q_OBJECT
  private slots:
    void runningWaitsEndWithTheProgram();
    void laterWaitsEndAtOnce();
};

// A wait for a condition that never comes, with a wait for a child that does not end nested in
// it: both end when the program ends, the child is stopped, and no condition reads as met.
void TestProgramEnd::runningWaitsEndWithTheProgram() {
    QVERIFY(!programEnding());
    const bool byExit = qEnvironmentVariable("NIMBREL_END_BY") == u"exit"_s;
    bool childStopped = false;
    QTimer::singleShot(50, [&childStopped, byExit] {
        QTimer::singleShot(300, [byExit] {
            if (byExit) {
                QCoreApplication::exit(0);
            } else {
                endProgram();
            }
        });
        SystemChildProcessRunner runner;
        try {
            runner.WaitForChild(u"sleep 30"_s, 1);
        } catch (const RuntimeFailure&) {
            childStopped = true;
        }
    });
    EventWait outer([] { return false; });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!outer.run(QDeadlineTimer(std::chrono::seconds(30))));
    QVERIFY(childStopped);
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(programEnding());
}

// Afterwards nothing waits: no pause, no child (it is not even started), no condition.
void TestProgramEnd::laterWaitsEndAtOnce() {
    QElapsedTimer clock;
    clock.start();
    pauseSeconds(20);
    EventWait wait([] { return false; });
    QVERIFY(!wait.run());
    EventWait met([] { return true; });
    QVERIFY(met.run());
    SystemChildProcessRunner runner;
    QVERIFY_THROWS_EXCEPTION(RuntimeFailure, runner.WaitForChild(u"sleep 30"_s, 1));
    QVERIFY(clock.elapsed() < 5000);
}

QTEST_GUILESS_MAIN(TestProgramEnd)
#include "test_program_end.moc"
