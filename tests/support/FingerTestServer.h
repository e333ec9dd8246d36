#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

namespace nimbrel {

// A small finger server for the tests on a loopback port: for each connection it reads the query
// line, answers with the next reply of its list, written in pieces a few milliseconds apart so
// that they reach the client in separate reads, and closes.
class FingerTestServer : public QObject {
    Q_OBJECT
  public:
    explicit FingerTestServer(QObject* parent = nullptr);

    // Listens on 127.0.0.1 at a port the system chooses; false when it cannot.
    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    // --- the script ----------------------------------------------------------------------
    QList<QByteArray> replies;    // one per connection, in turn; "" after the last
    qsizetype pieceBytes = 4096;  // the reply goes out in pieces of this size
    bool closeAtOnce = false;     // closes each connection as soon as it is made
    // When set, each reply is this, sent over and over (64 KB a tick) until the client closes.
    QByteArray endlessPattern;

    // --- what it saw ---------------------------------------------------------------------
    QList<QByteArray> queries;  // each connection's query line, through its line feed
    int connectionsEnded = 0;
    qint64 bytesSent = 0;

  signals:
    void connectionEnded();

  private:
    void onNewConnection();

    QTcpServer m_server;
    int m_connections = 0;
};

}  // namespace nimbrel
