#include "platform/ProfileFile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <optional>

namespace nimbrel {

// The file is handled as bytes, line by line, each line keeping its own line end: a write
// changes only the line of its key (or adds one), so bytes the program does not understand and
// the user's own layout survive untouched.

namespace {

struct Line {
    QByteArray text;  // without its line end
    QByteArray end;   // "\r\n", "\n" or "" for a last line without a break
};

struct Profile {
    QList<Line> lines;
    QByteArray lineEnd = "\r\n";  // for lines the writer adds
    QByteArray byteOrderMark;     // a UTF-8 mark in front of the first line, written back
};

const QByteArray Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Reads the file; nullopt when it exists but cannot be read. A missing file reads as empty.
std::optional<Profile> readProfile(const QString& filePath) {
    Profile profile;
    QFile file(filePath);
    if (!file.exists()) {
        return profile;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    bool sawLineEnd = false;
    qsizetype start = 0;
    // Editors that save UTF-8 with a mark would otherwise hide the first section's name.
    if (data.startsWith(Utf8ByteOrderMark)) {
        profile.byteOrderMark = Utf8ByteOrderMark;
        start = Utf8ByteOrderMark.size();
    }
    while (start < data.size()) {
        const qsizetype lf = data.indexOf('\n', start);
        Line line;
        if (lf < 0) {
            line.text = data.mid(start);
            start = data.size();
        } else {
            const bool crlf = lf > start && data.at(lf - 1) == '\r';
            line.text = data.mid(start, lf - start - (crlf ? 1 : 0));
            line.end = crlf ? QByteArray("\r\n") : QByteArray("\n");
            if (!sawLineEnd) {
                profile.lineEnd = line.end;
                sawLineEnd = true;
            }
            start = lf + 1;
        }
        profile.lines.append(line);
    }
    return profile;
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<QString> sectionName(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    if (!t.startsWith('[')) {
        return std::nullopt;
    }
    const qsizetype close = t.indexOf(']');
    return QString::fromLocal8Bit(close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// The position of the "=" when line is an entry for key, else -1.
qsizetype keyEquals(const QByteArray& line, const QString& key) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) {
        return -1;
    }
    const QString name = QString::fromLocal8Bit(line.left(eq)).trimmed();
    return name.compare(key, Qt::CaseInsensitive) == 0 ? eq : -1;
}

// Index of the first "[section]" line, or -1.
qsizetype findSection(const QList<Line>& lines, const QString& section) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines.at(i).text);
        if (name && name->compare(section, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// Values are single lines; a line break inside one would start new entries in the file.
QByteArray singleLine(const QString& value) {
    QByteArray bytes = value.toLocal8Bit();
    bytes.replace('\r', ' ');
    bytes.replace('\n', ' ');
    return bytes;
}

// A value as the profile functions return it: trimmed, and without one pair of matching quotes
// around it (a value that must keep its blanks at either end is written so).
QString valueOf(const QByteArray& stored) {
    QByteArray value = stored.trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return QString::fromLocal8Bit(value);
}

void insertLine(Profile& profile, qsizetype at, const QByteArray& text) {
    // The line before the new one needs a break of its own if it was the file's last.
    if (at > 0 && profile.lines[at - 1].end.isEmpty()) {
        profile.lines[at - 1].end = profile.lineEnd;
    }
    profile.lines.insert(at, Line{text, profile.lineEnd});
}

}  // namespace

namespace ProfileFile {

QString readString(const QString& filePath, const QString& section, const QString& key,
                   const QString& defaultValue, int bufferSize) {
    const auto profile = readProfile(filePath);
    QString value = defaultValue;
    if (profile) {
        const QList<Line>& lines = profile->lines;
        const qsizetype start = findSection(lines, section);
        if (start >= 0) {
            for (qsizetype i = start + 1; i < lines.size() && !sectionName(lines.at(i).text); ++i) {
                const qsizetype eq = keyEquals(lines.at(i).text, key);
                if (eq >= 0) {
                    value = valueOf(lines.at(i).text.mid(eq + 1));
                    break;
                }
            }
        }
    }
    return value.left(std::max(0, bufferSize - 1));
}

bool writeString(const QString& filePath, const QString& section, const QString& key,
                 const QString& value) {
    auto profile = readProfile(filePath);
    if (!profile) {
        return false;
    }
    QList<Line>& lines = profile->lines;
    const QByteArray entry = key.toLocal8Bit() + '=' + singleLine(value);
    const qsizetype start = findSection(lines, section);
    if (start < 0) {
        if (!lines.isEmpty() && !lines.constLast().text.trimmed().isEmpty()) {
            insertLine(*profile, lines.size(), QByteArray());
        }
        insertLine(*profile, lines.size(), '[' + section.toLocal8Bit() + ']');
        insertLine(*profile, lines.size(), entry);
    } else {
        qsizetype lastContent = start;
        bool replaced = false;
        for (qsizetype i = start + 1; i < lines.size() && !sectionName(lines.at(i).text); ++i) {
            if (keyEquals(lines.at(i).text, key) >= 0) {
                if (lines.at(i).text == entry) {
                    // Already stored just so: the file stays as it is, unwritten.
                    return true;
                }
                lines[i].text = entry;
                replaced = true;
                break;
            }
            if (!lines.at(i).text.trimmed().isEmpty()) {
                lastContent = i;
            }
        }
        if (!replaced) {
            insertLine(*profile, lastContent + 1, entry);
        }
    }

    QByteArray data = profile->byteOrderMark;
    for (const Line& line : lines) {
        data += line.text + line.end;
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        return false;
    }
    return file.commit();
}

}  // namespace ProfileFile

}  // namespace nimbrel
