// nimbrel-send --type mixmaster, the real executable, through a network of real Type II
// remailers (the Mixmaster peer, each remailer in its own directory with its own key): a
// three-hop message arrives with its To:, Subject: and body, a 30 KB body in several packets
// arrives whole, copies arrive once, a packet with one changed byte is dropped, and random hops
// keep to the statistics' thresholds.

#include "core/remailers/mix/MixCrypto.h"
#include "core/remailers/mix/MixPacket.h"
#include "tests/support/MixTestRemailer.h"
#include "tests/support/MixmasterNetwork.h"
#include "tests/support/ToolRun.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Settings =
    "[PGP Info]\r\nKeyID=\"Sam Sender\"\r\nPGPPath=/nonexistent\r\nPGPTempFile=nimbrel\r\n"
    "[Mailer Info]\r\nEmailer=Mail\r\nHeader1=To:\r\nHeader2=Subject:\r\n"
    "[Options]\r\nAddressBook=\r\n";
const QByteArray Body = "Meet me at the north gate.\n\n  Bring the map, \nand nothing else.\n";

QByteArray statisticsRow(const MixmasterNetwork::Remailer& remailer, const char* upTime) {
    return (remailer.name.leftJustified(9) + remailer.address.leftJustified(34) +
            u"++++++++++++  0:10:00 "_s + QString::fromLatin1(upTime).rightJustified(7) + u"\r\n"_s)
        .toLatin1();
}

// A program directory with the network's keys, list and statistics; the last remailer named in
// unreliable is listed with an up time below the least the settings allow.
struct Home {
    QTemporaryDir directory;

    explicit Home(const MixmasterNetwork& network, const QStringList& unreliable = {}) {
        QByteArray pubring;
        QByteArray list;
        QByteArray table =
            " Last Updated - 1/3/2027\r\nname  address  history latency "
            "uptime\r\n--\r\n";
        for (const MixmasterNetwork::Remailer& remailer : network.remailers()) {
            pubring += remailer.type2Key + "\n";
            list += remailer.type2ListLine.toLatin1() + "\n";
            table +=
                statisticsRow(remailer, unreliable.contains(remailer.name) ? "90.00%" : "99.90%");
        }
        writeFileBytes(directory.filePath(u"NIMBREL.INI"_s), Settings);
        writeFileBytes(directory.filePath(u"pubring.mix"_s), pubring);
        writeFileBytes(directory.filePath(u"type2.list"_s), list);
        writeFileBytes(directory.filePath(u"mlist.txt"_s), table);
        const QString data = qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/"_s;
        for (const QString& name : {u"CPMAILERS.TXT"_s, u"RMINFO.TXT"_s}) {
            QFile::copy(data + name, directory.filePath(name));
        }
    }

    // The mails nimbrel-send writes for the body and arguments, each "To: hop", an empty line
    // and the packet; empty with the run's errors in *errors when it failed.
    QList<QByteArray> mails(const QByteArray& body, const QStringList& arguments,
                            QString* errors) const {
        writeFileBytes(directory.filePath(u"message.txt"_s), body);
        const ToolRun run = runTool(
            qEnvironmentVariable("NIMBREL_SEND"),
            QStringList{u"--home"_s, directory.path(), u"--type"_s, u"mixmaster"_s, u"--to"_s,
                        u"reader@final.test"_s, u"--subject"_s, u"North gate"_s, u"--stdout"_s} +
                arguments + QStringList{directory.filePath(u"message.txt"_s)},
            QProcessEnvironment::systemEnvironment());
        *errors = QString::fromUtf8(run.errors);
        if (run.exitCode != 0) {
            return {};
        }
        QList<QByteArray> mails;
        const QByteArray end = "-----END REMAILER MESSAGE-----\r\n";
        for (qsizetype at = 0; at < run.output.size();) {
            const qsizetype stop = run.output.indexOf(end, at);
            if (stop < 0) {
                *errors += u"output does not end in a whole mail"_s;
                return {};
            }
            mails << run.output.mid(at, stop + end.size() - at);
            at = stop + end.size();
        }
        return mails;
    }
};

QString carryAll(MixmasterNetwork& network, const QList<QByteArray>& mails) {
    for (const QByteArray& mail : mails) {
        QString error = network.carry(mail);
        if (!error.isEmpty()) {
            return error;
        }
    }
    return QString();
}

}  // namespace

class TestMixmasterSend : public QObject {
    Q_OBJECT
  private slots:
    void threeHopsDeliverTheMessage();
    void largeBodyArrivesWholeAndCopiesOnce();
    void changedPacketIsDropped();
    void randomHopsKeepToTheThresholds();
};

