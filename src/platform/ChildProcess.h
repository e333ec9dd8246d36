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

// How a child ended.
struct ChildExit {
    int exitCode = 0;
    bool crashed = false;
    bool succeeded() const { return !crashed && exitCode == 0; }
};

class ChildProcessRunner {
  public:
    virtual ~ChildProcessRunner() = default;

    // Starts the command line with the given window style and returns when the child has
    // exited, waiting in a nested event loop. With outputFile set, the child's standard output
    // is written into that file (created or emptied). Throws RuntimeFailure when the child
    // cannot be started, and when the program ends meanwhile (the child is then stopped).
    virtual ChildExit WaitForChild(const QString& commandLine, int windowStyle,
                                   const QString& outputFile = QString()) = 0;
};

// Runs real programs. The child reads an empty standard input (a program that asks a question
// on it gets end-of-file instead of waiting forever); its messages go to this program's
// standard error and, unless redirected, standard output.
class SystemChildProcessRunner : public ChildProcessRunner {
  public:
    ChildExit WaitForChild(const QString& commandLine, int windowStyle,
                           const QString& outputFile = QString()) override;
};

}  // namespace nimbrel
