/*
 * Acts as a small SMTP server on the loopback interface whose replies, delays and broken
 * connections a test can set. Incoming bytes go to a command or a data buffer depending on the
 * mode, and onReadyRead() alternates between the two parsers until more input is needed. Replies
 * pass through send(), which can deliver them in pieces. The session state follows the newest
 * connection, while the records of received bytes and messages go on growing across connections.
 */
#include "tests/support/ScriptedSmtpServer.h"

#include <QHostAddress>
#include <QTimer>
#include <cstring>

namespace nimbrel {

namespace {

// Expects the verb in upper case. The EHLO reply has two lines: "250-" announces another, "250 "
// is the last. Any verb not in the table, an empty line included, gets the 500 reply.
QByteArray standardReply(const QByteArray& verb) {
    static const QHash<QByteArray, QByteArray> standard = {
        {"EHLO", "250-test.example\r\n250 HELP\r\n"},
        {"HELO", "250 test.example\r\n"},
        {"MAIL", "250 ok\r\n"},
        {"RCPT", "250 ok\r\n"},
        {"DATA", "354 go ahead\r\n"},
        {"QUIT", "221 bye\r\n"},
    };
    return standard.value(verb, "500 unknown command\r\n");
}

}  // namespace

ScriptedSmtpServer::ScriptedSmtpServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedSmtpServer::onNewConnection);
}

bool ScriptedSmtpServer::listen() {
    // Port 0 lets the system pick a free port, so servers running side by side do not collide.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

// Undoes SMTP dot stuffing by dropping one dot at the start of a line: "..a" becomes ".a", and
// "a.b" stays as it is.
QByteArray ScriptedSmtpServer::withoutTransparency(const QByteArray& data) {
    QByteArray text;
    text.reserve(data.size());
    bool atLineStart = true;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (!(atLineStart && c == '.')) {
            text += c;
        }
        atLineStart = c == '\n';
    }
    return text;
}

void ScriptedSmtpServer::onNewConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++connections;
        m_client = socket;
        m_commandBuffer.clear();
        m_dataBuffer.clear();
        m_inData = false;
        m_piecesPending = 0;
        connect(socket, &QTcpSocket::readyRead, this, &ScriptedSmtpServer::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connectionEnded = true;
            // The socket is still emitting this signal, so it must not be deleted before control
            // is back in the event loop.
            socket->deleteLater();
            emit ended();
        });
        if (!greeting.isEmpty() && !silent) {
            send(greeting);
        }
    }
}

void ScriptedSmtpServer::onReadyRead() {
    if (!m_client) {
        return;
    }
    const QByteArray bytes = m_client->readAll();
    received += bytes;
    // While pieces of a reply are still to come, the client should be waiting; what it sends now
    // is kept apart as well.
    if (m_piecesPending > 0) {
        receivedEarly += bytes;
    }
    (m_inData ? m_dataBuffer : m_commandBuffer) += bytes;
    // One read may hold commands, a whole message and more commands. Each parser returns when it
    // lacks input, and a cut clears m_client, which ends the loop.
    while (m_client) {
        if (m_inData) {
            if (!processData()) {
                return;
            }
        } else {
            processCommands();
            if (!m_inData) {
                return;
            }
        }
    }
}

// Answers the complete command lines; switches to data after a reply holding 354.
// The lines read are dropped from the buffer once at the end: a client that sends everything
// at once must not have the rest of its bytes moved for every command.
void ScriptedSmtpServer::processCommands() {
    qsizetype from = 0;
    for (qsizetype end = m_commandBuffer.indexOf('\n'); end >= 0 && m_client && !m_inData;
         end = m_commandBuffer.indexOf('\n', from)) {
        const QByteArray line = m_commandBuffer.sliced(from, end + 1 - from);
        from = end + 1;
        // The line "mail FROM:<a>" gives "MAIL"; trimming removes the line break, which would
        // otherwise stick to a verb without arguments.
        const QByteArray verb = line.trimmed().split(' ').value(0).toUpper();
        // The line still counts as read, but as DATA is not answered either, a silent server does
        // not enter data mode.
        if (silent) {
            continue;
        }
        if (!cutOnVerb.isEmpty() && verb == cutOnVerb) {
            cut();
            return;
        }
        const QByteArray reply = replyFor(verb);
        send(reply);
        if (verb == "QUIT") {
            m_client->disconnectFromHost();
            return;
        }
        // A scripted refusal such as "550 no" leaves the server in command mode.
        if (verb == "DATA" && reply.contains("354")) {
            m_inData = true;
            // What follows the DATA line already belongs to the message. The early return is
            // needed because the offset no longer fits the emptied command buffer.
            m_commandBuffer.remove(0, from);
            m_dataBuffer = std::exchange(m_commandBuffer, QByteArray());
            m_dataScanFrom = 0;
            return;
        }
    }
    // An incomplete last line stays in the buffer until the rest of it arrives.
    m_commandBuffer.remove(0, from);
}

