#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace nimbrel {

// The program's main window as xdotool patterns match its title.
extern const QString MainWindowPattern;

// Starts the built program (NIMBREL_EXE) on that home without the splash pause, its output
// passed through, and activates its main window on the display the environment names. The
// window's id, or "" with the reason in *error.
QString startProgramUnderTest(QProcess& program, const QProcessEnvironment& environment,
                              const QString& home, QString* error);

// The settings of a configured installation that sends over SMTP to 127.0.0.1, so that no
// first-run dialog comes up. "Auto-close PGP" is on: the PGP console goes after each clean run,
// and the keys typed next reach the main window again.
struct SendingSettings {
    QString pgpDirectory;
    QString ownUserId;
    QString tempFileBase;
    double serverDelaySeconds = 0;
    QString emailAddress;
    QString realName;
};
QByteArray sendingSettingsFile(const SendingSettings& settings);

// The environment of the program on the display `base` names (xcb), with its keys in gnupgHome,
// the built front end in batch mode and the SMTP server on smtpPort. The key listing goes through
// the launcher, never through a command interpreter, and nothing outside the test names another
// home or PGP directory.
QProcessEnvironment sendingProgramEnvironment(const QProcessEnvironment& base,
                                              const QString& gnupgHome, quint16 smtpPort);

}  // namespace nimbrel
