#include "platform/ChildProcess.h"

#include "platform/EventWait.h"
#include "platform/FailureReport.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>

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

// Enough for the last messages of a run, however much it printed before them.
constexpr qsizetype KeptErrorBytes = 4096;
constexpr qsizetype KeptErrorLines = 8;

QStringList lastLines(const QByteArray& output) {
    QStringList lines;
    for (QByteArray line : output.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!line.trimmed().isEmpty()) {
            lines.append(QString::fromLocal8Bit(line));
        }
    }
    return lines.mid(std::max<qsizetype>(0, lines.size() - KeptErrorLines));
}

constexpr int PrivateChannelFd = 3;

// The pipe of a child's private channel: the child writes into it as descriptor 3, this program
// reads it while it waits.
class PrivateChannel {
  public:
    PrivateChannel() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            m_read = ends[0];
            m_write = ends[1];
        }
    }
    ~PrivateChannel() {
        closeWriteEnd();
        if (m_read >= 0) {
            ::close(m_read);
        }
    }
    PrivateChannel(const PrivateChannel&) = delete;
    PrivateChannel& operator=(const PrivateChannel&) = delete;

    bool isOpen() const { return m_read >= 0; }
    int readEnd() const { return m_read; }

    // In the child, between fork and exec: the write end as descriptor 3, kept across exec.
    void becomeChildDescriptor() const {
        if (m_write == PrivateChannelFd) {
            ::fcntl(m_write, F_SETFD, 0);
        } else if (m_write >= 0) {
            ::dup2(m_write, PrivateChannelFd);
        }
    }
    void closeWriteEnd() {
        if (m_write >= 0) {
            ::close(m_write);
            m_write = -1;
        }
    }
    // Reads what is there without waiting; false once the child has closed its end.
    bool drainInto(QByteArray& buffer) const {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(m_read, chunk, sizeof chunk);
            if (n > 0) {
                buffer.append(chunk, n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                std::memset(chunk, 0, sizeof chunk);
                return n < 0 && errno == EAGAIN;
            }
        }
    }

  private:
    int m_read = -1;
    int m_write = -1;
};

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
    process.setProcessChannelMode(outputFile.isEmpty() ? QProcess::ForwardedOutputChannel
                                                       : QProcess::SeparateChannels);
    if (!outputFile.isEmpty()) {
        // What a child lists (the key ring's user IDs) is the user's own business: the file is
        // made the owner's alone before the child writes into it.
        QFile output(outputFile);
        if (output.open(QIODevice::WriteOnly | QIODevice::Truncate,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        process.setStandardOutputFile(outputFile, QIODevice::Truncate);
    }
    PrivateChannel privateChannel;
    QByteArray privateOutput;
    std::optional<QSocketNotifier> privateReader;
    if (privateChannel.isOpen()) {
        ::fcntl(privateChannel.readEnd(), F_SETFL, O_NONBLOCK);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(PrivateChannelVariable),
                           QString::number(PrivateChannelFd));
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier(
            [&privateChannel] { privateChannel.becomeChildDescriptor(); });
        // Read as it comes, so that a long text does not fill the pipe and stop the child.
        privateReader.emplace(privateChannel.readEnd(), QSocketNotifier::Read);
        QObject::connect(&*privateReader, &QSocketNotifier::activated,
                         [&privateChannel, &privateOutput, &privateReader] {
                             if (!privateChannel.drainInto(privateOutput)) {
                                 privateReader->setEnabled(false);
                             }
                         });
    }
    // The child's messages still reach this program's standard error as they come.
    QByteArray errorOutput;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&process, &errorOutput] {
        const QByteArray chunk = process.readAllStandardError();
        std::fwrite(chunk.constData(), 1, static_cast<size_t>(chunk.size()), stderr);
        errorOutput += chunk;
        if (errorOutput.size() > KeptErrorBytes) {
            errorOutput.remove(0, errorOutput.size() - KeptErrorBytes);
        }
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
    privateChannel.closeWriteEnd();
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
    errorOutput += process.readAllStandardError();
    exit.errorLines = lastLines(errorOutput);
    if (privateChannel.isOpen()) {
        privateChannel.drainInto(privateOutput);
    }
    exit.privateOutput = std::move(privateOutput);
    return exit;
}

}  // namespace nimbrel
