#pragma once

#include <QString>

namespace nimbrel {

struct ChildExit;

// What the PGP console window does when a run is over. The launcher decides, as a program
// information file's "close on exit" did: the auto-close launcher nmpgpx.pif closes the window
// after a run that succeeded and printed no warning or caution; every other program (nmpgp.pif, the
// PGP command line's runs) leaves it open until the user closes it. A failed run always stays open
// and comes forward, also from a minimised window.
struct ConsoleAfterRun {
    bool close = false;
    bool raise = false;
};

ConsoleAfterRun consoleAfterRun(const QString& commandLine, const ChildExit& exit);

// True when the command line runs the auto-close launcher: its window goes away after a clean
// run, so it need not take the focus from the window the user works in.
bool autoCloses(const QString& commandLine);

// The launcher that closes its window after a clean run.
inline constexpr char AutoClosePifName[] = "nmpgpx.pif";

}  // namespace nimbrel
