#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <list>
#include <memory>

namespace nimbrel {

// A private X server for tests: Xvfb on a display number it picks itself, optionally with the
// openbox window manager. Both stop when the object goes.
class XvfbServer {
  public:
    explicit XvfbServer(bool withWindowManager = false);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // "" when the server (and the window manager, when asked for) started.
    const QString& error() const { return m_error; }
    // ":N"
    const QByteArray& displayName() const { return m_displayName; }
    // The test's environment with DISPLAY pointing at this server.
    QProcessEnvironment environment() const;

    // Starts a client program on this display; it ends with the server.
    QProcess& startClient(const QString& program, const QStringList& arguments);

  private:
    bool waitForWindowManager();
    void stop(QProcess& process);

    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::list<std::unique_ptr<QProcess>> m_clients;
    QByteArray m_displayName;
    QString m_error;
};

}  // namespace nimbrel
