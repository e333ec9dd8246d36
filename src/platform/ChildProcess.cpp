#include "platform/ChildProcess.h"

#include "platform/ChildRunParts.h"
#include "platform/EventWait.h"
#include "platform/FailureReport.h"
#include "platform/PrivateChannel.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>

#include <unistd.h>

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

QString quotedArgument(const QString& text) {
    QString word = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            word += c;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // The backslashes before it are doubled and one more makes the quote literal.
            word += QString(backslashes + 1, QLatin1Char('\\'));
        }
        backslashes = 0;
        word += c;
    }
    word += QString(backslashes, QLatin1Char('\\'));
    return word + QLatin1Char('"');
}

QString argumentWord(const QString& text) {
    const bool plain = !text.isEmpty() && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('"') ||
               c == QLatin1Char('\\');
    });
    return plain ? text : quotedArgument(text);
}

namespace {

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

}  // namespace

ChildExit SystemChildProcessRunner::WaitForChild(const QString& commandLine, int windowStyle,
                                                 const QString& outputFile) {
    Q_UNUSED(windowStyle);  // no window to show or minimise for a headless child
    const auto [program, arguments] = commandWords(commandLine);

    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (!outputFile.isEmpty()) {
        // What a child lists (the key ring's user IDs) is the user's own business: the file is
        // made the owner's alone before the child writes into it.
        QFile output(outputFile);
        if (output.open(QIODevice::WriteOnly | QIODevice::Truncate,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        process.setStandardOutputFile(outputFile, QIODevice::Truncate);
    } else {
        process.setStandardOutputFile(QProcess::nullDevice());
    }
    PrivateChannel privateChannel;
    if (privateChannel.isOpen()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(PrivateChannelVariable),
                           QString::number(PrivateChannelFd));
        process.setProcessEnvironment(environment);
    }
    // The whole transcript goes to standard error: this program's standard output may carry
    // its own result (a message written for a pipe).
    const bool transcriptOnErrors = outputFile.isEmpty();
    process.setChildProcessModifier([&privateChannel, transcriptOnErrors] {
        if (transcriptOnErrors) {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
        }
        privateChannel.becomeChildDescriptor();
    });
    // The child's messages still reach this program's standard error as they come.
    OutputTail transcript;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&process, &transcript] {
        const QByteArray chunk = process.readAllStandardError();
        std::fwrite(chunk.constData(), 1, static_cast<size_t>(chunk.size()), stderr);
        transcript.append(chunk);
    });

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
    privateChannel.startReading();
    if (!wait.run()) {
        stopChild(process);
        throw RuntimeFailure(programEndingDescription());
    }

    if (failedToStart) {
        throw RuntimeFailure(startFailureDescription(program, outputFile));
    }
    ChildExit exit;
    exit.crashed = process.exitStatus() == QProcess::CrashExit;
    exit.exitCode = process.exitCode();
    const QByteArray rest = process.readAllStandardError();
    std::fwrite(rest.constData(), 1, static_cast<size_t>(rest.size()), stderr);
    transcript.append(rest);
    exit.errorLines = transcript.lastLines();
    exit.privateOutput = privateChannel.takeOutput();
    return exit;
}

}  // namespace nimbrel
