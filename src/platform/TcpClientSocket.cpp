#include "platform/TcpClientSocket.h"

#include "platform/EventWait.h"

#include <QHostInfo>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

namespace nimbrel {

namespace {

// A name that the resolver has not answered for by then counts as unresolvable.
constexpr int HostLookupLimitMs = 30000;
// A peer that does not take the last output within this time gets the connection cut.
constexpr int CloseLimitMs = 10000;

}  // namespace

TcpSocketError::TcpSocketError(int number, const QString& description)
    : RuntimeFailure(description), m_number(number) {}

TcpClientSocket::TcpClientSocket(QObject* parent) : QObject(parent) {
    connect(&m_socket, &QTcpSocket::connected, this, &TcpClientSocket::onConnected);
    connect(&m_socket, &QSslSocket::encrypted, this, &TcpClientSocket::onEncrypted);
    connect(&m_socket, &QSslSocket::sslErrors, this, &TcpClientSocket::onSslErrors);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpClientSocket::onReadyRead);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, &TcpClientSocket::onBytesWritten);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpClientSocket::onErrorOccurred);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TcpClientSocket::onDisconnected);
    m_closeLimit.setSingleShot(true);
    connect(&m_closeLimit, &QTimer::timeout, this, [this] {
        if (m_socket.state() == QAbstractSocket::ClosingState) {
            m_socket.abort();
        }
    });
}

TcpClientSocket::~TcpClientSocket() {
    // Nobody should hear of a connection that ends because its owner goes away.
    m_socket.disconnect(this);
    m_socket.abort();
}

void TcpClientSocket::setHostName(const QString& name) {
    m_hostName = name;
    if (name.trimmed().isEmpty()) {
        throw TcpSocketError(HostNotFound, QStringLiteral("Host not found"));
    }
    if (usesProxy()) {
        return;  // a lookup here would tell the local resolver where the connection goes
    }
    if (QHostAddress literal; literal.setAddress(name)) {
        return;  // an address literal ("192.0.2.7", "::1"): nothing to look up
    }
    // The lookup answers through a callback that may come after this function has given up,
    // so what it touches is shared and the wait is unhooked before it goes out of scope.
    struct Lookup {
        std::optional<QHostInfo> info;
        EventWait* wait = nullptr;
    };
    auto lookup = std::make_shared<Lookup>();
    EventWait wait([&state = *lookup] { return state.info.has_value(); });
    lookup->wait = &wait;
    const int id = QHostInfo::lookupHost(name, this, [lookup](const QHostInfo& info) {
        lookup->info = info;
        if (lookup->wait) {
            lookup->wait->quit();
        }
    });
    wait.run(QDeadlineTimer(HostLookupLimitMs));
    lookup->wait = nullptr;
    if (!lookup->info) {
        QHostInfo::abortHostLookup(id);
        throw TcpSocketError(HostNotFound, QStringLiteral("Host not found"));
    }
    if (lookup->info->error() != QHostInfo::NoError || lookup->info->addresses().isEmpty()) {
        throw TcpSocketError(HostNotFound, lookup->info->errorString());
    }
}

void TcpClientSocket::setProxy(const QString& host, int port) {
    m_proxyHost = host.trimmed();
    m_proxyPort = port;
    if (m_proxyHost.isEmpty()) {
        m_socket.setProxy(QNetworkProxy::NoProxy);
        return;
    }
    // A SOCKS5 proxy resolves the host names it is given (Qt's default for the type).
    QNetworkProxy proxy(QNetworkProxy::Socks5Proxy, m_proxyHost, static_cast<quint16>(port));
    proxy.setCapabilities(proxy.capabilities() | QNetworkProxy::HostNameLookupCapability);
    m_socket.setProxy(proxy);
}

void TcpClientSocket::addCaCertificates(const QList<QSslCertificate>& certificates) {
    QSslConfiguration configuration = m_socket.sslConfiguration();
    configuration.addCaCertificates(certificates);
    m_socket.setSslConfiguration(configuration);
}

void TcpClientSocket::StartTls() {
    m_tlsProblem.clear();
    m_socket.setPeerVerifyName(m_hostName);
    m_socket.startClientEncryption();
}

void TcpClientSocket::setReceiveBufferBytes(int bytes) {
    m_receiveBufferBytes = std::max(1, bytes);
}

void TcpClientSocket::setSendBufferBytes(int bytes) {
    m_sendBufferBytes = std::max(1, bytes);
}

bool TcpClientSocket::IsOpen() const {
    return m_socket.state() == QAbstractSocket::ConnectedState &&
           (!m_implicitTls || m_socket.isEncrypted());
}

