#include "core/mail/MailerList.h"

#include "platform/ProgramPaths.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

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
    QString pending;  // a line read ahead that did not hold a script: the next record's first
    bool hasPending = false;
    while ((hasPending || !in.atEnd()) && list.records.size() < MailerButtonCount) {
        QStringList lines;
        if (hasPending) {
            lines.append(pending);
            hasPending = false;
        }
        while (lines.size() < LinesPerRecord && !in.atEnd()) {
            lines.append(in.readLine());
        }
        if (lines.size() < LinesPerRecord && allBlank(lines)) {
            continue;
        }
        MailerRecord record = recordOf(lines);
        if (!in.atEnd()) {
            pending = in.readLine();
            if (pending.startsWith(MailerScriptPrefix)) {
                record.script = pending.mid(MailerScriptPrefix.size());
            } else {
                hasPending = true;
            }
        }
        list.records.append(record);
    }
    return list;
}

}  // namespace nimbrel
