/*
 * Finds the shipped PGP launchers and their front end by probing fixed places on disk, in order,
 * where the first hit wins. The launcher search builds its candidate list from the program
 * directory and the running executable's folder, then tests each; the front end is looked for
 * relative to the executable alone. Nothing is cached, so each call looks at the disk again.
 */
#include "platform/BundledPgp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/ProgramPaths.h"

namespace nimbrel {

namespace {

const QString LauncherName = QStringLiteral("nmpgp.pif");

QString runningExecutableDirectory() {
    // applicationDirPath needs an application object; without one the empty result leaves out the
    // installation's folder.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

}  // namespace

QStringList bundledPgpCandidates(const QString& programDirectory,
                                 const QString& executableDirectory) {
    QStringList candidates{programDirectory};
    if (!executableDirectory.isEmpty()) {
        // For /usr/bin this gives /usr/share/nimbrel.
        candidates.append(
            QDir::cleanPath(executableDirectory + QStringLiteral("/../share/nimbrel")));
    }
    candidates.append(QStringLiteral(NIMBREL_SOURCE_DATA_DIR));
    return candidates;
}

QString firstFolderWithLaunchers(const QStringList& candidates) {
    for (const QString& folder : candidates) {
        if (!folder.isEmpty() && QFileInfo(joinPath(folder, LauncherName)).isFile()) {
            return QDir::toNativeSeparators(QDir::cleanPath(folder));
        }
    }
    return QString();
}

QString bundledPgpDirectory(const QString& programDirectory) {
    return firstFolderWithLaunchers(
        bundledPgpCandidates(programDirectory, runningExecutableDirectory()));
}

QString bundledPgpProgram(const QString& executableDirectory) {
    const QStringList candidates{
        executableDirectory + QStringLiteral("/nimbrel-pgp"),
        executableDirectory + QStringLiteral("/../tools/nimbrel-pgp/nimbrel-pgp"),
    };
    for (const QString& candidate : candidates) {
        const QFileInfo file(candidate);
        // A file without execute permission is passed over, and the next place is tried.
        if (file.isFile() && file.isExecutable()) {
            return QDir::cleanPath(file.absoluteFilePath());
        }
    }
    return QString();
}

}  // namespace nimbrel
