#include "platform/ProfileFile.h"

#include "platform/FileReplace.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace nimbrel {

// The file is handled as bytes, line by line, each line keeping its own line end: a write
// changes only the line of its key (or adds one), so bytes the program does not understand and
// the user's own layout survive untouched.

namespace {

// A line is a view: of the bytes read from the file, or of a line the writer made. A file of
// many megabytes is then read without a copy of each line, and a profile is copied without
// copying its text.
struct Line {
    QByteArrayView text;  // without its line end
    QByteArrayView end;   // "\r\n", "\n" or "" for a last line without a break
};

const QByteArrayView Crlf = "\r\n";
const QByteArrayView Lf = "\n";
const QByteArrayView Utf8ByteOrderMark = "\xEF\xBB\xBF";

struct Profile {
    QByteArray data;         // the file as read
    QList<QByteArray> made;  // the lines the writer made; copies of a profile share them
    QList<Line> lines;
    QByteArrayView lineEnd = Crlf;  // for lines the writer adds
    QByteArrayView byteOrderMark;   // a UTF-8 mark in front of the first line, written back

    // A view of text that lives as long as the profile and its copies.
    QByteArrayView keep(const QByteArray& text) {
        made.append(text);
        return made.constLast();
    }
};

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
    profile.data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    const QByteArrayView data = profile.data;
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
            line.text = data.sliced(start);
            start = data.size();
        } else {
            const bool crlf = lf > start && data.at(lf - 1) == '\r';
            line.text = data.sliced(start, lf - start - (crlf ? 1 : 0));
            line.end = crlf ? Crlf : Lf;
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
std::optional<QString> sectionName(QByteArrayView line) {
    qsizetype first = 0;
    while (first < line.size() && std::isspace(static_cast<unsigned char>(line.at(first)))) {
        ++first;
    }
    if (first == line.size() || line.at(first) != '[') {
        return std::nullopt;  // most lines: told apart without a copy
    }
    const QByteArrayView t = line.trimmed();
    const qsizetype close = t.indexOf(']');
    return QString::fromLocal8Bit(close < 0 ? t.sliced(1) : t.sliced(1, close - 1)).trimmed();
}

// The key name of an entry line ("name=value"), or nullopt for a line without "=".
std::optional<QString> keyName(QByteArrayView line) {
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(line.first(eq)).trimmed();
}

// Where each section starts, by its name folded to one case: its first "[section]" line. The
// keys of a section are looked for in its lines when asked for, so the file's keys need no
// table of their own.
using ProfileIndex = QHash<QString, qsizetype>;

ProfileIndex indexOf(const QList<Line>& lines) {
    ProfileIndex index;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines.at(i).text)) {
            const QString folded = name->toCaseFolded();
            if (!index.contains(folded)) {
                index.insert(folded, i);  // the first of a name counts
            }
        }
    }
    return index;
}

// The line of the first "[section]" line, or -1.
qsizetype findSection(const ProfileIndex& index, const QString& section) {
    return index.value(section.toCaseFolded(), -1);
}

// The line of the first entry for key in the first section of that name, or -1.
qsizetype findKey(const QList<Line>& lines, const ProfileIndex& index, const QString& section,
                  const QString& key) {
    const qsizetype start = findSection(index, section);
    if (start < 0) {
        return -1;
    }
    for (qsizetype i = start + 1; i < lines.size() && !sectionName(lines.at(i).text); ++i) {
        const auto name = keyName(lines.at(i).text);
        if (name && name->compare(key, Qt::CaseInsensitive) == 0) {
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
QString valueOf(QByteArrayView stored) {
    QByteArrayView value = stored.trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.sliced(1, value.size() - 2);
    }
    return QString::fromLocal8Bit(value);
}

// The index moves with the lines, so a write need not read the whole file again for it.
void insertLine(Profile& profile, ProfileIndex& index, qsizetype at, const QByteArray& text) {
    // The line before the new one needs a break of its own if it was the file's last.
    if (at > 0 && profile.lines[at - 1].end.isEmpty()) {
        profile.lines[at - 1].end = profile.lineEnd;
    }
    profile.lines.insert(at, Line{profile.keep(text), profile.lineEnd});
    for (qsizetype& start : index) {
        if (start >= at) {
            ++start;
        }
    }
    if (const auto name = sectionName(text)) {
        index.insert(name->toCaseFolded(), at);  // only ever a section the file lacked
    }
}

// The file's identity and version on disk: a change of any of them means someone else wrote it.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& filePath) {
    struct stat info {};
    FileStamp stamp;
    if (::stat(QFile::encodeName(filePath).constData(), &info) != 0) {
        return stamp;
    }
    const auto ns = [](const timespec& t) {
        return std::int64_t(t.tv_sec) * 1'000'000'000 + std::int64_t(t.tv_nsec);
    };
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modifiedNs = ns(info.st_mtim);
    stamp.changedNs = ns(info.st_ctim);
    return stamp;
}

QByteArray fileBytesOf(const Profile& profile) {
    const QList<Line>& lines = profile.lines;
    qsizetype size = profile.byteOrderMark.size();
    for (const Line& line : lines) {
        size += line.text.size() + line.end.size();
    }
    QByteArray data(size, Qt::Uninitialized);
    char* to = data.data();
    const auto put = [&to](QByteArrayView bytes) {
        if (!bytes.isEmpty()) {
            std::memcpy(to, bytes.data(), size_t(bytes.size()));
            to += bytes.size();
        }
    };
    put(profile.byteOrderMark);
    for (const Line& line : lines) {
        put(line.text);
        put(line.end);
    }
    return data;
}

bool replaceWith(const QString& filePath, const Profile& profile) {
    // The settings name the nym beside the user's address and real name: nobody else may read
    // them.
    return replaceFile(filePath, fileBytesOf(profile), FileAccess::OwnerOnly).isEmpty();
}

// Puts key=value into the profile and its index; false when it is stored just so already.
bool store(Profile& profile, ProfileIndex& index, const QString& section, const QString& key,
           const QString& value) {
    QList<Line>& lines = profile.lines;
    const QByteArray entry = key.toLocal8Bit() + '=' + singleLine(value);
    const qsizetype start = findSection(index, section);
    if (start < 0) {
        if (!lines.isEmpty() && !lines.constLast().text.trimmed().isEmpty()) {
            insertLine(profile, index, lines.size(), QByteArray());
        }
        insertLine(profile, index, lines.size(), '[' + section.toLocal8Bit() + ']');
        insertLine(profile, index, lines.size(), entry);
        return true;
    }
    if (const qsizetype at = findKey(lines, index, section, key); at >= 0) {
        if (lines.at(at).text == entry) {
            return false;
        }
        lines[at].text = profile.keep(entry);
        return true;
    }
    qsizetype lastContent = start;
    for (qsizetype i = start + 1; i < lines.size() && !sectionName(lines.at(i).text); ++i) {
        if (!lines.at(i).text.trimmed().isEmpty()) {
            lastContent = i;
        }
    }
    insertLine(profile, index, lastContent + 1, entry);
    return true;
}

}  // namespace

