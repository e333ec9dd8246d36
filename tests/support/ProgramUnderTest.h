#pragma once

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

}  // namespace nimbrel
