// The remailer network that the end-to-end tests send through, with messages written by hand as
// a remailer's help text describes them: a plain two-hop chain, a layer encrypted by gpg to a
// remailer's key, a Latent-Time that keeps a message until it is released, and a message the
// remailer cannot read, which is dropped with its reason in the error log.

#include "tests/support/GnupgHome.h"
#include "tests/support/MixmasterNetwork.h"
#include "tests/support/ToolRun.h"

#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// The blank line, the indent and the trailing space are deliberate: the tests compare this text
// byte for byte, so trimming or rewrapping on the way would fail them.
const QByteArray Body = "First line.\n\n  indented, and a trailing blank \nlast line\n";

// The block a remailer obeys, then the rest, as the sender wrote it.
QByteArray forwarded(const QByteArray& to, const QByteArray& extra, const QByteArray& rest) {
    // The newline after extra makes the empty line that ends the block. An extra line must
    // therefore bring its own newline: without it, "Latent-Time: +2:00" would be followed directly
    // by rest, with no empty line between.
    return "::\nAnon-To: " + to + "\n" + extra + "\n" + rest;
}

}  // namespace

// Each test starts its own network, so no held mail, deliveries or logs pass from one to the next.
// An empty result from carry does not prove delivery, which is why delivered() is checked
// separately.
class TestMixmasterNetwork : public QObject {
    Q_OBJECT
  private slots:
    void plainChainArrivesWithItsHeaders();
    void encryptedLayerIsOpened();
    void latentMessageIsHeldUntilReleased();
    void unreadableLayerIsDropped();
};

void TestMixmasterNetwork::plainChainArrivesWithItsHeaders() {
    MixmasterNetwork network;
    START_MIXMASTER_NETWORK(network, {u"alpha"_s, u"bravo"_s, u"charlie"_s});
    // Built from the inside out: alpha obeys the outer block and passes the rest to bravo, whose
    // own block names the reader. The lines after "##" become headers of the final mail, so
    // "inner" is expected, not "outer".
    const QByteArray message =
        "From: sender@home.test\nTo: alpha@peer.test\nSubject: outer\n\n" +
        forwarded("bravo@peer.test", "",
                  forwarded("reader@final.test", "", "##\nSubject: inner\n\n" + Body));
    QVERIFY2(network.carry(message).isEmpty(), qPrintable(network.errorLogs()));
    // QCOMPARE leaves the test on a mismatch, so first() is not reached with an empty list.
    QCOMPARE(network.delivered().size(), 1);
    const MixmasterNetwork::Delivery& delivery = network.delivered().first();
    QCOMPARE(delivery.remailer, u"bravo"_s);
    QCOMPARE(delivery.header("To"), QByteArray("reader@final.test"));
    QCOMPARE(delivery.header("subject"), QByteArray("inner"));
    QCOMPARE(delivery.header("From"), QByteArray("Anonymous <bravo@peer.test>"));
    QCOMPARE(delivery.body(), Body);
}

void TestMixmasterNetwork::encryptedLayerIsOpened() {
    MixmasterNetwork network;
    START_MIXMASTER_NETWORK(network, {u"alpha"_s});
    GnupgHome sender;
    QVERIFY2(network.importKeysInto(sender).isEmpty(), "keys not imported");
    const QString plain = sender.path() + u"/layer.txt"_s;
    QVERIFY(writeFileBytes(plain, forwarded("reader@final.test", "", Body)));
    QByteArray armoured;
    // The imported key has no trust in this new home, hence --always-trust; "--output -" sends the
    // armoured text to standard output, where it is captured.
    QCOMPARE(sender.gpg({u"--always-trust"_s, u"--armor"_s, u"--recipient"_s,
                         network.remailers().front().rsaFingerprint, u"--output"_s, u"-"_s,
                         u"--encrypt"_s, plain},
                        &armoured),
             0);
    QVERIFY2(network.carry("To: alpha@peer.test\n\n::\nEncrypted: PGP\n\n" + armoured).isEmpty(),
             qPrintable(network.errorLogs()));
    QCOMPARE(network.delivered().size(), 1);
    QCOMPARE(network.delivered().first().header("To"), QByteArray("reader@final.test"));
    QCOMPARE(network.delivered().first().body(), Body);
}

void TestMixmasterNetwork::latentMessageIsHeldUntilReleased() {
    MixmasterNetwork network;
    START_MIXMASTER_NETWORK(network, {u"alpha"_s});
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QByteArray message =
        "To: alpha@peer.test\n\n" + forwarded("reader@final.test", "Latent-Time: +2:00\n", Body);
    QVERIFY2(network.carry(message, false).isEmpty(), qPrintable(network.errorLogs()));
    QVERIFY(network.delivered().isEmpty());
    const QList<MixmasterNetwork::Held> held = network.held();
    QCOMPARE(held.size(), 1);
    const qint64 release = held.first().release.toSecsSinceEpoch();
    // The clock is read before and after carrying, since the remailer fixes the time somewhere
    // between. With readings of 1000 and 1003, a release from 8200 to 8203 passes.
    QVERIFY2(release >= before + 7200 && release <= QDateTime::currentSecsSinceEpoch() + 7200,
             qPrintable(held.first().release.toString(Qt::ISODate)));

    // Passing true releases the message now, although its two hours have not passed.
    QVERIFY2(network.flush(true).isEmpty(), qPrintable(network.errorLogs()));
    QVERIFY(network.held().isEmpty());
    QCOMPARE(network.delivered().size(), 1);
    QCOMPARE(network.delivered().first().body(), Body);
}

void TestMixmasterNetwork::unreadableLayerIsDropped() {
    MixmasterNetwork network;
    START_MIXMASTER_NETWORK(network, {u"alpha"_s});
    const QByteArray message =
        "To: alpha@peer.test\n\n::\nEncrypted: PGP\n\n"
        "-----BEGIN PGP MESSAGE-----\n\nhQEMA5Ag\n"
        "-----END PGP MESSAGE-----\n";
    // The drop is not reported here; only the missing delivery and the log show it.
    QVERIFY(network.carry(message).isEmpty());
    QVERIFY(network.delivered().isEmpty());
    QVERIFY2(network.errorLogs().contains(u"Can't decrypt PGP message"_s),
             qPrintable(network.errorLogs()));
}

QTEST_MAIN(TestMixmasterNetwork)
#include "test_mixmaster_network.moc"
