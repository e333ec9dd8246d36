#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>

namespace nimbrel {

// A command-line tool run to its end by an end-to-end test.
struct ToolRun {
    int exitCode = -1;  // -1 when it could not start, crashed or was killed at the limit
    QByteArray output;
    QByteArray errors;
};

// Runs a tool in a nested event loop; a tool that hangs is killed at the limit.
ToolRun runTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment,
                std::chrono::seconds limit = std::chrono::seconds(60));

// The whole file, or nothing when it cannot be read.
QByteArray fileBytes(const QString& path);
bool writeFileBytes(const QString& path, const QByteArray& bytes);

// "" when the tool is on the search path, else a message that names it.
QString toolNeeded(const QString& name);

}  // namespace nimbrel
