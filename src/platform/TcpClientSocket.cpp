#include "platform/TcpClientSocket.h"

#include "platform/EventWait.h"

#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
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
    listenTo(m_plainSocket);
    m_closeLimit.setSingleShot(true);
    connect(&m_closeLimit, &QTimer::timeout, this, [this] {
        if (m_socket->state() == QAbstractSocket::ClosingState) {
            m_socket->abort();
        }
    });
    // Held output goes on when the event loop next runs, as the socket's own buffer does.
    m_passOnLater.setSingleShot(true);
    connect(&m_passOnLater, &QTimer::timeout, this, &TcpClientSocket::passOnHeld);
}

TcpClientSocket::~TcpClientSocket() {
    // Nobody should hear of a connection that ends because its owner goes away. Aborting also
    // drops the socket's references to borrowed output before m_lent goes.
    for (QAbstractSocket* socket : madeSockets()) {
        socket->disconnect(this);
        socket->abort();
    }
}

QSslSocket& TcpClientSocket::tlsSocket() {
    if (!m_tlsSocket) {
        m_tlsSocket = std::make_unique<QSslSocket>();
        listenTo(*m_tlsSocket);
        connect(m_tlsSocket.get(), &QSslSocket::encrypted, this, &TcpClientSocket::onEncrypted);
        connect(m_tlsSocket.get(), &QSslSocket::sslErrors, this, &TcpClientSocket::onSslErrors);
        m_tlsSocket->setProxy(m_proxy);
        if (!m_extraCaCertificates.isEmpty()) {
            QSslConfiguration configuration = m_tlsSocket->sslConfiguration();
            configuration.addCaCertificates(m_extraCaCertificates);
            m_tlsSocket->setSslConfiguration(configuration);
        }
    }
    return *m_tlsSocket;
}

bool TcpClientSocket::servedByTls() const {
    return m_tlsSocket && m_socket == m_tlsSocket.get();
}

bool TcpClientSocket::IsEncrypted() const {
    return servedByTls() && m_tlsSocket->isEncrypted();
}

QVarLengthArray<QAbstractSocket*, 2> TcpClientSocket::madeSockets() {
    QVarLengthArray<QAbstractSocket*, 2> sockets;
    sockets.append(&m_plainSocket);
    if (m_tlsSocket) {
        sockets.append(m_tlsSocket.get());
    }
    return sockets;
}

// Only the socket serving the present connection is heard; the other one is idle.
void TcpClientSocket::listenTo(QAbstractSocket& socket) {
    const auto whenServing = [this, &socket](void (TcpClientSocket::*handler)()) {
        return [this, &socket, handler] {
            if (&socket == m_socket) {
                (this->*handler)();
            }
        };
    };
    connect(&socket, &QAbstractSocket::connected, this, whenServing(&TcpClientSocket::onConnected));
    connect(&socket, &QAbstractSocket::readyRead, this, whenServing(&TcpClientSocket::onReadyRead));
    connect(&socket, &QAbstractSocket::bytesWritten, this,
            whenServing(&TcpClientSocket::onBytesWritten));
    connect(&socket, &QAbstractSocket::disconnected, this,
            whenServing(&TcpClientSocket::onDisconnected));
    connect(&socket, &QAbstractSocket::errorOccurred, this,
            [this, &socket](QAbstractSocket::SocketError error) {
                if (&socket == m_socket) {
                    onErrorOccurred(error);
                }
            });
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
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    if (!m_proxyHost.isEmpty()) {
        // A SOCKS5 proxy resolves the host names it is given (Qt's default for the type).
        proxy = QNetworkProxy(QNetworkProxy::Socks5Proxy, m_proxyHost, static_cast<quint16>(port));
        proxy.setCapabilities(proxy.capabilities() | QNetworkProxy::HostNameLookupCapability);
    }
    m_proxy = proxy;
    m_plainSocket.setProxy(proxy);
    if (m_tlsSocket) {
        m_tlsSocket->setProxy(proxy);
    }
}

void TcpClientSocket::addCaCertificates(const QList<QSslCertificate>& certificates) {
    m_extraCaCertificates += certificates;
    if (m_tlsSocket) {
        QSslConfiguration configuration = m_tlsSocket->sslConfiguration();
        configuration.addCaCertificates(certificates);
        m_tlsSocket->setSslConfiguration(configuration);
    }
}

void TcpClientSocket::trustCaCertificates(const QList<QSslCertificate>& certificates) {
    m_extraCaCertificates = certificates;
    if (m_tlsSocket) {
        QSslConfiguration configuration = m_tlsSocket->sslConfiguration();
        configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + certificates);
        m_tlsSocket->setSslConfiguration(configuration);
    }
}

void TcpClientSocket::StartTls() {
    m_tlsProblem.clear();
    QSslSocket& socket = tlsSocket();
    socket.setPeerVerifyName(m_hostName);
    socket.startClientEncryption();
}

void TcpClientSocket::setReceiveBufferBytes(int bytes) {
    m_receiveBufferBytes = std::max(1, bytes);
}

void TcpClientSocket::setSendBufferBytes(int bytes) {
    m_sendBufferBytes = std::max(1, bytes);
}

bool TcpClientSocket::IsOpen() const {
    return m_socket->state() == QAbstractSocket::ConnectedState &&
           (!servedByTls() || !m_implicitTls || m_tlsSocket->isEncrypted());
}

