/*
 * Checks the timed waits by the clock and by timers that fire meanwhile. A pause must last its
 * length and let events through; a wait ends on its condition or its deadline, and its result
 * tells which. The last test is separate and checks the wording of a reported failure.
 */
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include "platform/EventWait.h"
#include "platform/FailureReport.h"
#include "tests/support/ScriptedPrompts.h"

using namespace nimbrel;

class TestEventWait : public QObject {
    Q_OBJECT
  private slots:
    void pauseLastsItsFractionalLength();
    void pauseKeepsEventsFlowing();
    void conditionEndsWaitWhenSignalled();
    void deadlineEndsWaitWithoutCondition();
    void failureTextJoinsItsPieces();
};

void TestEventWait::pauseLastsItsFractionalLength() {
    QElapsedTimer clock;
    clock.start();
    pauseSeconds(0.25);
    // Slightly less than 250 ms is accepted because timers are not exact; the wide upper limit
    // allows for a busy machine.
    QVERIFY(clock.elapsed() >= 245);
    QVERIFY(clock.elapsed() < 2000);
}

void TestEventWait::pauseKeepsEventsFlowing() {
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    pauseSeconds(0.2);
    QVERIFY(ticks >= 5);
}

void TestEventWait::conditionEndsWaitWhenSignalled() {
    bool done = false;
    QTimer trigger;
    trigger.setSingleShot(true);
    // Connected before wakeOn: Qt calls slots in order of connection, so done is already true when
    // the wait is woken.
    connect(&trigger, &QTimer::timeout, [&] { done = true; });
    EventWait wait([&] { return done; });
    wait.wakeOn(&trigger, &QTimer::timeout);
    trigger.start(50);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(wait.run(QDeadlineTimer(5000)));
    QVERIFY(clock.elapsed() < 4000);
}

void TestEventWait::deadlineEndsWaitWithoutCondition() {
    EventWait wait([] { return false; });
    QElapsedTimer clock;
    clock.start();
    // The condition never holds, so only the deadline can end this wait, and the result is false.
    QVERIFY(!wait.run(QDeadlineTimer(100)));
    QVERIFY(clock.elapsed() >= 95);
}

void TestEventWait::failureTextJoinsItsPieces() {
    ScriptedPrompts prompts;
    reportFailure(prompts, QStringLiteral("File not found"), QStringLiteral("load"),
                  QStringLiteral("Couldn't load RMINFO.TXT."));
    QCOMPARE(prompts.messageTexts(),
             QStringList{QStringLiteral(
                 "File not found error in the load routine.  Couldn't load RMINFO.TXT.")});
    QCOMPARE(prompts.records.first().title, QStringLiteral("Nimbrel"));
}

QTEST_GUILESS_MAIN(TestEventWait)
#include "test_event_wait.moc"
