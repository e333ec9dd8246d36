#pragma once

#include "platform/FailureReport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>
#include <QVarLengthArray>
#include <memory>

class QSslSocket;

namespace nimbrel {

// A failure of the socket, with its error number and the platform's description.
class TcpSocketError : public RuntimeFailure {
  public:
    TcpSocketError(int number, const QString& description);
    int number() const { return m_number; }

  private:
    int m_number;
};

// A line-oriented TCP client connection, used by the SMTP client and the finger dialog.
//
// Received bytes are cut at LineDelimiter and handed over line by line through TextArrived,
// without the delimiter; whatever is left of a line at the end of a read is handed over at once
// with lineComplete false, and the rest of that line follows in later notifications. Texts are
// exchanged as UTF-8.
//
// Sending never blocks: the socket holds at most OutputPieces × SendBufferBytes bytes of
// output that the system has not taken yet (LentOutputPieces × SendBufferBytes of borrowed
// output), and passes it on in large writes. When it cannot take all of a text it takes what
// fits, reports the count in AcceptedByteCount and fails with WouldBlock; SendReady tells when
// to hand over the rest.
//
// The connection may be encrypted from the start (implicit TLS) or later (StartTls), checked
// against the system's certificate authorities and the host name; a certificate that fails
// the check ends the connection, and TlsProblem tells why. Through a SOCKS5 proxy the host
// name is resolved by the proxy, never on this machine.
//
// A connection opened plain-only can never be encrypted, and needs no TLS layer between the
// caller and the system. Such a connection can also pass on a long text, handed over piece by
// piece, straight from the caller's copy (BorrowFrom). The TLS layer is made on the first
// connection that may be encrypted: making it loads the TLS library and the system's
// certificate settings, which a program that never encrypts should not wait for.
class TcpClientSocket : public QObject {
    Q_OBJECT
  public:
    // Error numbers, in the numbering the Windows sockets used.
    static constexpr int WouldBlock = 10035;
    static constexpr int AddressNotAvailable = 10049;
    static constexpr int NetworkDown = 10050;
    static constexpr int ConnectionReset = 10054;
    static constexpr int NotConnected = 10057;
    static constexpr int TimedOut = 10060;
    static constexpr int ConnectionRefused = 10061;
    static constexpr int HostNotFound = 11001;
    static constexpr int OutputPieces = 16;
    // Borrowed output costs no memory of the socket's own, so it may hold more of it: fewer
    // and larger writes.
    static constexpr int LentOutputPieces = 128;
    // The description of an orderly open or close.
    static QString okDescription() { return QStringLiteral("OK"); }

    explicit TcpClientSocket(QObject* parent = nullptr);
    ~TcpClientSocket() override;

    // Setting a name looks it up (the event loop keeps running meanwhile) and throws
    // TcpSocketError(HostNotFound) when it cannot be resolved; an address literal needs no
    // lookup. Reading gives the name as set.
    QString HostName() const { return m_hostName; }
    void setHostName(const QString& name);

    int Port() const { return m_port; }
    void setPort(int port) { m_port = port; }

    // Largest piece read from the connection at a time.
    int ReceiveBufferBytes() const { return m_receiveBufferBytes; }
    void setReceiveBufferBytes(int bytes);
    // The largest text a caller should hand over in one piece; the socket holds OutputPieces
    // such pieces.
    int SendBufferBytes() const { return m_sendBufferBytes; }
    void setSendBufferBytes(int bytes);

    // Through this SOCKS5 proxy from the next open on; an empty host connects directly.
    void setProxy(const QString& host, int port);
    bool usesProxy() const { return !m_proxyHost.isEmpty(); }
    // Encrypted from the first byte on, from the next open on.
    void setImplicitTls(bool on) { m_implicitTls = on; }
    // Never encrypted, from the next open on: neither implicit TLS nor StartTls is asked for.
    void setPlainOnly(bool on) { m_plainOnly = on; }
    // Certificate authorities trusted besides the system's (a private mail server's own).
    void addCaCertificates(const QList<QSslCertificate>& certificates);
    // The system's certificate authorities and these, replacing what was trusted before.
    void trustCaCertificates(const QList<QSslCertificate>& certificates);

    // Starts encrypting the open connection, which must not be plain-only; Encrypted or Closed
    // tells the outcome.
    void StartTls();
    bool IsEncrypted() const;
    // Why the last encrypted connection failed its certificate check; empty when it did not.
    QString TlsProblem() const { return m_tlsProblem; }

