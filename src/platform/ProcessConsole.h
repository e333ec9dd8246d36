#pragma once

#include <QByteArray>
#include <QString>

namespace nimbrel {

struct ChildExit;

// A console window that shows child processes run on a terminal: the live transcript, and an
// input line whose text goes to the child's terminal. The window belongs to a higher layer; the
// runner feeds it through this interface.

// Set in the environment of a child that a console window shows. The window stays open for the
// reader on its own, so a launcher that would wait for a key before closing its terminal need
// not.
inline constexpr char ConsoleVariable[] = "NIMBREL_CONSOLE";

// The run a console shows, as the console may act on it.
class ConsoleRun {
  public:
    virtual ~ConsoleRun() = default;

    // Bytes as if typed on the child's terminal (a line ends in "\r", as the Enter key sends).
    virtual void sendInput(const QByteArray& bytes) = 0;
    // False while the child has turned the terminal's echo off, as a program asking for a pass
    // phrase does.
    virtual bool echoing() const = 0;
    // The console was closed: the terminal is hung up and the child ended.
    virtual void end() = 0;
};

class ProcessConsole {
  public:
    virtual ~ProcessConsole() = default;

    // A run begins; windowStyle is NormalWindowStyle or MinimisedWindowStyle. run stays valid
    // until runEnded().
    virtual void runStarted(const QString& commandLine, int windowStyle, ConsoleRun& run) = 0;
    // What the child wrote on its terminal, as it comes.
    virtual void showOutput(const QByteArray& bytes) = 0;
    // The run is over (also when it was cut short because the program is ending).
    virtual void runEnded(const ChildExit& exit) = 0;
    // The runs from now until sequenceEnded() belong to one command (see
    // ChildProcessRunner::sequenceStarted).
    virtual void sequenceStarted() = 0;
    virtual void sequenceEnded() = 0;
};

}  // namespace nimbrel
