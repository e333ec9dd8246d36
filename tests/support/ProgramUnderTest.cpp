/*
 * Launches the program as a child process and hands back the id of its main window, found by
 * title.
 */
#include "tests/support/ProgramUnderTest.h"

#include "tests/support/ToolRun.h"

namespace nimbrel {

// The anchors and the escaped dot admit the exact title only, not a longer one that contains it.
const QString MainWindowPattern = QStringLiteral("^Nimbrel 2\\.5b$");

QString startProgramUnderTest(QProcess& program, const QProcessEnvironment& environment,
                              const QString& home, QString* error) {
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qEnvironmentVariable("NIMBREL_EXE"),
                  {QStringLiteral("--home"), home, QStringLiteral("--no-splash")});
    // A missing executable is reported here and not as a window that never appears.
    if (!program.waitForStarted(10000)) {
        *error = program.errorString();
        return QString();
    }
    return activateWindowNamed(environment, MainWindowPattern, error);
}

}  // namespace nimbrel
