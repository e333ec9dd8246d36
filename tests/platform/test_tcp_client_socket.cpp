/*
 * Runs a TcpClientSocket against a QTcpServer in the same thread, so both ends move on only while
 * the event loop runs. A Connection opens the pair on loopback and gathers what the client hands
 * over, while its helpers write or read on the server side and wait with a deadline for a
 * condition. Calls that fail at once throw a TcpSocketError, whose number the tests compare; the
 * outcome of opening or closing comes later as a signal. Spies are therefore set up before the
 * step that can cause the signal.
 */
#include "platform/EventWait.h"
#include "platform/TcpClientSocket.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// One TextArrived signal. The delimiter is not part of the text; lineComplete says whether one
// ended it. The comparison operator lets a whole list of arrivals be checked in one QCOMPARE.
struct Arrival {
    QString text;
    bool lineComplete;
    bool operator==(const Arrival&) const = default;
};

// A client socket connected to a server socket of the test on loopback.
struct Connection {
    QTcpServer server;
    // The server owns the socket it hands out, so this pointer only watches it and turns null when
    // the socket is deleted.
    QPointer<QTcpSocket> peer;
    TcpClientSocket client;
    QList<Arrival> arrivals;

    // Connects before anything is opened, so that even the first text of a connection is recorded.
    Connection() {
        QObject::connect(&client, &TcpClientSocket::TextArrived,
                         [this](const QString& text, bool complete) {
                             arrivals.append({text, complete});
                         });
    }

    // Listens on port 0, which lets the system pick a free port, then reads that port back for the
    // client. Returns false when listening fails or when the two ends have not met within five
    // seconds.
    bool open() {
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            return false;
        }
        client.setHostName(u"127.0.0.1"_s);
        client.setPort(server.serverPort());
        client.setIsOpen(true);
        // The client's completion and the server's pending connection can come in either order, so
        // the condition asks for both and either signal has it looked at again.
        EventWait wait([this] { return client.IsOpen() && server.hasPendingConnections(); });
        wait.wakeOn(&client, &TcpClientSocket::OpenCompleted);
        wait.wakeOn(&server, &QTcpServer::newConnection);
        if (!wait.run(QDeadlineTimer(5000))) {
            return false;
        }
        peer = server.nextPendingConnection();
        return peer != nullptr;
    }

    // Sends from the server side and waits until the client has handed something over.
    bool serverSends(const QByteArray& bytes) {
        // Counted before the write, so that an arrival caused by these bytes is seen as new. The
        // wait is over at the first one: for "one\ntwo\r\n" one of the two arrivals is enough.
        const qsizetype before = arrivals.size();
        peer->write(bytes);
        peer->flush();
        EventWait wait([&] { return arrivals.size() > before; });
        wait.wakeOn(&client, &TcpClientSocket::TextArrived);
        return wait.run(QDeadlineTimer(5000));
    }

    // Collects bytes inside the condition itself, each time it is looked at. On a timeout it
    // returns what has come so far, so the caller's comparison shows the shortfall; it can also
    // return more than count, because readAll takes whatever is there.
    QByteArray serverReads(qsizetype count) {
        QByteArray bytes;
        EventWait wait([&] {
            bytes += peer->readAll();
            return bytes.size() >= count;
        });
        wait.wakeOn(peer.data(), &QTcpSocket::readyRead);
        wait.run(QDeadlineTimer(5000));
        return bytes;
    }
};

// Turns a thrown TcpSocketError into its number and a normal return into 0, the same value that
// OpenCompleted and Closed report for success. Other exceptions pass through and fail the test.
int errorNumberOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TcpSocketError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace

// Needed to use the list as a test data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Arrival>)

class TestTcpClientSocket : public QObject {
    Q_OBJECT
  private slots:
    void hostNameResolvesWhenSet();
    void openRequestsThatCannotBeMade();
    void openReportsOkOrTheRefusal();
    void textArrivesLineByLine_data();
    void textArrivesLineByLine();
    void sendTextTakesWhatFitsAndSaysWhenMoreFits();
    void borrowedPiecesArriveInOrderAfterTheCallerLetsGo_data();
    void borrowedPiecesArriveInOrderAfterTheCallerLetsGo();
    void aHeldPieceGoesOutWhenTheEventLoopRuns();
    void sendWithoutConnectionFails();
    void closedReportsOkForAnOrderlyEnd();
};

