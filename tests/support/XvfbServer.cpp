#include "tests/support/XvfbServer.h"

#include "platform/EventWait.h"

#include <QStandardPaths>

namespace nimbrel {

namespace {
constexpr int StartSeconds = 20;

// Waits in the event loop until the process has left the given state or the time is up.
bool waitWhile(QProcess& process, QProcess::ProcessState state, int seconds) {
    EventWait wait([&] { return process.state() != state; });
    wait.wakeOn(&process, &QProcess::stateChanged);
    return wait.run(QDeadlineTimer(std::chrono::seconds(seconds)));
}

// True once a window manager has claimed the screen: it then sets _NET_SUPPORTING_WM_CHECK on
// the root window, and every window mapped from then on is managed. A window mapped while the
// manager is still starting can be missed for good.
bool windowManagerReady(const QProcessEnvironment& environment) {
    QProcess xprop;
    xprop.setProcessEnvironment(environment);
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    if (!waitWhile(xprop, QProcess::Starting, 5) || !waitWhile(xprop, QProcess::Running, 5)) {
        return false;
    }
    return xprop.readAllStandardOutput().contains("window id #");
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
        const QDeadlineTimer deadline{std::chrono::seconds(StartSeconds)};
        while (!windowManagerReady(environment())) {
            if (deadline.hasExpired() || m_windowManager->state() != QProcess::Running) {
                m_error = QStringLiteral("openbox did not take on the screen");
                return;
            }
            pauseSeconds(0.05);
        }
    }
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
