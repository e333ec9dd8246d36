#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// Child processes: a command line is split into the program and its arguments and started
// directly, never through a shell, so no text inside it can start another command.

// Window styles of a started program. A headless program has no window, so on this system the
// style is kept only as a value.
inline constexpr int NormalWindowStyle = 1;     // normal window with the focus
inline constexpr int MinimisedWindowStyle = 2;  // minimised with the focus (the default state)

// Splits a command line by the usual rules of command lines: blanks and tabs separate
// arguments outside double quotes; a double quote begins or ends a quoted stretch and is not
// itself part of the argument, so "" stands for an empty piece ("a""b" is ab, a lone "" an empty
// argument); 2n backslashes before a double quote give n backslashes, 2n+1 give n backslashes
// and a literal double quote; other backslashes are literal.
QStringList splitCommandLine(const QString& commandLine);

// The word that splitCommandLine reads back as exactly text, whatever it holds: text in double
// quotes, with each double quote inside and the backslashes before a double quote (or before
// the closing one) escaped. Text from a key listing, a field or a file goes into a command line
// only this way, so that it cannot end its argument and add options of its own.
QString quotedArgument(const QString& text);

// As quotedArgument, but text that needs no quotes (not empty, without blank, tab, double quote
// or backslash) stays as it is.
QString argumentWord(const QString& text);

// How a child ended.
struct ChildExit {
    int exitCode = 0;
    bool crashed = false;
    // The last lines the child printed (on its standard error, or on its terminal), for a
    // report that tells why it failed.
    QStringList errorLines;
    // What the child wrote on its private channel (see PrivateChannelVariable). The caller
    // overwrites it when done, as it may hold a plaintext.
    QByteArray privateOutput;
    bool succeeded() const { return !crashed && exitCode == 0; }
};

// Every child started by a ChildProcessRunner finds in this environment variable the number
// of a file descriptor open for writing: a pipe to this program, for a text that must reach it
// without passing through a file or a terminal (a message for the reader's eyes only).
inline constexpr char PrivateChannelVariable[] = "NIMBREL_PRIVATE_FD";

class ChildProcessRunner {
  public:
    virtual ~ChildProcessRunner() = default;

    // The runs of one command (a key-ring change and the key list's refresh after it) form a
    // sequence: a runner that shows its runs keeps a failure of any of them in view until the
    // sequence is over. Runners that show nothing ignore it.
    virtual void sequenceStarted() {}
    virtual void sequenceEnded() {}

    // Starts the command line with the given window style and returns when the child has
    // exited, waiting in a nested event loop. With outputFile set, the child's standard output
    // is written into that file (created or emptied). Throws RuntimeFailure when the child
    // cannot be started, and when the program ends meanwhile (the child is then stopped).
    virtual ChildExit WaitForChild(const QString& commandLine, int windowStyle,
                                   const QString& outputFile = QString()) = 0;
};

// Marks one sequence of runs for its lifetime, whichever way it ends.
class RunSequence {
  public:
    explicit RunSequence(ChildProcessRunner& runner) : m_runner(runner) {
        m_runner.sequenceStarted();
    }
    ~RunSequence() { m_runner.sequenceEnded(); }
    RunSequence(const RunSequence&) = delete;
    RunSequence& operator=(const RunSequence&) = delete;

  private:
    ChildProcessRunner& m_runner;
};

// Runs real programs without a window (the command-line tools). The child reads an empty
// standard input (a program that asks a question on it gets end-of-file instead of waiting
// forever); everything it prints goes to this program's standard error, its standard output
// too unless that is redirected, and the last lines are kept as well.
class SystemChildProcessRunner : public ChildProcessRunner {
  public:
    ChildExit WaitForChild(const QString& commandLine, int windowStyle,
                           const QString& outputFile = QString()) override;
};

}  // namespace nimbrel
