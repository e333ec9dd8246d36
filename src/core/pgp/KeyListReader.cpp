#include "core/pgp/KeyListReader.h"

#include "platform/ProgramPaths.h"

#include <QDir>
#include <QFileInfo>

namespace nimbrel {

namespace {

const QString KeyListName = QStringLiteral("PUBKEYS.OUT");

// Drops everything up to and including the first blank; a text without one stays whole.
QString afterFirstBlank(const QString& text) {
    return text.mid(text.indexOf(QLatin1Char(' ')) + 1);
}

}  // namespace

QString keyListFilePath(const QString& programDirectory) {
    QString exact = joinPath(programDirectory, KeyListName);
    if (QFileInfo::exists(exact)) {
        return exact;
    }
    // Name filters match without regard to letter case.
    const QStringList anyCase = QDir(programDirectory).entryList({KeyListName}, QDir::Files);
    return anyCase.isEmpty() ? exact : joinPath(programDirectory, anyCase.first());
}

QStringList keyListUserIds(const QStringList& lines, QLatin1StringView kind) {
    QStringList userIds;
    for (const QString& line : lines) {
        if (!line.startsWith(kind)) {
            continue;
        }
        QString rest = line;
        for (int i = 0; i < 4; ++i) {
            rest = afterFirstBlank(rest);
        }
        // A three-digit key size leaves one blank more before it.
        if (line.size() >= 6 && line.at(5) == QLatin1Char(' ')) {
            rest = afterFirstBlank(rest);
        }
        userIds.append(rest);
    }
    return userIds;
}

}  // namespace nimbrel
