#pragma once

#include "platform/ProcessConsole.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

#include <sys/types.h>

namespace nimbrel {

// A child process on a pseudo-terminal of its own, as in a terminal window: its standard input,
// output and error are the terminal (standard output may go to a file instead), it leads a new
// session whose controlling terminal that is, and a program that asks a question on its
// terminal gets the answer typed into sendInput(). Ending the run hangs the terminal up, which
// ends the child and whatever it started on that terminal.
class TerminalProcess : public QObject, public ConsoleRun {
    Q_OBJECT
  public:
    struct Options {
        QString outputFile;          // the child's standard output, when not the terminal
        int privateDescriptor = -1;  // handed to the child as descriptor 3
        QStringList environment;     // NAME=value entries added to this program's environment
    };

    explicit TerminalProcess(QObject* parent = nullptr);
    // A child still running is hung up, killed when it does not end, and reaped.
    ~TerminalProcess() override;
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    // Starts program (a path, or a name looked up on the search path) with the arguments; false
    // when it could not be started (no such program, not executable, output file not made).
    bool start(const QString& program, const QStringList& arguments, const Options& options);
    bool running() const { return m_pid > 0; }
    // How the child ended, once finished() was emitted: its exit status, or that a signal
    // ended it.
    int exitCode() const { return m_exitCode; }
    bool crashed() const { return m_crashed; }

    void sendInput(const QByteArray& bytes) override;
    bool echoing() const override;
    void end() override;

  signals:
    // What the child wrote on its terminal.
    void output(const QByteArray& bytes);
    // The child has exited and everything it wrote before has been passed on.
    void finished();

  private:
    void readTerminal();
    void writePendingInput();
    void reapChild();
    void closeTerminal();
    // Ends the child now, waiting (briefly, then by force) until it has: the program is ending.
    void stopNow();
    void signalSession(int signal) const;

    pid_t m_pid = -1;
    int m_terminal = -1;   // the pseudo-terminal's master side
    int m_exitWatch = -1;  // a pidfd: readable once the child has exited
    std::unique_ptr<QSocketNotifier> m_terminalReader;
    std::unique_ptr<QSocketNotifier> m_terminalWriter;
    std::unique_ptr<QSocketNotifier> m_exitNotifier;
    QByteArray m_pendingInput;
    QTimer m_killTimer;
    int m_exitCode = 0;
    bool m_crashed = false;
};

}  // namespace nimbrel