void TcpClientSocket::setIsOpen(bool open) {
    if (!open) {
        if (m_socket.state() == QAbstractSocket::ConnectedState &&
            (m_socket.mode() == QSslSocket::UnencryptedMode || m_socket.isEncrypted())) {
            m_socket.disconnectFromHost();
            if (m_socket.state() == QAbstractSocket::ClosingState) {
                m_closeLimit.start(CloseLimitMs);
            }
        } else if (m_socket.state() != QAbstractSocket::UnconnectedState) {
            m_socket.abort();
        }
        return;
    }
    if (IsOpen()) {
        return;
    }
    if (m_hostName.trimmed().isEmpty()) {
        throw TcpSocketError(HostNotFound, QStringLiteral("Host not found"));
    }
    if (m_port <= 0 || m_port > 65535) {
        throw TcpSocketError(AddressNotAvailable, QStringLiteral("Address not available"));
    }
    // Aborting a socket that is not connected still rebuilds its certificate state, which
    // costs more than the connection itself on a fast link.
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        m_socket.abort();
    }
    m_closeLimit.stop();
    m_errorReported = false;
    m_connected = false;
    m_waitingForRoom = false;
    m_acceptedByteCount = 0;
    m_decoder.resetState();
    m_tlsProblem.clear();
    if (m_implicitTls) {
        m_socket.connectToHostEncrypted(m_hostName, static_cast<quint16>(m_port));
    } else {
        m_socket.connectToHost(m_hostName, static_cast<quint16>(m_port));
    }
}

void TcpClientSocket::SendText(const QByteArray& text) {
    m_acceptedByteCount = 0;
    if (!IsOpen()) {
        throw TcpSocketError(NotConnected, QStringLiteral("Socket is not connected"));
    }
    const qsizetype take = std::min(sendRoom(), text.size());
    if (take > 0) {
        if (m_socket.write(text.constData(), take) != take) {
            throw TcpSocketError(errorNumber(m_socket.error()), m_socket.errorString());
        }
        m_acceptedByteCount = take;
        // Half full: passed on to the system now, in one write, rather than only when the event
        // loop next runs. Writing every small piece on its own would cost a system call each.
        if (m_socket.bytesToWrite() * 2 >= outputCapacity()) {
            m_socket.flush();
        }
    }
    if (take < text.size()) {
        m_waitingForRoom = true;
        if (sendRoom() > 0) {
            QMetaObject::invokeMethod(this, &TcpClientSocket::onBytesWritten, Qt::QueuedConnection);
        }
        throw TcpSocketError(WouldBlock, QStringLiteral("Operation would block"));
    }
}

void TcpClientSocket::Flush() {
    if (m_socket.bytesToWrite() > 0) {
        m_socket.flush();
    }
}

qsizetype TcpClientSocket::outputCapacity() const {
    return qsizetype(m_sendBufferBytes) * OutputPieces;
}

qsizetype TcpClientSocket::sendRoom() const {
    return std::max<qsizetype>(0, outputCapacity() - m_socket.bytesToWrite());
}

void TcpClientSocket::onConnected() {
    // Short command lines go out at once instead of waiting for the previous one's
    // acknowledgement.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_implicitTls) {
        return;  // open once the encryption stands
    }
    m_connected = true;
    emit OpenCompleted(0, okDescription());
}

void TcpClientSocket::onEncrypted() {
    if (m_connected) {
        emit Encrypted();
        return;
    }
    m_connected = true;
    emit OpenCompleted(0, okDescription());
}

// The connection is not trusted: it ends, and the reasons are kept for the user.
void TcpClientSocket::onSslErrors(const QList<QSslError>& errors) {
    QStringList reasons;
    for (const QSslError& error : errors) {
        reasons.append(error.errorString());
    }
    reasons.removeDuplicates();
    m_tlsProblem = reasons.join(QLatin1String("; "));
}

void TcpClientSocket::onReadyRead() {
    while (m_socket.bytesAvailable() > 0) {
        const QByteArray chunk = m_socket.read(m_receiveBufferBytes);
        if (chunk.isEmpty()) {
            break;
        }
        handOverLines(chunk);
    }
}

void TcpClientSocket::handOverLines(const QByteArray& chunk) {
    qsizetype start = 0;
    for (qsizetype end = chunk.indexOf(m_lineDelimiter); end >= 0;
         end = chunk.indexOf(m_lineDelimiter, start)) {
        emit TextArrived(m_decoder(chunk.sliced(start, end - start)), true);
        start = end + 1;
    }
    if (start < chunk.size()) {
        emit TextArrived(m_decoder(chunk.sliced(start)), false);
    }
}

void TcpClientSocket::onBytesWritten() {
    if (m_waitingForRoom && sendRoom() > 0) {
        m_waitingForRoom = false;
        emit SendReady();
    }
}

void TcpClientSocket::onErrorOccurred(QAbstractSocket::SocketError error) {
    // The other side closing in order is no error; the end comes through disconnected().
    if (error == QAbstractSocket::RemoteHostClosedError || m_errorReported) {
        return;
    }
    m_errorReported = true;
    if (m_connected) {
        return;  // reported by onDisconnected with the connection's end
    }
    emit OpenCompleted(errorNumber(error),
                       m_tlsProblem.isEmpty() ? m_socket.errorString() : m_tlsProblem);
}

void TcpClientSocket::onDisconnected() {
    m_closeLimit.stop();
    m_waitingForRoom = false;
    if (m_errorReported) {
        emit Closed(errorNumber(m_socket.error()),
                    m_tlsProblem.isEmpty() ? m_socket.errorString() : m_tlsProblem);
    } else {
        emit Closed(0, okDescription());
    }
}

int TcpClientSocket::errorNumber(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return ConnectionRefused;
        case QAbstractSocket::HostNotFoundError:
            return HostNotFound;
        case QAbstractSocket::SocketTimeoutError:
            return TimedOut;
        case QAbstractSocket::RemoteHostClosedError:
            return ConnectionReset;
        default:
            return NetworkDown;
    }
}

}  // namespace nimbrel