void TestTcpClientSocket::hostNameResolvesWhenSet() {
    TcpClientSocket socket;
    socket.setHostName(u"localhost"_s);
    QCOMPARE(socket.HostName(), u"localhost"_s);
    // The top-level domain "invalid" is reserved and does not resolve, so the failure does not
    // depend on the network. It is raised by the setter, before any attempt to open.
    QCOMPARE(errorNumberOf([&] { socket.setHostName(u"no-such-host.invalid"_s); }),
             TcpClientSocket::HostNotFound);
    QCOMPARE(errorNumberOf([&] { socket.setHostName(QString()); }), TcpClientSocket::HostNotFound);
}

// Takes the refusals in turn: without a host the error is HostNotFound, and with one the port is
// judged. setPort runs outside errorNumberOf, so it has to accept 0 and 70000 quietly; the error
// is due only when opening. 70000 lies above 65535, the highest TCP port.
void TestTcpClientSocket::openRequestsThatCannotBeMade() {
    TcpClientSocket socket;
    QCOMPARE(errorNumberOf([&] { socket.setIsOpen(true); }), TcpClientSocket::HostNotFound);
    socket.setHostName(u"127.0.0.1"_s);
    socket.setPort(0);
    QCOMPARE(errorNumberOf([&] { socket.setIsOpen(true); }), TcpClientSocket::AddressNotAvailable);
    socket.setPort(70000);
    QCOMPARE(errorNumberOf([&] { socket.setIsOpen(true); }), TcpClientSocket::AddressNotAvailable);
    QVERIFY(!socket.IsOpen());
}

void TestTcpClientSocket::openReportsOkOrTheRefusal() {
    Connection c;
    QSignalSpy opened(&c.client, &TcpClientSocket::OpenCompleted);
    QVERIFY(c.open());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(0).toInt(), 0);
    QCOMPARE(opened.first().at(1).toString(), u"OK"_s);

    quint16 closedPort = 0;
    {
        // A port that was just listened on and then given up at the end of this block: nothing
        // answers there, so the connection is refused rather than left to time out.
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
        closedPort = gone.serverPort();
    }
    TcpClientSocket refused;
    QSignalSpy outcome(&refused, &TcpClientSocket::OpenCompleted);
    refused.setHostName(u"127.0.0.1"_s);
    refused.setPort(closedPort);
    refused.setIsOpen(true);
    // Unlike a bad port number, a refusal is known only after the attempt, so it comes through
    // OpenCompleted and not as an exception from setIsOpen.
    QVERIFY(outcome.wait(5000));
    QCOMPARE(outcome.first().at(0).toInt(), TcpClientSocket::ConnectionRefused);
    QVERIFY(outcome.first().at(1).toString() != u"OK"_s);
    QVERIFY(!refused.IsOpen());
}

void TestTcpClientSocket::textArrivesLineByLine_data() {
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<Arrival>>("arrivals");

    // Only the chosen delimiter is removed. With '\n' chosen, the CR of "two\r\n" stays at the end
    // of the text.
    QTest::newRow("two lines in one read, the CR kept")
        << '\n'
        << QList<QByteArray>{"one\ntwo\r\n"}
        << QList<Arrival>{{u"one"_s, true}, {u"two\r"_s, true}};
    // Text without its delimiter is handed over at once instead of being held: "250 o" arrives as
    // incomplete, and the "k" that follows completes the line. A receiver has to join the parts.
    QTest::newRow("a line cut by the end of a read")
        << '\n'
        << QList<QByteArray>{"250 o", "k\n"} << QList<Arrival>{{u"250 o"_s, false}, {u"k"_s, true}};
    QTest::newRow("an empty line") << '\n'
                                   << QList<QByteArray>{"\n"} << QList<Arrival>{{QString(), true}};
    QTest::newRow("another delimiter")
        << '\r' << QList<QByteArray>{"a\rb"} << QList<Arrival>{{u"a"_s, true}, {u"b"_s, false}};
    // The bytes c3 a9 are one character in UTF-8. The first read ends after c3, so "caf" is handed
    // over and the lone byte is kept back until a9 completes it.
    QTest::newRow("a character cut between reads")
        << '\n'
        << QList<QByteArray>{"caf\xc3", "\xa9\n"}
        << QList<Arrival>{{u"caf"_s, false}, {u"\u00e9"_s, true}};
}

