#include "core/text/TextHelpers.h"

#include "platform/FailureReport.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>

namespace nimbrel {

namespace {

constexpr qint64 WipeBlockSize = 4096;

// Writes one block at pos and pushes it past every cache, so the disk really holds it before
// the next pass covers it.
void writeBlockAt(QFile& file, qint64 pos, const QByteArray& block) {
    if (!file.seek(pos) || file.write(block) != block.size() || !file.flush() ||
        ::fsync(file.handle()) != 0) {
        throw RuntimeFailure(QStringLiteral("Device I/O"));
    }
}

}  // namespace

QStringView FirstWord(QStringView text) {
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.first(blank);
}

QString FirstWord(const QString& text) {
    const QStringView word = FirstWord(QStringView(text));
    return word.size() == text.size() ? text : word.toString();
}

QString FirstToken(QString& text, const QString& delimiter) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    text.truncate(end);
    if (text.isEmpty()) {
        return QString();
    }
    const qsizetype at = delimiter.isEmpty() ? -1 : text.indexOf(delimiter);
    return at < 0 ? text : text.left(at);
}

int CountChar(const QString& text, QChar c) {
    return static_cast<int>(text.count(c));
}

bool FileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void WipeFile(const QString& path) {
    // A missing file is a failure for the caller to report; opening it for writing would
    // quietly create it.
    if (!FileExists(path)) {
        throw RuntimeFailure(QStringLiteral("File not found"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        throw RuntimeFailure(QStringLiteral("Permission denied"));
    }
    const QByteArray xs(WipeBlockSize, 'X');
    const QByteArray blanks(WipeBlockSize, ' ');
    const qint64 blocks = file.size() / WipeBlockSize + 1;
    for (qint64 i = 0; i < blocks; ++i) {
        const qint64 pos = i * WipeBlockSize;
        writeBlockAt(file, pos, xs);
        writeBlockAt(file, pos, blanks);
    }
    file.close();
    if (!QFile::remove(path)) {
        throw RuntimeFailure(QStringLiteral("Permission denied"));
    }
}

}  // namespace nimbrel
