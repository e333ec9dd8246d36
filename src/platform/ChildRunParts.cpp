/*
 * Holds the steps around running a child: splitting its command line before the start, keeping the
 * end of its output during the run, and wording the failure if it cannot start. Both refusals in
 * commandWords are thrown before a caller has a program to start.
 */
#include "platform/ChildRunParts.h"

#include "platform/ChildProcess.h"
#include "platform/EventWait.h"
#include "platform/FailureReport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace nimbrel {

namespace {

constexpr qsizetype KeptBytes = 4096;
constexpr qsizetype KeptLines = 8;

}  // namespace

CommandWords commandWords(const QString& commandLine) {
    CommandWords words;
    words.arguments = splitCommandLine(commandLine);
    if (words.arguments.isEmpty() || words.arguments.first().isEmpty()) {
        throw RuntimeFailure(QStringLiteral("Invalid procedure call or argument"));
    }
    words.program = words.arguments.takeFirst();
    if (programEnding()) {
        throw RuntimeFailure(programEndingDescription());
    }
    return words;
}

void OutputTail::append(const QByteArray& bytes) {
    m_bytes += bytes;
    if (m_bytes.size() > KeptBytes) {
        // The oldest bytes go first: 4000 held plus 200 new drops 104, so the first line kept may
        // be cut short.
        m_bytes.remove(0, m_bytes.size() - KeptBytes);
    }
}

QStringList OutputTail::lastLines() const {
    QStringList lines;
    for (QByteArray line : m_bytes.split('\n')) {
        // A terminal ends its lines in CR LF.
        while (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!line.trimmed().isEmpty()) {
            lines.append(QString::fromLocal8Bit(line));
        }
    }
    // Blank lines are already gone and don't count towards the eight; with three lines the start
    // is held at 0.
    return lines.mid(std::max<qsizetype>(0, lines.size() - KeptLines));
}

QString startFailureDescription(const QString& program, const QString& outputFile) {
    // Only a bare name is searched for in PATH.
    const QString found =
        program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    const QFileInfo info(found);
    if (found.isEmpty() || !info.exists()) {
        return QStringLiteral("File not found");
    }
    if (!info.isFile() || !info.isExecutable()) {
        return QStringLiteral("Permission denied");
    }
    // The output folder is checked only once the program itself is found to be runnable, so a
    // missing program is reported first.
    if (!outputFile.isEmpty() && !QFileInfo(outputFile).absoluteDir().exists()) {
        return QStringLiteral("Path not found");
    }
    return QStringLiteral("Path/File access");
}

QString programEndingDescription() {
    return QStringLiteral("Program ending");
}

}  // namespace nimbrel
