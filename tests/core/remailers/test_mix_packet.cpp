// Type II packets, opened hop by hop the way the published format describes: each hop learns
// its next hop and nothing else, the last one gets the message back whole, in one packet or
// several, once however many copies were sent.

#include "core/remailers/mix/MixPacket.h"
#include "tests/support/MixTestRemailer.h"

#include <QHash>
#include <QTest>

#include <deque>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Passed to buildMixMessage as the sending date and compared with the packets' stamps in follow,
// so the results do not depend on the clock.
const QDate Today(2027, 1, 3);

// The routes below are indexes into these 24 remailers. The highest one used is 22, in the
// twenty-hop row, so a smaller pool would make at() run out of range.
const std::deque<MixTestRemailer>& remailers() {
    return sharedMixTestRemailers(24);
}

// Joins the public entries into one key file and reads it back with readMixKeyRing, so the tests
// use keys as parsed from text. The keys must come out in the order of the remailers, because the
// tests use one index for both.
MixKeyRing ringOf(const std::deque<MixTestRemailer>& all) {
    QByteArray pubring;
    for (const MixTestRemailer& remailer : all) {
        pubring += remailer.pubringEntry();
    }
    return readMixKeyRing(pubring);
}

// Gives a pointer into the shared deque, which the caller does not own, or null for an address
// that none of the remailers has. follow turns the null into an error.
const MixTestRemailer* remailerAt(const QString& address) {
    for (const MixTestRemailer& remailer : remailers()) {
        if (remailer.address() == address) {
            return &remailer;
        }
    }
    return nullptr;
}

// Turns indexes into keys. at() needs each index to exist, so a key refused by the ring would
// shift or break the routes; initTestCase rules that out first. An empty hop list gives an empty
// route, which one of the refusal rows relies on.
QList<MixKey> route(const MixKeyRing& ring, const QList<int>& hops) {
    QList<MixKey> keys;
    for (const int hop : hops) {
        keys << ring.keys.at(hop);
    }
    return keys;
}

// Follows one packet from its first hop to the last, checking what each hop sees on the way.
struct Journey {
    // Names in the order the packet reached them, including a hop that then failed to open it.
    QStringList visited;
    // Filled in only when some hop reports a type other than 0; after an error it keeps its
    // default state.
    MixHopView last;
    // Empty when the packet reached a last hop. Tests check it before they look at the other
    // fields.
    QString error;
};

// Plays the part of the network: looks up the remailer at the current address, lets it open the
// packet with its own key, and passes the inner packet to the address it found. It stops at the
// first error or at the first hop that has something to deliver.
Journey follow(const MixPacketMail& mail) {
    Journey journey;
    QString at = mail.firstHop;
    QByteArray packet = mail.packet;
    // Runs at most MixMaxHops + 1 times. A packet for n hops returns at step n - 1, so the longest
    // allowed chain still ends inside the loop, while a packet that kept naming further hops
    // cannot run for ever.
    for (int step = 0; step <= MixMaxHops; ++step) {
        const MixTestRemailer* remailer = remailerAt(at);
        if (!remailer) {
            journey.error = u"sent to unknown %1"_s.arg(at);
            return journey;
        }
        journey.visited << remailer->name();
        const MixHopView view = remailer->open(packet);
        if (!view.error.isEmpty()) {
            journey.error = remailer->name() + u": "_s + view.error;
            return journey;
        }
        // The stamp may lie up to three days back but not ahead. With Today at 2027-01-03, the
        // dates 2026-12-31 to 2027-01-03 pass, both ends included.
        if (view.stamped > Today || view.stamped < Today.addDays(-3)) {
            journey.error = u"timestamp %1"_s.arg(view.stamped.toString(Qt::ISODate));
            return journey;
        }
        // Type 0 means there is a further hop. The other types end the journey: 1 for a whole
        // message and 2 for a part of one, as the route test checks.
        if (view.type != 0) {
            journey.last = view;
            return journey;
        }
        // The address and the packet must move on together, since the inner packet can be opened
        // only by the hop it was encrypted to.
        at = view.nextAddress;
        packet = view.next;
    }
    // Reached only when each turn of the loop saw a forwarding packet.
    journey.error = u"more hops than a packet holds"_s;
    return journey;
}

