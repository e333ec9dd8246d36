/*
 * Serves canned pages over plain or TLS sockets and makes the certificates for the latter. A
 * request's path is taken from its first line, recorded, and looked up in the page table at that
 * moment, so a test can change pages between requests. For TLS, the certificates are made first,
 * their server configuration is passed to listen, and the client is given the authority to trust.
 */
#include "tests/support/HttpTestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace nimbrel {

HttpTestServer::HttpTestServer(QObject* parent) : QObject(parent) {}

HttpTestServer::~HttpTestServer() = default;

bool HttpTestServer::listen(const QSslConfiguration& tls) {
    // A default-constructed configuration is null and means plain HTTP; one from
    // serverConfiguration is not.
    m_tls = !tls.isNull();
    if (m_tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(tls);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // A TLS connection joins the pending queue only after its handshake, so this signal, unlike
    // newConnection, comes when there is a socket to take.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
            &HttpTestServer::onNewConnection);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 HttpTestServer::port() const {
    // Before listen there is no server yet, and the port is 0.
    return m_server ? m_server->serverPort() : 0;
}

QString HttpTestServer::url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(path);
}

void HttpTestServer::onNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            *request += socket->readAll();
            // A request may arrive in several reads, so nothing is answered until the blank line
            // that ends the headers is in the buffer.
            if (!request->contains("\r\n\r\n")) {
                return;
            }
            // "GET /rlist.txt HTTP/1.1" splits into three words, of which the second is the path;
            // a line of one word gives an empty path.
            const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
            socket->setProperty("path",
                                words.size() >= 2 ? QString::fromLatin1(words.at(1)) : QString());
            request->clear();
            answer(socket);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpTestServer::answer(QTcpSocket* socket) {
    const QString path = socket->property("path").toString();
    requested.append(path);
    const auto found = pages.constFind(path);
    const Page page = found != pages.constEnd() ? *found : Page{"not found\n", 404, false};
    const QByteArray reason = page.status == 200 ? "OK" : "Error";
    socket->write("HTTP/1.1 " + QByteArray::number(page.status) + ' ' + reason +
                  "\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(page.body.size()) + "\r\nConnection: close\r\n\r\n");
    // The headers have promised the full length, so after 50 bytes of a 101-byte body the client
    // goes on waiting on an open connection.
    if (page.stall) {
        socket->write(page.body.left(page.body.size() / 2));
        return;
    }
    socket->write(page.body);
    // The socket closes only after the bytes still queued are written.
    socket->disconnectFromHost();
}

QString TestCertificates::make(const QString& directory) {
    const QDir dir(directory);
    const auto run = [&dir](const QStringList& arguments) -> QString {
        QProcess openssl;
        openssl.setWorkingDirectory(dir.path());
        // Merging the error channel puts openssl's own complaint into the returned text.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0) {
            return QStringLiteral("openssl ") + arguments.join(u' ') + QStringLiteral(": ") +
                   openssl.errorString() + QString::fromLocal8Bit(openssl.readAll());
        }
        return QString();
    };
    // Clients match an IP address against the subject alternative name, so the certificate needs
    // this entry for 127.0.0.1.
    QFile extensions(dir.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("subjectAltName=IP:127.0.0.1\n") < 0) {
        return QStringLiteral("cannot write server.ext");
    }
    extensions.close();
    // The order matters: the self-signed authority, then the server's key and signing request,
    // then the certificate, which needs files from both earlier steps. The names are relative to
    // the working directory set in run.
    const QList<QStringList> steps = {
        {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s,
         u"-subj"_s, u"/CN=Nimbrel test CA"_s, u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s},
        {u"req"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s, u"/CN=127.0.0.1"_s,
         u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s},
        {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s,
         u"ca.key"_s, u"-CAcreateserial"_s, u"-days"_s, u"2"_s, u"-extfile"_s, u"server.ext"_s,
         u"-out"_s, u"server.pem"_s},
    };
    for (const QStringList& step : steps) {
        if (QString problem = run(step); !problem.isEmpty()) {
            return problem;
        }
    }
    authority = QSslCertificate::fromPath(dir.filePath(QStringLiteral("ca.pem")));
    const QList<QSslCertificate> server =
        QSslCertificate::fromPath(dir.filePath(QStringLiteral("server.pem")));
    QFile keyFile(dir.filePath(QStringLiteral("server.key")));
    // fromPath gives an empty list for a file it cannot read, so this check comes before first()
    // is used.
    if (authority.isEmpty() || server.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
        return QStringLiteral("openssl wrote no usable certificates");
    }
    certificate = server.first();
    // The algorithm has to match the rsa:2048 key asked for above.
    key = QSslKey(keyFile.readAll(), QSsl::Rsa);
    return key.isNull() ? QStringLiteral("the server key could not be read") : QString();
}

QSslConfiguration TestCertificates::serverConfiguration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // The server asks for no client certificate. This needs an earlier successful make, which
    // fills the certificate and key.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

}  // namespace nimbrel
