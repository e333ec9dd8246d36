/*
 * Locates the folder of shipped data files and fills the program directory from it.
 * ShippedDataCandidates gives the folders in order of preference, FindShippedData picks one, and
 * SeedProgramDirectory takes an empty choice as nothing to copy.
 */
#include "core/commands/ProgramHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"

namespace nimbrel {

QString FindShippedData(const QStringList& candidates) {
    for (const QString& folder : candidates) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            return QDir::cleanPath(folder);
        }
    }
    return QString();
}

QStringList ShippedDataCandidates(const QString& executableDirectory, const QString& fallback) {
    // cleanPath resolves the ".." in the text of the path, so "/opt/app/bin" gives
    // "/opt/app/share/nimbrel".
    return {QDir::cleanPath(executableDirectory + QStringLiteral("/../share/nimbrel")), fallback};
}

QStringList SeedProgramDirectory(const QString& programDirectory, const QString& shippedData) {
    if (!makePrivateFolder(programDirectory)) {
        throw RuntimeFailure(QStringLiteral("Path not found"));
    }
    QStringList copied;
    if (shippedData.isEmpty()) {
        return copied;
    }
    const QDir source(shippedData);
    QDirIterator files(shippedData, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString name = source.relativeFilePath(from);
        const QString to = joinPath(programDirectory, name);
        // Skipping what exists protects the user's edits and lets a repeated call copy just the
        // files still absent.
        if (QFileInfo::exists(to)) {
            continue;
        }
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile file(from);
        // An installed copy may be read-only; the user's own copy must stay writable.
        const auto permissions =
            QFile::permissions(from) | QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // A throw here leaves the files copied so far in place; the next call skips them and goes
        // on.
        if (!file.copy(to) || !QFile::setPermissions(to, permissions)) {
            throw RuntimeFailure(QStringLiteral("Permission denied"));
        }
        copied.append(name);
    }
    // The directory iterator promises no order, so sorting keeps the result stable.
    copied.sort();
    return copied;
}

}  // namespace nimbrel
