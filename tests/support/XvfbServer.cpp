#include "tests/support/XvfbServer.h"

#include "platform/EventWait.h"

#include <QStandardPaths>
#include <functional>

namespace nimbrel {

namespace {
constexpr int StartSeconds = 20;
// Generous: on a busy machine the window manager can take long to start.
constexpr int ReadySeconds = 90;
constexpr int ProbeSeconds = 5;

// Waits in the event loop until the process has left the given state or the time is up.
bool waitWhile(QProcess& process, QProcess::ProcessState state, int seconds) {
    EventWait wait([&] { return process.state() != state; });
    wait.wakeOn(&process, &QProcess::stateChanged);
    return wait.run(QDeadlineTimer(std::chrono::seconds(seconds)));
}

// Runs xprop on the server and returns its output; empty when it failed or took too long.
QByteArray runXprop(const QProcessEnvironment& environment, const QStringList& arguments) {
    QProcess xprop;
    xprop.setProcessEnvironment(environment);
    xprop.start(QStringLiteral("xprop"), arguments);
    if (!waitWhile(xprop, QProcess::Starting, 5) || !waitWhile(xprop, QProcess::Running, 5) ||
        xprop.exitCode() != 0) {
        return {};
    }
    return xprop.readAllStandardOutput();
}

// The window manager has taken on a window when it has given it an ICCCM WM_STATE.
bool windowManaged(const QProcessEnvironment& environment, const QString& title) {
    return runXprop(environment, {QStringLiteral("-name"), title, QStringLiteral("WM_STATE")})
        .contains("window state:");
}

bool windowExists(const QProcessEnvironment& environment, const QString& title) {
    return !runXprop(environment, {QStringLiteral("-name"), title, QStringLiteral("WM_NAME")})
                .isEmpty();
}

// Polls until the condition holds, the process has ended, or the time is up.
bool pollWhileRunning(const QProcess& process, const std::function<bool()>& condition,
                      std::chrono::seconds limit) {
    const QDeadlineTimer deadline{limit};
    while (!condition()) {
        if (deadline.hasExpired() || process.state() != QProcess::Running) {
            return false;
        }
        pauseSeconds(0.05);
    }
    return true;
}
}  // namespace

XvfbServer::XvfbServer(bool withWindowManager) : m_server(std::make_unique<QProcess>()) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_error = QStringLiteral("Xvfb is not installed");
        return;
    }
    // -displayfd 1: the server picks a free display number and writes it to its standard output.
    m_server->start(
        xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
               QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
               QStringLiteral("tcp")});
    QByteArray output;
    EventWait started([&] {
        output += m_server->readAllStandardOutput();
        return output.contains('\n') || m_server->state() == QProcess::NotRunning;
    });
    started.wakeOn(m_server.get(), &QProcess::readyReadStandardOutput);
    started.wakeOn(m_server.get(), &QProcess::finished);
    started.wakeOn(m_server.get(), &QProcess::errorOccurred);
    if (!started.run(QDeadlineTimer(std::chrono::seconds(StartSeconds))) ||
        !output.contains('\n')) {
        m_error = QStringLiteral("Xvfb did not start: ") +
                  QString::fromLocal8Bit(m_server->readAllStandardError());
        return;
    }
    m_displayName = ':' + output.trimmed();

    if (withWindowManager) {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            m_error = QStringLiteral("openbox is not installed");
            return;
        }
        m_windowManager = std::make_unique<QProcess>();
        m_windowManager->setProcessEnvironment(environment());
        m_windowManager->start(openbox, {QStringLiteral("--sm-disable")});
        if (!waitWhile(*m_windowManager, QProcess::Starting, StartSeconds) ||
            m_windowManager->state() != QProcess::Running) {
            m_error = QStringLiteral("openbox did not start");
            return;
        }
        if (!waitForWindowManager()) {
            m_error = QStringLiteral("openbox did not take on a window: ") +
                      QString::fromLocal8Bit(m_windowManager->readAllStandardError());
            return;
        }
    }
}

// openbox claims the screen (sets _NET_SUPPORTING_WM_CHECK) before it has loaded its
// configuration, theme and fonts, which on a busy machine takes many seconds, and a window mapped
// while it starts can be missed for good. It is ready once it manages a probe window; a probe it
// missed is replaced by a new one.
bool XvfbServer::waitForWindowManager() {
    const QProcessEnvironment display = environment();
    const QProcess& manager = *m_windowManager;
    const auto claimed = [&] {
        return runXprop(display,
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains("window id #");
    };
    if (!pollWhileRunning(manager, claimed, std::chrono::seconds(StartSeconds))) {
        return false;
    }
    const QDeadlineTimer deadline{std::chrono::seconds(ReadySeconds)};
    for (int attempt = 1; !deadline.hasExpired() && manager.state() == QProcess::Running;
         ++attempt) {
        const QString title = QStringLiteral("Window manager probe %1 %2")
                                  .arg(QString::fromLatin1(m_displayName))
                                  .arg(attempt);
        QProcess probe;
        probe.setProcessEnvironment(display);
        probe.start(QStringLiteral("xmessage"),
                    {QStringLiteral("-title"), title, QStringLiteral("probe")});
        const bool managed = waitWhile(probe, QProcess::Starting, StartSeconds) &&
                             pollWhileRunning(
                                 manager, [&] { return windowManaged(display, title); },
                                 std::chrono::seconds(ProbeSeconds));
        stop(probe);
        if (managed) {
            // Tests list the windows on the screen; the probe must have gone first.
            return pollWhileRunning(
                manager, [&] { return !windowExists(display, title); },
                std::chrono::seconds(StartSeconds));
        }
    }
    return false;
}

XvfbServer::~XvfbServer() {
    for (auto& client : m_clients) {
        stop(*client);
    }
    if (m_windowManager) {
        stop(*m_windowManager);
    }
    stop(*m_server);
}

void XvfbServer::stop(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!waitWhile(process, QProcess::Running, 5)) {
            process.kill();
            waitWhile(process, QProcess::Running, 5);
        }
    }
}

QProcessEnvironment XvfbServer::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_displayName));
    return environment;
}

QProcess& XvfbServer::startClient(const QString& program, const QStringList& arguments) {
    auto& client = m_clients.emplace_back(std::make_unique<QProcess>());
    client->setProcessEnvironment(environment());
    client->start(program, arguments);
    return *client;
}

}  // namespace nimbrel
