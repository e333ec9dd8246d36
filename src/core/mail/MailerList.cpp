/*
 * Reads the mailer file line by line into records of eight lines, each with an optional script
 * line after it. Whether that line is a script shows only once it has been read, so any other line
 * is carried over in readAhead to open the next record.
 */
#include "core/mail/MailerList.h"

#include "platform/ProgramPaths.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <utility>

namespace nimbrel {

namespace {

constexpr int LinesPerRecord = 8;

QString withoutTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    return text.left(end);
}

// value gives an empty string past the end of the list, so a record cut short needs no special
// case.
MailerRecord recordOf(const QStringList& lines) {
    MailerRecord record;
    record.name = lines.value(0);
    record.windowTitle = withoutTrailingBlanks(lines.value(1));
    for (int k = 0; k < int(record.headers.size()); ++k) {
        record.headers[k] = withoutTrailingBlanks(lines.value(2 + k));
    }
    return record;
}

bool allBlank(const QStringList& lines) {
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

}  // namespace

MailerList LoadMailerList(const QString& programDirectory) {
    MailerList list;
    QFile file(joinPath(programDirectory, MailerListFileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        list.error =
            file.exists() ? QStringLiteral("Permission denied") : QStringLiteral("File not found");
        return list;
    }
    QTextStream in(&file);
    // A line after a record that is not its script: the next record's first.
    std::optional<QString> readAhead;
    // The carried line can be the last one in the file, so the end of the stream alone must not
    // stop the loop.
    while ((readAhead || !in.atEnd()) && list.records.size() < MailerButtonCount) {
        QStringList lines;
        if (readAhead) {
            // The exchange empties readAhead, so the line is not used twice.
            lines.append(*std::exchange(readAhead, std::nullopt));
        }
        while (lines.size() < LinesPerRecord && !in.atEnd()) {
            lines.append(in.readLine());
        }
        // Fewer than eight lines means the file has ended, so continuing ends the loop. Eight
        // blank lines still make a record.
        if (lines.size() < LinesPerRecord && allBlank(lines)) {
            continue;
        }
        MailerRecord record = recordOf(lines);
        if (!in.atEnd()) {
            QString next = in.readLine();
            if (next.startsWith(MailerScriptPrefix)) {
                record.script = next.mid(MailerScriptPrefix.size());
            } else {
                readAhead = std::move(next);
            }
        }
        list.records.append(record);
    }
    return list;
}

}  // namespace nimbrel
