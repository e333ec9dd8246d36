#pragma once

#include "platform/ChildProcess.h"

namespace nimbrel {

class ProcessConsole;

// Runs real programs on a pseudo-terminal and shows each run in a console window: what the
// child prints appears there as it comes, and what the user types there reaches the child's
// terminal. Closing the console ends the child. The last lines of the transcript are kept for
// the report of a failed run.
class ConsoleChildProcessRunner : public ChildProcessRunner {
  public:
    explicit ConsoleChildProcessRunner(ProcessConsole& console) : m_console(console) {}

    ChildExit WaitForChild(const QString& commandLine, int windowStyle,
                           const QString& outputFile = QString()) override;
    void sequenceStarted() override;
    void sequenceEnded() override;

  private:
    ProcessConsole& m_console;
};

}  // namespace nimbrel
