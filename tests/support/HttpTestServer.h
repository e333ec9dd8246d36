#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QStringList>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace nimbrel {

// A small HTTP/1.1 server for the tests on a loopback port, plain or with TLS. Each request
// gets its page with a Content-Length and the connection is closed; an unknown path gets 404;
// a stalled page sends its headers and the first half of its body, then nothing more.
class HttpTestServer : public QObject {
    Q_OBJECT
  public:
    struct Page {
        QByteArray body;
        int status = 200;
        bool stall = false;
    };

    explicit HttpTestServer(QObject* parent = nullptr);
    ~HttpTestServer() override;

    // Listens on 127.0.0.1 at a port the system chooses; with a configuration, speaks TLS.
    bool listen(const QSslConfiguration& tls = QSslConfiguration());
    quint16 port() const;
    // "http://127.0.0.1:PORT" + path, or https when it speaks TLS.
    QString url(const QString& path) const;

    QHash<QString, Page> pages;  // by request path ("/rlist.txt")
    QStringList requested;       // the paths asked for, in order

  private:
    void onNewConnection();
    void answer(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
};

// A throwaway certificate authority and a server certificate for 127.0.0.1 signed by it, made
// with openssl in directory. "" on success, else why not.
struct TestCertificates {
    QString make(const QString& directory);
    QSslConfiguration serverConfiguration() const;
    QList<QSslCertificate> authority;
    QSslCertificate certificate;
    QSslKey key;
};

}  // namespace nimbrel