struct CachedProfileFile::Loaded {
    FileStamp stamp;
    std::optional<Profile> profile;  // nullopt: the file exists but cannot be read
    ProfileIndex index;
};

CachedProfileFile::CachedProfileFile(QString filePath) : m_filePath(std::move(filePath)) {}

CachedProfileFile::~CachedProfileFile() = default;

CachedProfileFile::Loaded* CachedProfileFile::current() {
    const FileStamp stamp = stampOf(m_filePath);
    if (!m_loaded || !(m_loaded->stamp == stamp)) {
        auto loaded = std::make_unique<Loaded>();
        loaded->stamp = stamp;
        loaded->profile = readProfile(m_filePath);
        if (loaded->profile) {
            loaded->index = indexOf(loaded->profile->lines);
            // Someone else wrote the file meanwhile: the held writes go on top of theirs.
            for (const HeldWrite& held : m_held) {
                store(*loaded->profile, loaded->index, held.section, held.key, held.value);
            }
        }
        m_loaded = std::move(loaded);
    }
    return m_loaded->profile ? m_loaded.get() : nullptr;
}

QString CachedProfileFile::readString(const QString& section, const QString& key,
                                      const QString& defaultValue, int bufferSize) {
    QString value = defaultValue;
    if (const Loaded* loaded = current()) {
        if (const qsizetype at = findKey(loaded->profile->lines, loaded->index, section, key);
            at >= 0) {
            const QByteArrayView line = loaded->profile->lines.at(at).text;
            value = valueOf(line.sliced(line.indexOf('=') + 1));
        }
    }
    return value.left(std::max(0, bufferSize - 1));
}

bool CachedProfileFile::writeString(const QString& section, const QString& key,
                                    const QString& value) {
    Loaded* loaded = current();
    if (loaded == nullptr) {
        return false;
    }
    if (m_holding) {
        if (store(*loaded->profile, loaded->index, section, key, value)) {
            m_held.append(HeldWrite{section, key, value});
        }
        return true;
    }
    // Changed on a copy: what is kept stays the file's contents when the write fails.
    Profile updated = *loaded->profile;
    ProfileIndex updatedIndex = loaded->index;
    if (!store(updated, updatedIndex, section, key, value)) {
        return true;  // already stored just so: the file stays as it is, unwritten
    }
    if (!replaceWith(m_filePath, updated)) {
        return false;
    }
    loaded->index = std::move(updatedIndex);
    loaded->profile = std::move(updated);
    loaded->stamp = stampOf(m_filePath);
    return true;
}

void CachedProfileFile::holdWrites() {
    m_holding = true;
}

bool CachedProfileFile::commitHeldWrites() {
    m_holding = false;
    if (m_held.isEmpty()) {
        return true;
    }
    Loaded* loaded = current();
    const bool stored = loaded != nullptr && replaceWith(m_filePath, *loaded->profile);
    m_held.clear();
    if (stored) {
        loaded->stamp = stampOf(m_filePath);
    } else {
        m_loaded.reset();  // what is kept has writes the file lacks: read it again
    }
    return stored;
}

namespace ProfileFile {

QString readString(const QString& filePath, const QString& section, const QString& key,
                   const QString& defaultValue, int bufferSize) {
    return CachedProfileFile(filePath).readString(section, key, defaultValue, bufferSize);
}

bool writeString(const QString& filePath, const QString& section, const QString& key,
                 const QString& value) {
    return CachedProfileFile(filePath).writeString(section, key, value);
}

}  // namespace ProfileFile

}  // namespace nimbrel
