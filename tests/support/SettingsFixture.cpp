/*
 * Points the program state at a temporary directory and reads the settings file back as plain
 * text, independently of the store, so a test sees what really reached the disk. The settings
 * member is constructed from state before the constructor body runs, so the two paths are set only
 * after that.
 */
#include "tests/support/SettingsFixture.h"

#include "platform/ProgramPaths.h"

#include <QFile>

namespace nimbrel {

SettingsFixture::SettingsFixture() {
    state.ProgramDirectory = directory.path();
    state.SettingsFilePath = joinPath(directory.path(), state.SettingsFileName);
}

QStringList SettingsFixture::storedKeys() const {
    QFile file(state.SettingsFilePath);
    QStringList keys;
    // A missing file gives an empty list, just like a file without keys.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return keys;
    }
    QString section;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
        } else if (line.contains(QLatin1Char('='))) {
            // Only the first equals sign splits the line: "Sign = a=b" under [Mail] becomes
            // "Mail/Sign=a=b".
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            keys.append(section + QLatin1Char('/') + line.left(equals).trimmed() +
                        QLatin1Char('=') + line.mid(equals + 1).trimmed());
        }
    }
    return keys;
}

void SettingsFixture::writeDataFile(const QString& name, const QByteArray& content) const {
    QFile file(joinPath(directory.path(), name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size()) {
        qFatal("cannot write the test file %s", qPrintable(name));
    }
}

}  // namespace nimbrel
