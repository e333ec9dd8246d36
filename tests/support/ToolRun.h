#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>

namespace nimbrel {

// What a tool run by a test gave back; exitCode -1 when it did not start, crashed or hung.
struct ToolRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs a tool to its end in a nested event loop; a tool that hangs is killed at the limit.
ToolRun runTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment,
                std::chrono::seconds limit = std::chrono::seconds(60));

// The whole file, or nothing when it cannot be read.
QByteArray fileBytes(const QString& path);
bool writeFileBytes(const QString& path, const QByteArray& bytes);

// Waits for the one visible window whose title matches the xdotool pattern on the display of
// that environment. Its window id, or "" with the reason (none, or several) in *error.
QString waitForOneWindow(const QProcessEnvironment& display, const QString& titlePattern,
                         QString* error, std::chrono::milliseconds limit);

// Waits for the one visible window whose title matches the xdotool pattern on the display of
// that environment and activates it. Its window id, or "" with the reason in *error.
QString activateWindowNamed(const QProcessEnvironment& display, const QString& titlePattern,
                            QString* error, std::chrono::seconds limit = std::chrono::seconds(30));

// "" when the program is on the search path, else a message saying how to get it.
QString toolNeeded(const QString& name);

}  // namespace nimbrel