void TcpClientSocket::setIsOpen(bool open) {
    if (!open) {
        const bool midHandshake = servedByTls() &&
                                  m_tlsSocket->mode() != QSslSocket::UnencryptedMode &&
                                  !m_tlsSocket->isEncrypted();
        if (m_socket->state() == QAbstractSocket::ConnectedState && !midHandshake) {
            passOnHeld();  // handed over before the close, so it goes out before it
            m_socket->disconnectFromHost();
            if (m_socket->state() == QAbstractSocket::ClosingState) {
                m_closeLimit.start(CloseLimitMs);
            }
        } else if (m_socket->state() != QAbstractSocket::UnconnectedState) {
            m_socket->abort();
        }
        passOnHeld();  // nothing once the connection is gone
        releaseLentWhenGone();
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
    for (QAbstractSocket* socket : madeSockets()) {
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            socket->abort();
        }
    }
    passOnHeld();  // the old connection is gone, and with it what it held
    releaseLentWhenGone();
    if (m_plainOnly && !m_implicitTls) {
        m_socket = &m_plainSocket;
    } else {
        m_socket = &tlsSocket();
    }
    m_closeLimit.stop();
    m_errorReported = false;
    m_connected = false;
    m_waitingForRoom = false;
    m_acceptedByteCount = 0;
    m_decoder.resetState();
    m_tlsProblem.clear();
    if (servedByTls() && m_implicitTls) {
        m_tlsSocket->connectToHostEncrypted(m_hostName, static_cast<quint16>(m_port));
    } else {
        m_socket->connectToHost(m_hostName, static_cast<quint16>(m_port));
    }
}

void TcpClientSocket::SendText(const QByteArray& text) {
    m_acceptedByteCount = 0;
    if (!IsOpen()) {
        throw TcpSocketError(NotConnected, QStringLiteral("Socket is not connected"));
    }
    const bool lent = continuesLent(text);
    if (!lent) {
        passOnHeld();  // what was handed over before goes first
    }
    const qsizetype take = std::min(sendRoom(lent), text.size());
    if (take > 0) {
        if (lent) {
            m_lentEnd += take;
            if (!m_passOnLater.isActive()) {
                m_passOnLater.start(0);
            }
        } else if (m_socket->write(text.constData(), take) != take) {
            throw TcpSocketError(errorNumber(m_socket->error()), m_socket->errorString());
        }
        m_acceptedByteCount = take;
        // Half full: passed on to the system now, in one write, rather than only when the event
        // loop next runs. Writing every small piece on its own would cost a system call each.
        if ((m_socket->bytesToWrite() + heldBytes()) * 2 >= outputCapacity(lent)) {
            Flush();
        }
    }
    if (take < text.size()) {
        passOnHeld();  // the room asked for comes only once the held output has gone on
        m_waitingForRoom = true;
        m_waitingForLentRoom = lent;
        if (sendRoom(lent) > 0) {
            QMetaObject::invokeMethod(this, &TcpClientSocket::onBytesWritten, Qt::QueuedConnection);
        }
        throw TcpSocketError(WouldBlock, QStringLiteral("Operation would block"));
    }
}

void TcpClientSocket::Flush() {
    passOnHeld();
    if (m_socket->bytesToWrite() > 0) {
        m_socket->flush();
    }
}

void TcpClientSocket::BorrowFrom(const QByteArray& source) {
    if (m_socket != &m_plainSocket || source.isEmpty()) {
        return;
    }
    passOnHeld();
    if (m_socket->bytesToWrite() == 0) {
        m_lent.clear();  // nothing of the earlier sources is left to send
    }
    m_lent.append(source);
    m_lentEnd = 0;
    m_lentPassedOn = 0;
}

bool TcpClientSocket::continuesLent(const QByteArray& text) const {
    if (m_lent.isEmpty() || m_socket != &m_plainSocket) {
        return false;
    }
    const QByteArray& source = m_lent.last();
    return text.constData() == source.constData() + m_lentEnd &&
           text.size() <= source.size() - m_lentEnd;
}

// The socket's buffer keeps the bytes by reference, so the source must outlive them there.
void TcpClientSocket::passOnHeld() {
    m_passOnLater.stop();
    if (heldBytes() == 0) {
        return;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_lentPassedOn = m_lentEnd;  // the connection is gone, and what it held with it
        return;
    }
    const char* const from = m_lent.last().constData() + m_lentPassedOn;
    const qsizetype size = heldBytes();
    m_lentPassedOn = m_lentEnd;
    m_socket->write(QByteArray::fromRawData(from, size));
}

void TcpClientSocket::releaseLentWhenGone() {
    if (heldBytes() == 0 && m_socket->bytesToWrite() == 0 && !m_lent.isEmpty()) {
        m_lent.clear();
        m_lentEnd = 0;
        m_lentPassedOn = 0;
    }
}

qsizetype TcpClientSocket::outputCapacity(bool lent) const {
    return qsizetype(m_sendBufferBytes) * (lent ? LentOutputPieces : OutputPieces);
}

qsizetype TcpClientSocket::sendRoom(bool lent) const {
    return std::max<qsizetype>(0, outputCapacity(lent) - m_socket->bytesToWrite() - heldBytes());
}

void TcpClientSocket::onConnected() {
    // Short command lines go out at once instead of waiting for the previous one's
    // acknowledgement.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (servedByTls() && m_implicitTls) {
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
    while (m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->read(m_receiveBufferBytes);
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
    if (m_waitingForRoom && sendRoom(m_waitingForLentRoom) > 0) {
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
                       m_tlsProblem.isEmpty() ? m_socket->errorString() : m_tlsProblem);
}

void TcpClientSocket::onDisconnected() {
    m_closeLimit.stop();
    m_waitingForRoom = false;
    releaseLentWhenGone();
    if (m_errorReported) {
        emit Closed(errorNumber(m_socket->error()),
                    m_tlsProblem.isEmpty() ? m_socket->errorString() : m_tlsProblem);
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