void TestTcpClientSocket::textArrivesLineByLine() {
    QFETCH(char, delimiter);
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<Arrival>, arrivals);
    Connection c;
    c.client.setLineDelimiter(delimiter);
    QVERIFY(c.open());
    // Each piece has to arrive before the next is written; otherwise TCP could join two of them
    // into one read and the expected cuts would vanish.
    for (const QByteArray& read : reads) {
        QVERIFY(c.serverSends(read));
    }
    QCOMPARE(c.arrivals, arrivals);
}

// Follows the contract for large texts: SendText takes what fits and throws WouldBlock,
// AcceptedByteCount tells how much was taken, and after SendReady the caller offers the rest.
void TestTcpClientSocket::sendTextTakesWhatFitsAndSaysWhenMoreFits() {
    Connection c;
    QVERIFY(c.open());
    c.client.setSendBufferBytes(4096);
    const qsizetype capacity = qsizetype(TcpClientSocket::OutputPieces) * 4096;
    // If a call takes at most one capacity, three calls leave at least 17 bytes over, so the
    // sender must be told to wait three times or more. The 17 also make the last piece a short
    // one.
    QByteArray text(3 * capacity + 17, 'x');
    for (int i = 0; i < text.size(); ++i) {
        // A piece of 4096 bytes is 157 alphabets and 14 letters, so the second piece starts with
        // 'o' and not 'a'. Neighbouring pieces that are swapped or sent twice therefore show in
        // the comparison.
        text[i] = static_cast<char>('a' + i % 26);
    }
    QSignalSpy ready(&c.client, &TcpClientSocket::SendReady);
    QByteArray rest = text;
    int wouldBlocks = 0;
    for (;;) {
        const int number = errorNumberOf([&] { c.client.SendText(rest); });
        if (number == 0) {
            break;
        }
        QCOMPARE(number, TcpClientSocket::WouldBlock);
        QVERIFY(c.client.AcceptedByteCount() <= capacity);
        rest.remove(0, c.client.AcceptedByteCount());
        ++wouldBlocks;
        // The spy waits for a signal emitted after this call starts, so SendReady has to come from
        // the event loop and not from within SendText.
        QVERIFY(ready.wait(5000));
    }
    QVERIFY(wouldBlocks >= 3);
    QCOMPARE(c.serverReads(text.size()), text);
}

void TestTcpClientSocket::borrowedPiecesArriveInOrderAfterTheCallerLetsGo_data() {
    QTest::addColumn<bool>("plainOnly");
    QTest::newRow("plain-only: sent from the caller's bytes") << true;
    QTest::newRow("may be encrypted: copied") << false;
}

