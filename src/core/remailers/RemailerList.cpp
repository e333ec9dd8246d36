#include "core/remailers/RemailerList.h"

#include "core/state/AppState.h"
#include "core/text/ControlCharacters.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"
#include "platform/Prompts.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace nimbrel {

namespace {

// The lines of a data file; a line ends in LF or CRLF, and a break at the very end adds no
// empty line. The statistics service writes plain ASCII in byte columns, so each byte is one
// character: no byte sequence can shift the columns or fail to decode.
QStringList readDataLines(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        throw RuntimeFailure(QStringLiteral("File not found"));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw RuntimeFailure(QStringLiteral("Permission denied"));
    }
    // readAll() returns what it got even when reading breaks off, so the error state has to be
    // asked for separately.
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw RuntimeFailure(QStringLiteral("Device I/O"));
    }
    QStringList lines;
    qsizetype start = 0;
    // For "ab\r\n" the LF is at 3, next becomes 4 and the CR moves end back to 2, which gives
    // "ab"; start then equals the size and the loop ends.
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        const qsizetype next = end < 0 ? data.size() : end + 1;
        if (end < 0) {
            end = data.size();
        }
        // On an empty line end equals start, and the byte before it belongs to the previous line
        // or does not exist.
        if (end > start && data.at(end - 1) == '\r') {
            --end;
        }
        lines.append(QString::fromLatin1(data.constData() + start, end - start));
        start = next;
    }
    return lines;
}

// A line holding a control character is no entry: its first word would carry the rest of the
// line into a recipient row, where the character splits it into addresses of its own.
QStringList withoutControlCharacters(const QStringList& lines) {
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString& line : lines) {
        if (std::none_of(line.begin(), line.end(), isControlCharacter)) {
            kept.append(line);
        }
    }
    return kept;
}

QString dataFilePath(const AppState& state, const char* name) {
    return joinPath(state.ProgramDirectory, QLatin1String(name));
}

QString pastEnd() {
    return QStringLiteral("Input past end of file");
}

}  // namespace

QString RemailerEntry(const QString& line) {
    // Positions count from 0. A full line gives 49 characters; a line of 50 gives only the first
    // 33, since mid() past the end is empty.
    return line.mid(9, 33) + line.mid(55, 16);
}

void LoadRemailerList(AppState& state) {
    const QStringList lines = readDataLines(dataFilePath(state, "CPMAILERS.TXT"));
    if (lines.isEmpty()) {
        throw RuntimeFailure(pastEnd());
    }
    state.Label9 = lines.first();
    if (lines.size() < 3) {
        throw RuntimeFailure(pastEnd());
    }
    const QStringList entryLines = withoutControlCharacters(lines.mid(3));
    QStringList entries;
    entries.reserve(entryLines.size());
    for (const QString& line : entryLines) {
        entries.append(RemailerEntry(line));
    }
    state.List1 = entries;
}

void LoadRemailerCaps(AppState& state) {
    const QStringList lines = readDataLines(dataFilePath(state, "RMINFO.TXT"));
    if (lines.isEmpty()) {
        throw RuntimeFailure(pastEnd());
    }
    state.RemailerCaps = withoutControlCharacters(lines.mid(1));
    state.RemailerCapsCount = static_cast<int>(state.RemailerCaps.size());
}

QString RemailerInfoText(const AppState& state) {
    const QStringList lines{
        state.Label9,
        QString(),
        QStringLiteral("Name: the e-mail address of the anonymous remailer."),
        QString(),
        QStringLiteral("Latency: the average amount of time in hours, minutes, and seconds it "
                       "took for the remailer to reply."),
        QString(),
        QStringLiteral("Up time: the percentage of time the remailer was observed being "
                       "available."),
        QString(),
        QStringLiteral("Last ping: the time and date the remailer info file was last updated."),
        QString(),
        QStringLiteral("Our thanks go to the operator of the remailer pinging service, whose "
                       "measurements give these figures."),
    };
    return lines.join(CRLF);
}

void ShowRemailerInfo(const AppState& state, Prompts& prompts) {
    prompts.messageBox(RemailerInfoText(state), QStringLiteral("Remailer Info"),
                       PromptIcon::Information, PromptButtons::Ok);
}

}  // namespace nimbrel