    char LineDelimiter() const { return m_lineDelimiter; }
    void setLineDelimiter(char delimiter) { m_lineDelimiter = delimiter; }

    // True once connected. Setting true starts connecting to HostName:Port (the outcome comes
    // through OpenCompleted) and throws TcpSocketError when the request cannot be made;
    // setting false closes the connection after the pending output has gone.
    bool IsOpen() const;
    void setIsOpen(bool open);
    // True while a closed connection still sends its last output; Closed follows.
    bool IsClosing() const { return m_socket->state() == QAbstractSocket::ClosingState; }

    // Hands the bytes over. Throws TcpSocketError: WouldBlock after taking only the first
    // AcceptedByteCount() bytes, NotConnected without a connection, or another number.
    // Virtual so a test can stand in a socket that fails on demand.
    virtual void SendText(const QByteArray& text);
    qsizetype AcceptedByteCount() const { return m_acceptedByteCount; }
    // Passes the output held so far to the system now instead of on the event loop's next
    // round, for a caller that is about to wait for the answer to it.
    void Flush();
    // On a plain-only connection, the texts handed over next that follow one another inside
    // source are passed on from source itself instead of a copy. The socket keeps source until
    // the connection ends or another source follows and nothing of it is left to send. Other
    // texts, and every text on other connections, are copied.
    void BorrowFrom(const QByteArray& source);

    // The address of this end of the open connection.
    QHostAddress LocalAddress() const { return m_socket->localAddress(); }

  signals:
    void TextArrived(const QString& text, bool lineComplete);
    // status 0 and okDescription() when the connection is open, else the error.
    void OpenCompleted(int status, const QString& description);
    // status 0 and okDescription() for an orderly end (either side closed), else the error.
    void Closed(int status, const QString& description);
    // The socket can take more output after a WouldBlock.
    void SendReady();
    // StartTls has finished: from now on everything is encrypted.
    void Encrypted();

  private:
    void onConnected();
    void onEncrypted();
    void onSslErrors(const QList<QSslError>& errors);
    void onReadyRead();
    void onBytesWritten();
    void onErrorOccurred(QAbstractSocket::SocketError error);
    void onDisconnected();
    void handOverLines(const QByteArray& chunk);
    void listenTo(QAbstractSocket& socket);
    QSslSocket& tlsSocket();
    bool servedByTls() const;
    // The sockets made so far.
    QVarLengthArray<QAbstractSocket*, 2> madeSockets();
    bool continuesLent(const QByteArray& text) const;
    qsizetype heldBytes() const { return m_lentEnd - m_lentPassedOn; }
    void passOnHeld();
    void releaseLentWhenGone();
    qsizetype outputCapacity(bool lent) const;
    qsizetype sendRoom(bool lent) const;
    static int errorNumber(QAbstractSocket::SocketError error);

    QTcpSocket m_plainSocket;
    std::unique_ptr<QSslSocket> m_tlsSocket;     // made on first need
    QAbstractSocket* m_socket = &m_plainSocket;  // the one serving the present connection
    // Sources of borrowed output that may still be in the socket's buffer; the last is the one
    // borrowed from now. Its bytes up to m_lentEnd are handed over, those from m_lentPassedOn
    // on are held here until they go to the socket in one write.
    QList<QByteArray> m_lent;
    qsizetype m_lentEnd = 0;
    qsizetype m_lentPassedOn = 0;
    QTimer m_passOnLater;
    QTimer m_closeLimit;  // cuts a connection whose last output is never taken
    QString m_hostName;
    int m_port = 0;
    int m_receiveBufferBytes = 4096;
    int m_sendBufferBytes = 4096;
    char m_lineDelimiter = '\n';
    qsizetype m_acceptedByteCount = 0;
    bool m_waitingForRoom = false;
    bool m_waitingForLentRoom = false;  // the text waiting for room is borrowed
    bool m_connected = false;           // this connection attempt reached the other side
    bool m_errorReported = false;
    bool m_implicitTls = false;
    bool m_plainOnly = false;
    QString m_tlsProblem;
    QString m_proxyHost;
    int m_proxyPort = 0;
    QNetworkProxy m_proxy{QNetworkProxy::DefaultProxy};
    QList<QSslCertificate> m_extraCaCertificates;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};

}  // namespace nimbrel
