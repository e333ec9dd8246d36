#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

#include "tests/support/ToolRun.h"

namespace nimbrel {

// Types into the real program on a test's X display through xdotool, as a user at the keyboard
// would. press() and type() fail the running test when xdotool does.
class XdotoolDriver {
  public:
    explicit XdotoolDriver(const QProcessEnvironment& display) : m_display(display) {}

    ToolRun xdotool(const QStringList& arguments) const;
    // Key names as xdotool knows them ("ctrl+a", "Tab", "Return"); text as it is, also when it
    // begins with "-".
    void press(const QStringList& keys) const;
    void type(const QString& text) const;
    // Lines of a body, one after another, with Return between them (an empty line is Return
    // alone).
    void typeLines(const QStringList& lines) const;
    // The id of the one visible window whose title matches the regular expression; "" when
    // there is none (or more than one) after waiting up to timeoutMs.
    QString waitForWindow(const QString& titlePattern, int timeoutMs) const;
    // Waits for the one window whose title matches (a message box), activates it, presses the
    // keys and waits until it has gone. Fails the running test when any of it does not happen.
    void answerBox(const QString& titlePattern, const QStringList& keys) const;
    // Runs `start` (key presses that make the program run PGP: "Append info to message", with
    // whatever dialogs it brings up) and waits until the program's PGP runs are over: BASE.out and
    // BASE.asc in the PGP directory have come and gone (PGP writes its output before it wipes
    // the input, so one of them exists throughout a run), and the folder has then stayed quiet
    // for a moment, so that a chain's next hop would have begun. Fails the test after a minute.
    void waitForPgpRuns(const std::function<void()>& start, const QString& pgpDirectory,
                        const QString& tempFileBase) const;
    // File > Exit in the active window, then waits until `program` (the program, or the script
    // that started it) has ended normally with status 0. Fails the running test otherwise.
    void exitThroughFileMenu(QProcess& program, int timeoutMs = 20000) const;
    // A picture of the whole screen; false when it could not be taken.
    bool screenshot(const QString& path) const;

  private:
    QProcessEnvironment m_display;
};

}  // namespace nimbrel
