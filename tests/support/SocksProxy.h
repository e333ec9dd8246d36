#pragma once

#include <QProcess>
#include <QString>

namespace nimbrel {

// A real SOCKS5 server for the tests: microsocks on a free loopback port. It writes a line
// for every connection it makes, with the host as the client named it.
class SocksProxy {
  public:
    SocksProxy() = default;
    ~SocksProxy();
    SocksProxy(const SocksProxy&) = delete;
    SocksProxy& operator=(const SocksProxy&) = delete;

    // "" when it listens, else why not.
    QString start();
    quint16 port() const { return m_port; }
    // What it has written so far.
    QString log();

  private:
    QProcess m_proxy;
    quint16 m_port = 0;
    QString m_log;
};

}  // namespace nimbrel
