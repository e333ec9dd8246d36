#pragma once

#include <QProcess>
#include <QString>

namespace nimbrel {

// A real SMTP server for tests: aiosmtpd on a free loopback port, with the capture handler of
// tests/fixtures that stores each message byte for byte and its envelope beside it.
class CaptureSmtpServer {
  public:
    CaptureSmtpServer() = default;
    ~CaptureSmtpServer();
    CaptureSmtpServer(const CaptureSmtpServer&) = delete;
    CaptureSmtpServer& operator=(const CaptureSmtpServer&) = delete;

    // Starts the server storing into mailDirectory and waits until it greets. "" on success,
    // else why it could not be started.
    QString start(const QString& mailDirectory);
    // The same with STARTTLS ("starttls") or implicit TLS ("tls") on the certificate and key
    // files given, and, with a user, a login that is required and only that password passes.
    QString startSecure(const QString& mailDirectory, const QString& mode,
                        const QString& certificate, const QString& key,
                        const QString& user = QString(), const QString& password = QString());
    void stop();

    quint16 port() const { return m_port; }

    // The interpreter that has aiosmtpd: Debian's python3-aiosmtpd belongs to the system's
    // python3, which need not be the first python3 on the search path. "" when none has it.
    static QString pythonWithAiosmtpd();

  private:
    QString prepare(QString& python);

    QProcess m_server;
    quint16 m_port = 0;
};

}  // namespace nimbrel
