#include "platform/ConsoleChildProcessRunner.h"

#include "platform/ChildRunParts.h"
#include "platform/EventWait.h"
#include "platform/FailureReport.h"
#include "platform/PrivateChannel.h"
#include "platform/ProcessConsole.h"
#include "platform/TerminalProcess.h"

namespace nimbrel {

namespace {

// Tells the console that its run is over however the wait ends, so that it never keeps a run
// that is gone.
class ConsoleScope {
  public:
    ConsoleScope(ProcessConsole& console, const QString& commandLine, int windowStyle,
                 ConsoleRun& run)
        : m_console(console) {
        m_console.runStarted(commandLine, windowStyle, run);
    }
    ~ConsoleScope() {
        if (!m_ended) {
            // Reached when the scope is left by an exception, with no real exit to report.
            ChildExit cut;
            cut.crashed = true;
            cut.exitCode = -1;
            m_console.runEnded(cut);
        }
    }
    ConsoleScope(const ConsoleScope&) = delete;
    ConsoleScope& operator=(const ConsoleScope&) = delete;

    void end(const ChildExit& exit) {
        // Set before the call, so that a throw from runEnded() does not make the destructor report
        // the end again.
        m_ended = true;
        m_console.runEnded(exit);
    }

  private:
    ProcessConsole& m_console;
    bool m_ended = false;
};

}  // namespace

ChildExit ConsoleChildProcessRunner::WaitForChild(const QString& commandLine, int windowStyle,
                                                  const QString& outputFile) {
    const auto [program, arguments] = commandWords(commandLine);

    PrivateChannel privateChannel;
    TerminalProcess::Options options;
    options.outputFile = outputFile;
    options.environment.append(QLatin1String(ConsoleVariable) + QStringLiteral("=1"));
    if (privateChannel.isOpen()) {
        options.privateDescriptor = privateChannel.writeEnd();
        options.environment.append(QLatin1String(PrivateChannelVariable) + QLatin1Char('=') +
                                   QString::number(PrivateChannelFd));
    }
    TerminalProcess process;
    if (!process.start(program, arguments, options)) {
        throw RuntimeFailure(startFailureDescription(program, outputFile));
    }
    privateChannel.startReading();

    OutputTail transcript;
    QObject::connect(&process, &TerminalProcess::output, [this, &transcript](const QByteArray& b) {
        transcript.append(b);
        m_console.showOutput(b);
    });
    // Made once the child has started, so a failed start shows no run; declared after process,
    // which the console is handed, so that it is destroyed first.
    ConsoleScope console(m_console, commandLine, windowStyle, process);
    EventWait wait([&process] { return !process.running(); });
    wait.wakeOn(&process, &TerminalProcess::finished);
    if (!wait.run()) {
        // The process ends the child as it goes.
        throw RuntimeFailure(programEndingDescription());
    }

    ChildExit exit;
    exit.exitCode = process.exitCode();
    exit.crashed = process.crashed();
    exit.errorLines = transcript.lastLines();
    exit.privateOutput = privateChannel.takeOutput();
    console.end(exit);
    return exit;
}

void ConsoleChildProcessRunner::sequenceStarted() {
    m_console.sequenceStarted();
}

void ConsoleChildProcessRunner::sequenceEnded() {
    m_console.sequenceEnded();
}

}  // namespace nimbrel
