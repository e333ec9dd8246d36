#include "platform/EventWait.h"

#include <QTimer>
#include <cmath>

namespace nimbrel {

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
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    if (!deadline.isForever()) {
        timer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    }
    while (!(m_quit || m_done()) && !deadline.hasExpired()) {
        if (!deadline.isForever() && !timer.isActive()) {
            timer.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
        }
        m_loop.exec();
    }
    return m_quit || m_done();
}

void waitUntil(QDeadlineTimer deadline) {
    EventWait wait([] { return false; });
    wait.run(deadline);
}

void pauseSeconds(double seconds) {
    if (!(seconds > 0)) {
        return;
    }
    waitUntil(QDeadlineTimer(std::chrono::milliseconds(std::llround(seconds * 1000.0)),
                             Qt::PreciseTimer));
}

}  // namespace nimbrel
