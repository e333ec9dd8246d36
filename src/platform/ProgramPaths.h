#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// Where the program keeps its data files and its settings file.
//
// The program directory holds the data files (CPMAILERS.TXT, PUBKEYS.OUT, smtplog.txt, ...).
// By default it is $XDG_DATA_HOME/nimbrel and the settings live in $XDG_CONFIG_HOME/nimbrel;
// "--home DIR" or NIMBREL_HOME makes DIR both at once.
class ProgramPaths {
  public:
    // Reads "--home DIR" from the arguments, else NIMBREL_HOME, else the XDG defaults.
    static ProgramPaths fromArguments(const QStringList& arguments);
    // Both folders in one directory (tests, portable installs).
    static ProgramPaths inHome(const QString& home);

    const QString& programDirectory() const { return m_programDirectory; }
    const QString& settingsDirectory() const { return m_settingsDirectory; }
    // Full path of a bare settings file name such as "NIMBREL.INI".
    QString settingsFile(const QString& bareName) const;
    // Full path of a file in the program directory.
    QString dataFile(const QString& name) const;

    // Creates both folders when missing, and makes them the owner's alone (mode 0700): the
    // settings and data files link the nym to the person. False when that fails.
    bool ensureExists() const;

  private:
    QString m_programDirectory;
    QString m_settingsDirectory;
};

// Creates the folder (and its parents) when missing and narrows it to mode 0700.
bool makePrivateFolder(const QString& path);

// Joins a folder and a name with the native separator.
QString joinPath(const QString& directory, const QString& name);

// Stands for "the name contains a drive": an absolute path on this system.
bool hasDrive(const QString& path);

}  // namespace nimbrel
