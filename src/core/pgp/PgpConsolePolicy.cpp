/*
 * Judges a finished run by its command line and exit, to settle whether its console closes by
 * itself or comes forward. The two results are never both true: closing needs a success, raising a
 * failure.
 */
#include "core/pgp/PgpConsolePolicy.h"

#include "core/pgp/PgpDiagnostics.h"
#include "platform/ChildProcess.h"

namespace nimbrel {

bool autoCloses(const QString& commandLine) {
    const QStringList words = splitCommandLine(commandLine);
    if (words.isEmpty()) {
        return false;
    }
    const QString& program = words.first();
    // Without a slash of either kind both searches give -1, so mid(0) compares the whole word.
    const qsizetype slash =
        std::max(program.lastIndexOf(QLatin1Char('/')), program.lastIndexOf(QLatin1Char('\\')));
    // DOS file names know no case.
    return program.mid(slash + 1).compare(QLatin1String(AutoClosePifName), Qt::CaseInsensitive) ==
           0;
}

ConsoleAfterRun consoleAfterRun(const QString& commandLine, const ChildExit& exit) {
    ConsoleAfterRun after;
    const bool failed = !exit.succeeded();
    const SignatureVerdict verdict = signatureVerdict(pgpDiagnostics(exit.errorLines));
    const bool warned = !verdict.warnings.isEmpty() || !verdict.cautions.isEmpty();
    after.raise = failed;
    after.close = !failed && !warned && autoCloses(commandLine);
    return after;
}

}  // namespace nimbrel
