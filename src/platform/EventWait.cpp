/*
 * Blocks a caller in a nested event loop until a condition holds, a deadline passes or the program
 * ends. run() lists its loop in g_runningLoops while it waits, so that endProgram() can quit waits
 * at all nesting levels. A wake signal leads to check(), which quits the loop once the condition
 * holds; run() then tests the condition again itself.
 */
#include "platform/EventWait.h"

#include <QList>
#include <QTimer>
#include <cmath>

namespace nimbrel {

namespace {

// The program ends once per process, and the waits are all on its one GUI thread.
bool g_programEnding = false;
QList<QEventLoop*> g_runningLoops;

}  // namespace

void endProgram() {
    g_programEnding = true;
    for (QEventLoop* loop : std::as_const(g_runningLoops)) {
        loop->quit();
    }
}

bool programEnding() {
    return g_programEnding;
}

EventWait::EventWait(std::function<bool()> done) : m_done(std::move(done)) {}

void EventWait::check() {
    if (m_quit || m_done()) {
        m_loop.quit();
    }
}

void EventWait::quit() {
    m_quit = true;
    m_loop.quit();
}

bool EventWait::run(QDeadlineTimer deadline) {
    if (m_quit || m_done()) {
        return true;
    }
    // Tested after the condition, so a wait that is already satisfied still succeeds while the
    // program ends.
    if (g_programEnding) {
        return false;
    }
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    if (!deadline.isForever()) {
        timer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    }
    g_runningLoops.append(&m_loop);
    while (!(m_quit || m_done()) && !deadline.hasExpired() && !g_programEnding) {
        // A timer that fired slightly early is started again; otherwise nothing would be left to
        // end the loop at the deadline.
        if (!deadline.isForever() && !timer.isActive()) {
            timer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
        }
        // After QCoreApplication::exit() every event loop returns at once with -1: looping on
        // would spin for good.
        if (m_loop.exec() < 0) {
            endProgram();
        }
    }
    g_runningLoops.removeOne(&m_loop);
    return m_quit || m_done();
}

void waitUntil(QDeadlineTimer deadline) {
    EventWait wait([] { return false; });
    wait.run(deadline);
}

void pauseSeconds(double seconds) {
    // Written as a negation so that NaN returns here too.
    if (!(seconds > 0)) {
        return;
    }
    waitUntil(QDeadlineTimer(std::chrono::milliseconds(std::llround(seconds * 1000.0)),
                             Qt::PreciseTimer));
}

}  // namespace nimbrel
