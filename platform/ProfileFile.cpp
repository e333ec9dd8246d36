/*
 * Reads and writes single keys in an INI-style settings file. Each call loads the whole file
 * afresh into lines stripped of their line ends, finds the section and then the key inside it, and
 * keeps nothing between calls. Reader and writer share the same matching helpers, so both settle
 * on the first matching section and the first matching key in it. A write puts the whole file
 * back, leaving lines it does not touch in place.
 */
#include "platform/ProfileFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <optional>

namespace {

struct Lines {
    QStringList lines;
    QString lineEnd = QStringLiteral("\r\n");
    bool endsWithBreak = true;
};

// Reads the file into lines; nullopt when it exists but cannot be read. A missing file is empty.
std::optional<Lines> readLines(const QString& filePath) {
    Lines result;
    QFile file(filePath);
    if (!file.exists()) {
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QString text = QString::fromLocal8Bit(file.readAll());
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    if (text.isEmpty()) {
        return result;
    }
    // Only a file with no CR LF at all keeps bare LF; a mixed file is written back with CR LF
    // throughout.
    if (!text.contains(QLatin1String("\r\n")) && text.contains(QLatin1Char('\n'))) {
        result.lineEnd = QStringLiteral("\n");
    }
    result.lines = text.split(QLatin1Char('\n'));
    result.endsWithBreak = text.endsWith(QLatin1Char('\n'));
    // Splitting "a\nb\n" gives "a", "b" and an empty piece that is no line; kept, it would add a
    // blank line at every write.
    if (result.endsWithBreak) {
        result.lines.removeLast();
    }
    for (QString& line : result.lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    return result;
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<QString> sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) {
        return std::nullopt;
    }
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    // A missing "]" is tolerated: "[Mail" and "[ Mail ] x" both name the section "Mail".
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

bool isKeyLine(const QString& line, const QString& key) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Only the part before the first "=" counts, so a line ";key=1" does not match "key".
    return eq >= 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

// Index of the first "[section]" line, or -1.
qsizetype findSection(const QStringList& lines, const QString& section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines.at(i));
        if (name && name->compare(section, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

namespace ProfileFile {

QString readString(const QString& filePath, const QString& section, const QString& key,
                   const QString& defaultValue, int bufferSize) {
    const auto read = readLines(filePath);
    QString value = defaultValue;
    if (read) {
        const QStringList& lines = read->lines;
        const qsizetype start = findSection(lines, section);
        if (start >= 0) {
            // The next section header ends the search, so a key of the same name further down is
            // not taken.
            for (qsizetype i = start + 1; i < lines.size() && !sectionName(lines.at(i)); ++i) {
                if (isKeyLine(lines.at(i), key)) {
                    const QString& line = lines.at(i);
                    value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
                    break;
                }
            }
        }
    }
    // One place is held back as for a terminating null: size 10 gives at most 9 characters, size 0
    // none. The default is cut the same way.
    return value.left(std::max(0, bufferSize - 1));
}

bool writeString(const QString& filePath, const QString& section, const QString& key,
                 const QString& value) {
    auto read = readLines(filePath);
    // Stopping here keeps an existing file that could not be read from being replaced by one
    // holding just this entry.
    if (!read) {
        return false;
    }
    QStringList& lines = read->lines;
    const QString entry = key + QLatin1Char('=') + value;
    const qsizetype start = findSection(lines, section);
    if (start < 0) {
        // Sets a new section off with a blank line, unless the file is empty or already ends in
        // one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) {
            lines.append(QString());
        }
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entry);
    } else {
        qsizetype end = start + 1;
        qsizetype lastContent = start;
        bool replaced = false;
        for (; end < lines.size() && !sectionName(lines.at(end)); ++end) {
            if (isKeyLine(lines.at(end), key)) {
                lines[end] = entry;
                replaced = true;
                break;
            }
            if (!lines.at(end).trimmed().isEmpty()) {
                lastContent = end;
            }
        }
        if (!replaced) {
            // Goes in after the section's last non-blank line: with "[A]", "x=1", "", "[B]" the
            // entry lands at index 2, ahead of the blank line.
            lines.insert(lastContent + 1, entry);
        }
    }

    // QSaveFile writes to a temporary file and replaces the old one only in commit(), which also
    // reports an earlier write error, so a failed write leaves the old settings intact.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QString text = lines.join(read->lineEnd) + read->lineEnd;
    file.write(text.toLocal8Bit());
    return file.commit();
}

}  // namespace ProfileFile
