/*
 * Settles the program and settings folders from the command line, the environment or the XDG
 * defaults, and builds file paths below them. The factories only compute strings; folders are
 * created when ensureExists is called.
 */
#include "platform/ProgramPaths.h"

#include <QDir>
#include <QFile>

namespace nimbrel {

namespace {

QString xdgFolder(const char* variable, const QString& fallbackBelowHome) {
    QString base = qEnvironmentVariable(variable);
    // A variable that is set but empty counts as unset.
    if (base.isEmpty()) {
        base = QDir::homePath() + fallbackBelowHome;
    }
    return joinPath(base, QStringLiteral("nimbrel"));
}

}  // namespace

ProgramPaths ProgramPaths::inHome(const QString& home) {
    ProgramPaths paths;
    // Made absolute at once, so a later change of working directory does not move the folders:
    // "x/../data" started in /srv gives /srv/data.
    paths.m_programDirectory = QDir::cleanPath(QDir(home).absolutePath());
    paths.m_settingsDirectory = paths.m_programDirectory;
    return paths;
}

ProgramPaths ProgramPaths::fromArguments(const QStringList& arguments) {
    // The first "--home" with an argument after it wins; as the last argument it is passed over
    // and the environment decides.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--home")) {
            return inHome(arguments.at(i + 1));
        }
    }
    const QString home = qEnvironmentVariable("NIMBREL_HOME");
    if (!home.isEmpty()) {
        return inHome(home);
    }
    ProgramPaths paths;
    paths.m_programDirectory = xdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    paths.m_settingsDirectory = xdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"));
    return paths;
}

QString ProgramPaths::settingsFile(const QString& bareName) const {
    return joinPath(m_settingsDirectory, bareName);
}

QString ProgramPaths::dataFile(const QString& name) const {
    return joinPath(m_programDirectory, name);
}

bool makePrivateFolder(const QString& path) {
    // mkpath also succeeds for a folder that exists, so its mode is narrowed again on each call;
    // parents keep theirs.
    return QDir().mkpath(path) &&
           QFile::setPermissions(
               path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool ProgramPaths::ensureExists() const {
    return makePrivateFolder(m_programDirectory) && makePrivateFolder(m_settingsDirectory);
}

QString joinPath(const QString& directory, const QString& name) {
    if (directory.isEmpty()) {
        return name;
    }
    // "/a" and "/a/" with "b" both give "/a/b".
    if (directory.endsWith(QLatin1Char('/'))) {
        return directory + name;
    }
    return directory + QLatin1Char('/') + name;
}

bool hasDrive(const QString& path) {
    return QDir::isAbsolutePath(path);
}

}  // namespace nimbrel
