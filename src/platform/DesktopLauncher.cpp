#include "platform/DesktopLauncher.h"

#include "platform/ChildProcess.h"
#include "platform/EventWait.h"
#include "platform/FailureReport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace nimbrel {

namespace {

// Enough of a script's last words to say why it failed; its whole output may hold the message.
constexpr qsizetype ReasonLength = 200;

// The exit codes that the xdg-utils programs document.
QString exitCodeMeaning(int code) {
    switch (code) {
        case 1:
            return QStringLiteral("error in command line syntax");
        case 2:
            return QStringLiteral("a file it was given does not exist");
        case 3:
            return QStringLiteral("a required tool could not be found");
        case 4:
            return QStringLiteral("the action failed");
        case 5:
            return QStringLiteral("no permission to read a file it was given");
        default:
            return QStringLiteral("exit code %1").arg(code);
    }
}

QString lastLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->trimmed().isEmpty()) {
            const QString text = line->trimmed();
            return text.size() > ReasonLength ? text.left(ReasonLength) + QStringLiteral("...")
                                              : text;
        }
    }
    return {};
}

QString programPath(const QString& program) {
    if (program.contains(QLatin1Char('/'))) {
        return QFileInfo(program).isExecutable() ? program : QString();
    }
    return QStandardPaths::findExecutable(program);
}

bool waitForEnd(QProcess& process, std::chrono::milliseconds limit) {
    EventWait wait([&process] { return process.state() == QProcess::NotRunning; });
    wait.wakeOn(&process, &QProcess::finished);
    return wait.run(QDeadlineTimer(limit));
}

}  // namespace

SystemDesktopLauncher::SystemDesktopLauncher(std::chrono::milliseconds failureWait)
    : m_failureWait(failureWait) {}

SystemDesktopLauncher::~SystemDesktopLauncher() {
    for (QProcess* process : std::as_const(m_running)) {
        process->kill();
        process->waitForFinished(1000);
        delete process;
    }
}

void SystemDesktopLauncher::forgetEnded() {
    for (auto it = m_running.begin(); it != m_running.end();) {
        if ((*it)->state() == QProcess::NotRunning) {
            delete *it;
            it = m_running.erase(it);
        } else {
            ++it;
        }
    }
}

void SystemDesktopLauncher::launch(const QString& program, const QStringList& arguments) {
    forgetEnded();
    const QString path = programPath(program);
    if (path.isEmpty()) {
        throw RuntimeFailure(program + QStringLiteral(" not found"));
    }
    if (!m_outputFolder) {
        m_outputFolder = std::make_unique<QTemporaryDir>();
    }
    const QString errorFile =
        m_outputFolder->filePath(QStringLiteral("errors-%1").arg(++m_started));
    auto* process = new QProcess;
    m_running.append(process);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(m_outputFolder->isValid() ? errorFile : QProcess::nullDevice());
    process->start(path, arguments);
    if (!process->waitForStarted()) {
        throw RuntimeFailure(program + QStringLiteral(" could not be started: ") +
                             process->errorString());
    }
    if (!waitForEnd(*process, m_failureWait)) {
        return;  // still running: it waits for the program it opened
    }
    if (process->exitStatus() == QProcess::CrashExit) {
        throw RuntimeFailure(program + QStringLiteral(" crashed"));
    }
    if (process->exitCode() != 0) {
        QString reason = program + QStringLiteral(" failed (") +
                         exitCodeMeaning(process->exitCode()) + QLatin1Char(')');
        if (const QString said = lastLine(errorFile); !said.isEmpty()) {
            reason += QStringLiteral(": ") + said;
        }
        throw RuntimeFailure(reason);
    }
}

QString SystemDesktopLauncher::schemeHandlerProgram(const QString& scheme) {
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty()) {
        return {};
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/") + scheme});
    if (!process.waitForStarted() || !waitForEnd(process, m_failureWait) ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    const QString entry = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (entry.isEmpty() || entry.contains(QLatin1Char('/'))) {
        return {};
    }
    // "vendor-app.desktop" may also be kept as vendor/app.desktop.
    QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
    if (file.isEmpty() && entry.contains(QLatin1Char('-'))) {
        file = QStandardPaths::locate(
            QStandardPaths::ApplicationsLocation,
            QString(entry).replace(entry.indexOf(QLatin1Char('-')), 1, QLatin1Char('/')));
    }
    const QStringList words = splitCommandLine(desktopEntryExec(file));
    return words.isEmpty() ? QString() : programPath(words.first());
}

QString desktopEntryExec(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
        } else if (inEntry && line.startsWith(QLatin1String("Exec="))) {
            return line.mid(5).trimmed();
        }
    }
    return {};
}

}  // namespace nimbrel