// Looks for the end line; true when it ended the data and commands may follow.
bool ScriptedSmtpServer::processData() {
    qsizetype end = -1;
    // In an empty message the end line comes first; the line break before its dot was used up by
    // the DATA command.
    if (m_dataBuffer.startsWith(".\r\n")) {
        end = 0;
    } else {
        // memmem rather than QByteArray::indexOf: the benchmark pushes megabytes through here.
        static constexpr char EndLine[] = "\r\n.\r\n";
        const char* from = m_dataBuffer.constData() + m_dataScanFrom;
        const void* found = memmem(from, std::size_t(m_dataBuffer.size() - m_dataScanFrom), EndLine,
                                   sizeof EndLine - 1);
        // The 2 keeps the last line's break in the message: in "hi\r\n.\r\n" the match is at 2 and
        // end is 4, so the message is "hi\r\n" and commands resume at 7.
        end = found ? static_cast<const char*>(found) - m_dataBuffer.constData() + 2 : -1;
    }
    // A server that dies after that much data never reads what came after it, even when the
    // end line came in the same read.
    const qsizetype dataBefore = end < 0 ? m_dataBuffer.size() : end;
    // A negative limit turns the cut off, and 0 cuts as soon as DATA has been accepted. The end
    // line itself is not counted.
    if (cutAfterDataBytes >= 0 && dataBefore >= cutAfterDataBytes) {
        cut();
        return false;
    }
    if (end < 0) {
        // Up to four bytes of the five-byte end line may already be here, so after 100 bytes the
        // next search starts at 96.
        m_dataScanFrom = std::max<qsizetype>(0, m_dataBuffer.size() - 4);
        return false;
    }
    m_commandBuffer = m_dataBuffer.mid(end + 3);
    m_dataBuffer.truncate(end);
    messages.append(std::exchange(m_dataBuffer, QByteArray()));
    m_inData = false;
    if (!silent) {
        send(dataEndReply);
    }
    emit messageComplete();
    return true;
}

// Scripted replies are used up one by one. With two queued for RCPT, the third RCPT gets the
// standard reply again.
QByteArray ScriptedSmtpServer::replyFor(const QByteArray& verb) {
    auto scripted = replies.find(verb);
    if (scripted != replies.end() && !scripted->isEmpty()) {
        return scripted->takeFirst();
    }
    return standardReply(verb);
}

void ScriptedSmtpServer::cut() {
    // An abort drops unsent bytes and closes at once; the other way lets pending writes go out
    // first.
    if (cutHow == Cut::Abort) {
        m_client->abort();
    } else {
        m_client->disconnectFromHost();
    }
    m_client = nullptr;
}

void ScriptedSmtpServer::send(const QByteArray& bytes) {
    if (!bytes.contains(PieceBreak)) {
        sendNow(bytes);
        return;
    }
    QList<QByteArray> pieces;
    qsizetype from = 0;
    const QByteArray marker(PieceBreak);
    for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, from)) {
        pieces.append(bytes.mid(from, at - from));
        from = at + marker.size();
    }
    // A marker at the very end yields an empty piece: nothing is sent for it, but it counts as
    // pending until its timer fires.
    pieces.append(bytes.mid(from));
    int delay = 0;
    for (const QByteArray& piece : pieces) {
        ++m_piecesPending;
        QTimer::singleShot(delay, this, [this, piece, client = m_client] {
            --m_piecesPending;
            // A piece meant for a connection that has since been cut or replaced is dropped.
            if (client && client == m_client) {
                sendNow(piece);
            }
        });
        delay += PieceDelayMs;
    }
}

void ScriptedSmtpServer::sendNow(const QByteArray& bytes) {
    if (m_client && !bytes.isEmpty()) {
        m_client->write(bytes);
        // Flushing hands each piece to the system now, so that it is not gathered with the next
        // one in Qt's write buffer.
        m_client->flush();
    }
}

}  // namespace nimbrel
