#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <functional>

namespace nimbrel {

// Waits that keep the program responsive: each runs a nested event loop that ends on the awaited
// signal or on a timer, so nothing spins and the window keeps handling events meanwhile.
//
// Once the program is ending (its main window closed, or the application's event loop told to
// quit) every wait, running or new, ends at once without its condition, so the commands
// waiting under the window can unwind and the process can exit.
class EventWait {
  public:
    // done() is tested at the start and again whenever a signal passed to wakeOn() fires.
    explicit EventWait(std::function<bool()> done);

    template <typename Sender, typename Signal>
    void wakeOn(const Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &m_loop, [this] { check(); });
    }

    // Runs until done() holds (true) or the deadline passes or the program ends (false). A
    // deadline of QDeadlineTimer::Forever waits for the condition alone.
    bool run(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // Ends the wait from outside, as if the condition had become true.
    void quit();

  private:
    void check();

    std::function<bool()> m_done;
    QEventLoop m_loop;
    bool m_quit = false;
};

// Marks the program as ending and ends every running wait; later waits end at once.
void endProgram();
// True once endProgram() was called or the application's event loop was told to quit.
bool programEnding();

// Lets the event loop run for the given number of seconds (fractions allowed), measured on a
// monotonic clock so a change of the wall clock or the date cannot stretch or cut it.
void pauseSeconds(double seconds);

// Waits until a monotonic deadline has passed; returns at once when it already has.
void waitUntil(QDeadlineTimer deadline);

}  // namespace nimbrel