// The pieces are views into one text, with a copied text between two of them and after the
// last; the caller lets go of the text before everything has gone out.
void TestTcpClientSocket::borrowedPiecesArriveInOrderAfterTheCallerLetsGo() {
    QFETCH(bool, plainOnly);
    Connection c;
    c.client.setPlainOnly(plainOnly);
    QVERIFY(c.open());
    constexpr qsizetype piece = 4096;
    c.client.setSendBufferBytes(int{piece});
    // Three times as many pieces as can be lent at once, so the sender must run out of room and
    // wait while earlier pieces are still going out.
    auto source = std::make_unique<QByteArray>(piece * 3 * TcpClientSocket::LentOutputPieces + 17,
                                               Qt::Uninitialized);
    for (qsizetype i = 0; i < source->size(); ++i) {
        (*source)[i] = static_cast<char>('a' + i % 26);
    }
    const qsizetype split = 5 * piece + 100;
    // Built as a copy of its own while the source still exists, because the source is gone when
    // the result is compared.
    const QByteArray expected =
        source->first(split) + "between" + source->sliced(split) + "\r\n.\r\n";
    // fromRawData makes a view without copying, so the rest still points into the borrowed text
    // after each WouldBlock. Removing the front of an ordinary QByteArray would give bytes at
    // another address.
    const auto sendAll = [&](QByteArray rest) {
        while (errorNumberOf([&] { c.client.SendText(rest); }) == TcpClientSocket::WouldBlock) {
            const qsizetype taken = c.client.AcceptedByteCount();
            rest = QByteArray::fromRawData(rest.constData() + taken, rest.size() - taken);
            QSignalSpy ready(&c.client, &TcpClientSocket::SendReady);
            QVERIFY(ready.wait(5000));
        }
    };
    c.client.BorrowFrom(*source);
    for (qsizetype at = 0; at < source->size(); at += piece) {
        // The split is at 5 * 4096 + 100 = 20580 and this piece starts at 20480, so 100 bytes go
        // before "between" and 3996 after it. The copied text must keep its place between two
        // views.
        if (at == 5 * piece) {  // the piece that split cuts in two
            sendAll(QByteArray::fromRawData(source->constData() + at, split - at));
            sendAll("between");
            sendAll(QByteArray::fromRawData(source->constData() + split, at + piece - split));
            continue;
        }
        // The minimum matters for the last round alone, where 17 bytes are left instead of 4096.
        sendAll(QByteArray::fromRawData(source->constData() + at,
                                        std::min(piece, source->size() - at)));
    }
    // The caller's copy goes while the last pieces are still held, and its memory is taken for
    // other bytes at once: a socket reading it without keeping it would send those.
    const qsizetype sourceSize = source->size();
    source.reset();
    [[maybe_unused]] const QByteArray otherBytes(sourceSize, '#');
    sendAll("\r\n.\r\n");
    QCOMPARE(c.serverReads(expected.size()), expected);
}

// Sends one piece of a longer borrowed text and then nothing more. No later SendText can push it
// out, so the event loop that runs during serverReads has to.
void TestTcpClientSocket::aHeldPieceGoesOutWhenTheEventLoopRuns() {
    Connection c;
    c.client.setPlainOnly(true);
    QVERIFY(c.open());
    const QByteArray source(qsizetype{3} * 4096, 'p');
    c.client.BorrowFrom(source);
    c.client.SendText(QByteArray::fromRawData(source.constData(), 4096));
    QCOMPARE(c.serverReads(4096), source.first(4096));
}

void TestTcpClientSocket::sendWithoutConnectionFails() {
    TcpClientSocket socket;
    QCOMPARE(errorNumberOf([&] { socket.SendText("HELO x\r\n"); }), TcpClientSocket::NotConnected);
    // Nothing was taken, so a caller that drops the accepted bytes before trying again loses none.
    QCOMPARE(socket.AcceptedByteCount(), 0);
}

// Covers an end from either side: first the peer disconnects, then the client closes by itself
// with text still to send. Both count as orderly and report OK.
void TestTcpClientSocket::closedReportsOkForAnOrderlyEnd() {
    {
        Connection c;
        QVERIFY(c.open());
        QSignalSpy closed(&c.client, &TcpClientSocket::Closed);
        c.peer->disconnectFromHost();
        QVERIFY(closed.wait(5000));
        QCOMPARE(closed.first().at(0).toInt(), 0);
        QCOMPARE(closed.first().at(1).toString(), u"OK"_s);
        QVERIFY(!c.client.IsOpen());
    }
    Connection c;
    QVERIFY(c.open());
    QByteArray peerGot;
    connect(c.peer.data(), &QTcpSocket::readyRead, [&] { peerGot += c.peer->readAll(); });
    QSignalSpy peerGone(c.peer.data(), &QTcpSocket::disconnected);
    QSignalSpy closed(&c.client, &TcpClientSocket::Closed);
    c.client.SendText("last words\r\n");
    // Closing directly after SendText must not drop the text. IsOpen turns false at once, while
    // the bytes still go out and Closed follows later.
    c.client.setIsOpen(false);
    QVERIFY(!c.client.IsOpen());
    // Waits for the peer's disconnection, which comes after the last bytes, so that peerGot is
    // complete when it is compared.
    QTRY_VERIFY(!peerGone.isEmpty());
    QCOMPARE(peerGot, QByteArray("last words\r\n"));
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(closed.first().at(1).toString(), u"OK"_s);
}

QTEST_GUILESS_MAIN(TestTcpClientSocket)
#include "test_tcp_client_socket.moc"