void TestMixmasterSend::threeHopsDeliverTheMessage() {
    MixmasterNetwork network;
    START_MIXMASTER_NETWORK(network, {u"alpha"_s, u"bravo"_s, u"charlie"_s});
    const Home home(network);
    QString errors;
    const QList<QByteArray> mails =
        home.mails(Body, {u"--chain"_s, u"alpha,bravo,charlie"_s, u"--preview"_s}, &errors);
    QCOMPARE(mails.size(), 1);
    QVERIFY(mails.first().startsWith("To: alpha@peer.test\r\n\r\n::\r\n"));
    QVERIFY2(errors.contains(u"2. bravo (bravo@peer.test) sees a packet of 20480 bytes from "
                             u"alpha and the next hop, charlie"_s),
             qPrintable(errors));
    QVERIFY2(carryAll(network, mails).isEmpty(), qPrintable(network.errorLogs()));
    QCOMPARE(network.delivered().size(), 1);
    const MixmasterNetwork::Delivery& delivery = network.delivered().first();
    QCOMPARE(delivery.remailer, u"charlie"_s);
    QCOMPARE(delivery.header("To"), QByteArray("reader@final.test"));
    QCOMPARE(delivery.header("Subject"), QByteArray("North gate"));
    QCOMPARE(delivery.body(), Body);
}

void TestMixmasterSend::largeBodyArrivesWholeAndCopiesOnce() {
    MixmasterNetwork network;
    START_MIXMASTER_NETWORK(network, {u"alpha"_s, u"bravo"_s, u"charlie"_s});
    const Home home(network);
    QByteArray body;
    for (int line = 0; body.size() < qsizetype{30} * 1024; ++line) {
        body += "Line " + QByteArray::number(line) + " of a long letter, with some words.\n";
    }
    QString errors;
    const QList<QByteArray> mails =
        home.mails(body, {u"--chain"_s, u"alpha,charlie"_s, u"--copies"_s, u"2"_s}, &errors);
    QVERIFY2(mails.size() == 8, qPrintable(errors));  // 4 packets, each through two first hops
    QVERIFY2(carryAll(network, mails).isEmpty(), qPrintable(network.errorLogs()));
    QCOMPARE(network.delivered().size(), 1);
    QCOMPARE(network.delivered().first().remailer, u"charlie"_s);
    QCOMPARE(network.delivered().first().body(), body);
}

void TestMixmasterSend::changedPacketIsDropped() {
    MixmasterNetwork network;
    START_MIXMASTER_NETWORK(network, {u"alpha"_s, u"bravo"_s});
    const Home home(network);
    QString errors;
    const QList<QByteArray> mails = home.mails(Body, {u"--chain"_s, u"alpha,bravo"_s}, &errors);
    QVERIFY2(mails.size() == 1, qPrintable(errors));
    QString error;
    QByteArray packet = mixPacketFromWire(mails.first(), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // One byte of the first hop's encrypted header part, so that its digest no longer matches;
    // the transport digest is made anew, as whoever changed the packet on its way would.
    packet[220] = static_cast<char>(packet.at(220) ^ 0x01);
    QVERIFY(network.carry("To: alpha@peer.test\n\n" + mixWireBody(packet)).isEmpty());
    QVERIFY(network.delivered().isEmpty());
    QVERIFY2(network.errorLogs().contains(u"Invalid type 2 message"_s),
             qPrintable(network.errorLogs()));

    QVERIFY2(network.carry(mails.first()).isEmpty(), qPrintable(network.errorLogs()));
    QCOMPARE(network.delivered().size(), 1);
}

void TestMixmasterSend::randomHopsKeepToTheThresholds() {
    MixmasterNetwork network;
    START_MIXMASTER_NETWORK(network, {u"alpha"_s, u"bravo"_s, u"charlie"_s, u"delta"_s});
    const Home home(network, {u"delta"_s});
    for (int run = 0; run < 3; ++run) {
        QString errors;
        const QList<QByteArray> mails =
            home.mails(Body, {u"--chain"_s, u"random,random,random"_s, u"--preview"_s}, &errors);
        QVERIFY2(mails.size() == 1, qPrintable(errors));
        QVERIFY2(!errors.contains(u"delta"_s), qPrintable(errors));
        QVERIFY2(!mails.first().startsWith("To: delta"), mails.first().left(40).constData());
        QVERIFY2(carryAll(network, mails).isEmpty(), qPrintable(network.errorLogs()));
        QCOMPARE(network.delivered().size(), run + 1);
        QVERIFY(network.delivered().last().remailer != u"delta"_s);
        QCOMPARE(network.delivered().last().body(), Body);
    }
}

QTEST_MAIN(TestMixmasterSend)
#include "test_mixmaster_send.moc"
