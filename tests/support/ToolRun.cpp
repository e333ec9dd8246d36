/*
 * Runs external programs while the event loop keeps turning, and builds the window helpers on top
 * of that. runTool() turns each outcome into a ToolRun; waitForOneWindow() repeats an xdotool
 * search through it, and activateWindowNamed() adds the activation once a single window is found.
 */
#include "tests/support/ToolRun.h"

#include "platform/EventWait.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace nimbrel {

ToolRun runTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, std::chrono::seconds limit) {
    QProcess process;
    process.setProcessEnvironment(environment);
    EventWait ended([&] { return process.state() == QProcess::NotRunning; });
    // Both signals are needed, since a program that fails to start emits errorOccurred but not
    // finished. They are connected before start(), which may already report the failure.
    ended.wakeOn(&process, &QProcess::finished);
    ended.wakeOn(&process, &QProcess::errorOccurred);
    process.start(program, arguments);
    ToolRun run;
    if (!ended.run(QDeadlineTimer(limit))) {
        // The process is waited for after the kill, so it is gone before its QProcess is
        // destroyed. Its output is dropped and exitCode stays -1.
        process.kill();
        process.waitForFinished();
        run.errors = "timed out";
        return run;
    }
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    // A tool that never started can still show NormalExit, so error() is asked too; otherwise
    // exitCode keeps its -1.
    if (process.error() != QProcess::FailedToStart &&
        process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    return run;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QString waitForOneWindow(const QProcessEnvironment& display, const QString& titlePattern,
                         QString* error, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (true) {
        QString found =
            QString::fromLatin1(runTool(QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), titlePattern},
                                        display)
                                    .output.trimmed());
        // xdotool prints one id per line: "41" is a single window, "41\n57" are two. Several
        // matches are not final, as one of them may close before the deadline.
        const bool several = found.contains(QLatin1Char('\n'));
        if (!found.isEmpty() && !several) {
            return found;
        }
        // The deadline is checked after a search, so even a limit of zero gets one try.
        if (deadline.hasExpired()) {
            *error = several ? QStringLiteral("more than one window \"%1\"").arg(titlePattern)
                             : QStringLiteral("no window \"%1\" appeared").arg(titlePattern);
            return QString();
        }
        pauseSeconds(0.05);
    }
}

QString activateWindowNamed(const QProcessEnvironment& display, const QString& titlePattern,
                            QString* error, std::chrono::seconds limit) {
    QString window = waitForOneWindow(display, titlePattern, error, limit);
    if (window.isEmpty()) {
        return QString();
    }
    // --sync waits until the window is active, so keys sent afterwards reach it. The caller's
    // limit covers only the search; this run has runTool's default.
    const ToolRun activated =
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}, display);
    if (activated.exitCode != 0) {
        *error = QString::fromLocal8Bit(activated.errors);
        return QString();
    }
    return window;
}

QString toolNeeded(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? name + QStringLiteral(" is not installed (scripts/install-deps)")
                           : QString();
}

}  // namespace nimbrel