// Repeats a 13-character line up to the given size; 30720 bytes are 2363 whole lines and one more
// letter. A payload of 10236 bytes per packet is no multiple of 13, so the second chunk starts 5
// characters into the line, and chunks joined in the wrong order would not compare equal.
QByteArray bodyOfSize(qsizetype size) {
    // The bytes start out undefined, so the loop has to write each of them. Size 0 skips the loop
    // and gives an empty body.
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        body[i] = static_cast<char>("line of text\n"[i % 13]);
    }
    return body;
}

}  // namespace

// Routes start as lists of indexes, become lists of keys through ringOf and route, and go into
// buildMixMessage. The resulting packets are opened again by the test remailers that hold the
// private keys, so the builder is checked from the receiving side. Refusals are checked by their
// full message.
class TestMixPacket : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this before the other slots and skips them if it fails. A refused key would put
    // the indexes of ring and remailers out of step.
    void initTestCase() { QVERIFY(ringOf(remailers()).refused.isEmpty()); }

    // In each row, routes holds one hop list per copy, and chunks is the number of packets that
    // one copy needs.
    void carriesThePayloadThroughEveryRoute_data() {
        QTest::addColumn<QList<QList<int>>>("routes");
        QTest::addColumn<qsizetype>("payloadSize");
        QTest::addColumn<int>("chunks");
        const qsizetype full = MixChunkSize;
        // An empty payload still has to produce one packet.
        QTest::newRow("one hop, empty") << QList<QList<int>>{{0}} << qsizetype(0) << 1;
        QTest::newRow("three hops") << QList<QList<int>>{{0, 1, 2}} << qsizetype(700) << 1;
        QTest::newRow("twenty hops") << QList<QList<int>>{{3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                           13, 14, 15, 16, 17, 18, 19, 20, 21, 22}}
                                     << qsizetype(5000) << 1;
        QTest::newRow("exactly one payload") << QList<QList<int>>{{0, 1}} << full << 1;
        // One byte past a full chunk opens a second packet.
        QTest::newRow("one byte more") << QList<QList<int>>{{0, 1}} << full + 1 << 2;
        // 30 * 1024 is 30720 bytes. Three chunks of 10236 hold 30708, so the last 12 bytes need a
        // fourth packet.
        QTest::newRow("30 KB") << QList<QList<int>>{{2, 1, 0}} << qsizetype(30 * 1024) << 4;
        // The copies may differ in length and in their hops, but they must share the last one,
        // here 9; routes that end apart are refused.
        QTest::newRow("three copies")
            << QList<QList<int>>{{0, 1, 9}, {2, 3, 9}, {4, 9}} << qsizetype(100) << 1;
        QTest::newRow("two copies, two packets each")
            << QList<QList<int>>{{0, 9}, {1, 2, 9}} << full * 2 << 2;
    }
    void carriesThePayloadThroughEveryRoute() {
        QFETCH(QList<QList<int>>, routes);
        QFETCH(qsizetype, payloadSize);
        QFETCH(int, chunks);
        const MixKeyRing ring = ringOf(remailers());
        QList<QList<MixKey>> keyRoutes;
        for (const QList<int>& hops : routes) {
            keyRoutes << route(ring, hops);
        }
        const QByteArray payload = bodyOfSize(payloadSize);
        const MixMessage message = buildMixMessage(keyRoutes, payload, Today);
        QCOMPARE(message.error, QString());
        QCOMPARE(message.mails.size(), routes.size() * chunks);

        QHash<QByteArray, QList<int>> packetIdsSeenLast;  // final packet ID -> copies
        QByteArray messageId;
        // Sized beforehand, so that chunks are stored by their number and not by the order in
        // which they turn up.
        QList<QByteArray> parts(chunks);
        for (qsizetype i = 0; i < message.mails.size(); ++i) {
            const MixPacketMail& mail = message.mails.at(i);
            QCOMPARE(mail.packet.size(), MixPacketSize);
            // Mails come chunk by chunk, with the copies side by side. With 2 routes and 2 chunks,
            // mails 0 and 1 are chunk 1 by routes 0 and 1, and mails 2 and 3 are chunk 2; so i % 2
            // gives the route and i / 2 + 1 the chunk number.
            const QList<int>& hops = routes.at(i % routes.size());
            const Journey journey = follow(mail);
            QCOMPARE(journey.error, QString());
            QStringList expected;
            for (const int hop : hops) {
                expected << remailers().at(hop).name();
            }
            QCOMPARE(journey.visited, expected);

            const MixHopView& last = journey.last;
            QCOMPARE(last.type, chunks == 1 ? 1 : 2);
            if (chunks > 1) {
                QCOMPARE(last.chunkCount, chunks);
                QCOMPARE(last.chunkNumber, static_cast<int>(i / routes.size()) + 1);
            }
            // The first packet sets the message ID, and the later ones, whatever their chunk or
            // copy, must carry the same.
            if (messageId.isEmpty()) {
                messageId = last.messageId;
            }
            QCOMPARE(last.messageId, messageId);
            packetIdsSeenLast[last.packetId] << static_cast<int>(i % routes.size());
            // Chunk numbers count from 1. They are checked only for split messages, so qMax puts a
            // whole message with number 0 into the first slot too. Further copies overwrite the
            // slot with the same chunk.
            parts[qMax(1, last.chunkNumber) - 1] = last.chunk;
        }
        // Copies of a packet look the same to the last hop, which therefore delivers one.
        QCOMPARE(packetIdsSeenLast.size(), chunks);
        QCOMPARE(parts.join(), payload);
    }

    // Builds the same payload for the same route twice and compares the raw packets. Equal bytes
    // past the key ID would let an observer link the two.
    void packetsOfOneMessageShareNothingOnTheWire() {
        const MixKeyRing ring = ringOf(remailers());
        const QByteArray payload = bodyOfSize(100);
        const MixMessage first = buildMixMessage({route(ring, {0, 1})}, payload, Today);
        const MixMessage second = buildMixMessage({route(ring, {0, 1})}, payload, Today);
        QCOMPARE(first.mails.size(), 1);
        QCOMPARE(second.mails.size(), 1);
        const QByteArray a = first.mails.first().packet;
        const QByteArray b = second.mails.first().packet;
        QCOMPARE(a.left(16), b.left(16));  // the first hop's key ID is the only thing in clear
        QVERIFY(a.mid(16, 496) != b.mid(16, 496));
        // The body is the last MixBodySize bytes of the packet. It must differ as well, although
        // both bodies hold the same text.
        QVERIFY(a.mid(MixPacketSize - MixBodySize) != b.mid(MixPacketSize - MixBodySize));
    }

    void refusesWhatNoPacketCanCarry_data() {
        QTest::addColumn<QList<QList<int>>>("routes");
        QTest::addColumn<qsizetype>("payloadSize");
        QTest::addColumn<QString>("error");
        // Indexes 0 to 20, which is one hop more than a chain may have.
        QList<int> longest;
        for (int i = 0; i < 21; ++i) {
            longest << i;
        }
        QTest::newRow("no route") << QList<QList<int>>{} << qsizetype(10)
                                  << u"No route was given for the Mixmaster message."_s;
        // One copy with no hops, while the row above has no copies at all; the two get different
        // messages.
        QTest::newRow("empty route") << QList<QList<int>>{{}} << qsizetype(10)
                                     << u"A Mixmaster chain has 1 to 20 remailers."_s;
        QTest::newRow("21 hops") << QList<QList<int>>{longest} << qsizetype(10)
                                 << u"A Mixmaster chain has 1 to 20 remailers."_s;
        QTest::newRow("copies ending apart")
            << QList<QList<int>>{{0, 1}, {2, 3}} << qsizetype(10)
            << u"All copies of a Mixmaster message must end at the same remailer."_s;
        // One byte more than all chunks together hold: 10236 * 255 is the 2610180 of the message.
        QTest::newRow("256 packets")
            << QList<QList<int>>{{0}} << qsizetype(MixChunkSize) * MixMaxChunks + 1
            << u"The message is larger than the 2610180 bytes a Mixmaster message carries."_s;
    }
    void refusesWhatNoPacketCanCarry() {
        QFETCH(QList<QList<int>>, routes);
        QFETCH(qsizetype, payloadSize);
        QFETCH(QString, error);
        const MixKeyRing ring = ringOf(remailers());
        QList<QList<MixKey>> keyRoutes;
        for (const QList<int>& hops : routes) {
            keyRoutes << route(ring, hops);
        }
        const MixMessage message = buildMixMessage(keyRoutes, bodyOfSize(payloadSize), Today);
        QCOMPARE(message.error, error);
        // A refusal must leave no packets behind, so a caller cannot send part of a message.
        QVERIFY(message.mails.isEmpty());
    }

    // The ring accepts the 4096-bit key, as the first two checks show, so the refusal has to come
    // from buildMixMessage.
    void refusesKeysOfAnotherLayout() {
        const std::deque<MixTestRemailer> large = [] {
            std::deque<MixTestRemailer> made;
            made.emplace_back(u"large"_s, 4096);
            return made;
        }();
        const MixKeyRing ring = ringOf(large);
        QCOMPARE(ring.keys.size(), 1);
        QCOMPARE(ring.keys.first().rsa.bits(), 4096);
        // The list of one key serves as a route with a single hop.
        const MixMessage message = buildMixMessage({ring.keys}, "body", Today);
        QCOMPARE(message.error,
                 u"large has a 4096-bit key; Nimbrel encrypts to 1024-bit Mixmaster keys only."_s);
    }

    void payloadFieldsFollowTheFormat() {
        QString error;
        const QByteArray payload =
            mixPayload({{u"you@example.org"_s, u"post: alt.test"_s},
                        {u"Subject: hello"_s, u"In-Reply-To: <1@example.org>"_s},
                        "the body\n"},
                       error);
        QCOMPARE(error, QString());
        // A count byte and two 80-byte fields for the destinations, the same for the header lines,
        // then 9 bytes of body: 331 in all. The second count is therefore at 161, and the first
        // header line starts at 162.
        QCOMPARE(payload.size(), 1 + 2 * 80 + 1 + 2 * 80 + 9);
        QCOMPARE(payload.at(0), char(2));
        QCOMPARE(payload.mid(1, 80), QByteArray("you@example.org").leftJustified(80, '\0'));
        QCOMPARE(payload.mid(81, 80), QByteArray("post: alt.test").leftJustified(80, '\0'));
        QCOMPARE(payload.at(161), char(2));
        QCOMPARE(payload.mid(162, 80), QByteArray("Subject: hello").leftJustified(80, '\0'));
        QVERIFY(payload.endsWith("\0the body\n"));

        // Three ways for a field to fail: 9 + 72 = 81 characters where 80 fit, a letter outside
        // ASCII, and a line break inside the line.
        for (const QString& bad : {u"Subject: "_s + QString(72, u'x'), u"Subject: caf\u00e9"_s,
                                   u"Subject: two\nlines"_s}) {
            QVERIFY(mixPayload({{u"you@example.org"_s}, {bad}, "x"}, error).isEmpty());
            QVERIFY2(error.contains(u"Mixmaster field"_s), qPrintable(error));
        }
    }

    void wireBodyCarriesThePacket() {
        const MixKeyRing ring = ringOf(remailers());
        const MixMessage message = buildMixMessage({route(ring, {0, 1})}, "hi", Today);
        const QByteArray wire = mixWireBody(message.mails.first().packet);
        QVERIFY(wire.startsWith("::\r\nRemailer-Type: Mixmaster "));
        QVERIFY(wire.contains("\r\n\r\n-----BEGIN REMAILER MESSAGE-----\r\n20480\r\n"));
        QVERIFY(wire.endsWith("\r\n-----END REMAILER MESSAGE-----\r\n"));
        QString error;
        QCOMPARE(mixPacketFromWire(wire, error), message.mails.first().packet);
        QCOMPARE(error, QString());

        QByteArray damaged = wire;
        const qsizetype inBody = wire.indexOf("20480\r\n") + 60;
        // Takes B where an A already stands, so the character is sure to change. Both are base64
        // letters, which lets the reader get as far as comparing the digest.
        damaged[inBody] = damaged.at(inBody) == 'A' ? 'B' : 'A';
        QVERIFY(mixPacketFromWire(damaged, error).isEmpty());
        QCOMPARE(error, u"packet digest mismatch"_s);
    }
};

// Runs the tests under a QCoreApplication, without a display. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMixPacket)
#include "test_mix_packet.moc"
