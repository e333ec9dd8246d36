/*
 * Runs the script on the event loop: a new connection takes the reply at its own index, its socket
 * collects the query up to a line feed, and a timer then writes the reply and closes. Replies are
 * picked when the connection is taken up, so a test fills the list before the client connects. The
 * pattern for endless output is read again at each tick.
 */
#include "tests/support/FingerTestServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace nimbrel {

namespace {

constexpr int PieceIntervalMs = 5;
constexpr qsizetype EndlessTickBytes = 64 * 1024;

}  // namespace

FingerTestServer::FingerTestServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &FingerTestServer::onNewConnection);
}

bool FingerTestServer::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void FingerTestServer::onNewConnection() {
    QTcpSocket* client = m_server.nextPendingConnection();
    if (client == nullptr) {
        return;
    }
    client->setParent(this);
    const QByteArray reply = m_connections < replies.size() ? replies.at(m_connections) : "";
    // The count goes up before the early close, so such a connection uses up its reply too.
    ++m_connections;
    connect(client, &QTcpSocket::disconnected, this, [this, client] {
        ++connectionsEnded;
        client->deleteLater();
        emit connectionEnded();
    });
    if (closeAtOnce) {
        client->disconnectFromHost();
        return;
    }
    // The reply goes out once the query line is complete, one piece per timer tick.
    auto query = std::make_shared<QByteArray>();
    connect(client, &QTcpSocket::readyRead, this, [this, client, query, reply] {
        const bool answered = query->endsWith('\n');
        *query += client->readAll();
        if (answered || !query->endsWith('\n')) {
            return;
        }
        queries.append(*query);
        // The timer is a child of the socket, so it goes when the client disconnects.
        auto* timer = new QTimer(client);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, client, [this, client, timer, sent, reply] {
            if (!endlessPattern.isEmpty()) {
                // Nothing is added while 64 KB still wait, so a slow reader cannot make the buffer
                // grow without end.
                if (client->bytesToWrite() < EndlessTickBytes) {
                    const QByteArray tick = endlessPattern.repeated(
                        std::max<qsizetype>(1, EndlessTickBytes / endlessPattern.size()));
                    bytesSent += client->write(tick);
                }
                return;
            }
            if (*sent < reply.size()) {
                // With 10000 bytes in pieces of 4096, the ticks send 4096, 4096 and 1808; the
                // fourth closes.
                client->write(reply.mid(*sent, pieceBytes));
                *sent += pieceBytes;
                client->flush();
            } else {
                timer->stop();
                client->disconnectFromHost();
            }
        });
        timer->start(PieceIntervalMs);
    });
}

}  // namespace nimbrel
