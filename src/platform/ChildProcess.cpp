#include "platform/ChildProcess.h"

#include "platform/EventWait.h"
#include "platform/FailureReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace nimbrel {

QStringList splitCommandLine(const QString& commandLine) {
    QStringList arguments;
    QString current;
    bool inArgument = false;  // a quoted stretch makes an argument even when it is empty
    bool quoted = false;
    const qsizetype length = commandLine.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = commandLine.at(i);
        if (c == QLatin1Char('\\')) {
            qsizetype backslashes = 0;
            while (i < length && commandLine.at(i) == QLatin1Char('\\')) {
                ++backslashes;
                ++i;
            }
            inArgument = true;
            if (i < length && commandLine.at(i) == QLatin1Char('"')) {
                current += QString(backslashes / 2, QLatin1Char('\\'));
                if (backslashes % 2 == 1) {
                    current += QLatin1Char('"');
                } else {
                    quoted = !quoted;
                }
            } else {
                current += QString(backslashes, QLatin1Char('\\'));
                --i;  // the character after the backslashes is looked at again
            }
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) {
        arguments.append(current);
    }
    return arguments;
}

namespace {

// The description of a failed start, in the words the error boxes use.
QString startFailureDescription(const QString& program, const QString& outputFile) {
    const QString found =
        program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    const QFileInfo info(found);
    if (found.isEmpty() || !info.exists()) {
        return QStringLiteral("File not found");
    }
    if (!info.isFile() || !info.isExecutable()) {
        return QStringLiteral("Permission denied");
    }
    if (!outputFile.isEmpty() && !QFileInfo(outputFile).absoluteDir().exists()) {
        return QStringLiteral("Path not found");
    }
    return QStringLiteral("Path/File access");
}

// The program is ending while the child runs: it is asked to stop, and made to when it does
// not, so that nothing is left running and the caller can clean up the child's files.
void stopChild(QProcess& process) {
    constexpr int GraceMs = 2000;
    process.terminate();
    if (!process.waitForFinished(GraceMs)) {
        process.kill();
        process.waitForFinished(GraceMs);
    }
}

const QString ProgramEndingDescription = QStringLiteral("Program ending");

}  // namespace

ChildExit SystemChildProcessRunner::WaitForChild(const QString& commandLine, int windowStyle,
                                                 const QString& outputFile) {
    Q_UNUSED(windowStyle);  // no window to show or minimise for a headless child
    QStringList arguments = splitCommandLine(commandLine);
    if (arguments.isEmpty() || arguments.first().isEmpty()) {
        throw RuntimeFailure(QStringLiteral("Invalid procedure call or argument"));
    }
    const QString program = arguments.takeFirst();
    if (programEnding()) {
        throw RuntimeFailure(ProgramEndingDescription);
    }

    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (outputFile.isEmpty()) {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // What a child lists (the key ring's user IDs) is the user's own business: the file is
        // made the owner's alone before the child writes into it.
        QFile output(outputFile);
        if (output.open(QIODevice::WriteOnly | QIODevice::Truncate,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        process.setStandardOutputFile(outputFile, QIODevice::Truncate);
    }

    bool ended = false;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, [&ended] { ended = true; });
    QObject::connect(&process, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
        }
    });

    EventWait wait([&] { return ended || failedToStart; });
    wait.wakeOn(&process, &QProcess::finished);
    wait.wakeOn(&process, &QProcess::errorOccurred);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!wait.run()) {
        stopChild(process);
        throw RuntimeFailure(ProgramEndingDescription);
    }

    if (failedToStart) {
        throw RuntimeFailure(startFailureDescription(program, outputFile));
    }
    ChildExit exit;
    exit.crashed = process.exitStatus() == QProcess::CrashExit;
    exit.exitCode = process.exitCode();
    return exit;
}

}  // namespace nimbrel
