// What nimbrel-send writes, carried by three real remailers (the Mixmaster peer), with the
// sender's keys in real GnuPG through the launchers and nimbrel-pgp: every Cypherpunk and
// Anon-Send form the program writes arrives at the recipient (or the news gateway) with its
// To:, the "##" Subject: and the body byte for byte, and each hop keeps a message for its
// Latent-Time.

#include "tests/support/GnupgHome.h"
#include "tests/support/MixmasterNetwork.h"
#include "tests/support/ToolRun.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Settings =
    "[PGP Info]\r\nKeyID=\"Sam Sender\"\r\nViaCrypt=false\r\nPGPPath=@HOME@\r\n"
    "PGPTempFile=nimbrel\r\n"
    "[Mailer Info]\r\nEmailer=Mail\r\nHeader1=To:\r\nHeader2=Subject:\r\n"
    "[Options]\r\nAddressBook=\r\n"
    "[Remailer Info]\r\nRemailersCP=true\r\n";
const QByteArray Body = "Meet me at the north gate.\n\n  Bring the map, and\ttea.\n";
const QByteArray Signed = Body + "--\nSam, from his phone\n";
const QString Alpha = u"alpha@peer.test"_s;
const QString Chain = u"alpha@peer.test,bravo@peer.test,charlie@peer.test"_s;

// A time of day some hours from now, in the given format.
QString clockTimeAhead(int hours, const QString& format) {
    return QTime::currentTime().addSecs(hours * 3600).toString(format);
}

// The latest a hop may keep a message for that latent time, from now.
qint64 latestRelease(const QString& latent) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QStringList parts = QString(latent).remove(u'+').remove(u'r').split(u':');
    const qint64 hoursAndMinutes =
        parts.value(0).toLongLong() * 3600 + parts.value(1).toLongLong() * 60;
    if (latent.startsWith(u'+')) {
        return now + hoursAndMinutes;
    }
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    qint64 at = today.toSecsSinceEpoch() + hoursAndMinutes;
    return at < now ? at + 86400 : at;
}

}  // namespace

class TestRemailerDelivery : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void carriedToTheRecipient_data();
    void carriedToTheRecipient();

  private:
    QByteArray wrap(const QStringList& arguments, const QByteArray& body);

    MixmasterNetwork m_network;
    GnupgHome m_sender;
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
};

void TestRemailerDelivery::initTestCase() {
    START_MIXMASTER_NETWORK(m_network, {u"alpha"_s, u"bravo"_s, u"charlie"_s});
    QVERIFY(!m_sender.makeKey(u"Sam Sender <sam@send.example>"_s, u"future-default"_s).isEmpty());
    const QString imported = m_network.importKeysInto(m_sender);
    QVERIFY2(imported.isEmpty(), qPrintable(imported));

    const QString data = qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/"_s;
    for (const QString& launcher : {u"nmpgp.pif"_s, u"nmpgpx.pif"_s}) {
        const QString copy = m_home.filePath(launcher);
        QVERIFY(QFile::copy(data + launcher, copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner));
    }
    QVERIFY(writeFileBytes(m_home.filePath(u"NIMBREL.INI"_s),
                           QByteArray(Settings).replace("@HOME@", m_home.path().toUtf8())));
    QVERIFY(writeFileBytes(m_home.filePath(u"CPMAILERS.TXT"_s), m_network.statisticsPage()));
    QVERIFY(writeFileBytes(m_home.filePath(u"RMINFO.TXT"_s),
                           m_network.capabilitiesPage(u"cpunk eric pgp hash latent cut post"_s)));

    m_environment = m_sender.environment();
    m_environment.insert(u"NIMBREL_PGP"_s, qEnvironmentVariable("NIMBREL_PGP"));
    m_environment.insert(u"NIMBREL_PGP_BATCH"_s, u"1"_s);
    for (const QString& name : {u"COMSPEC"_s, u"PGPPATH"_s, u"NIMBREL_HOME"_s}) {
        m_environment.remove(name);
    }
    const ToolRun listing = runTool(m_home.filePath(u"nmpgpx.pif"_s), {u"-kv"_s}, m_environment);
    QVERIFY2(listing.exitCode == 0, listing.errors.constData());
    QVERIFY(writeFileBytes(m_home.filePath(u"PUBKEYS.OUT"_s), listing.output));
}

QByteArray TestRemailerDelivery::wrap(const QStringList& arguments, const QByteArray& body) {
    const QString message = m_home.filePath(u"message.txt"_s);
    if (!writeFileBytes(message, body)) {
        return QByteArray();
    }
    const ToolRun run = runTool(
        qEnvironmentVariable("NIMBREL_SEND"),
        QStringList{u"--home"_s, m_home.path()} + arguments + QStringList{u"--stdout"_s, message},
        m_environment);
    if (run.exitCode != 0) {
        qWarning("nimbrel-send failed: %s", run.errors.constData());
        return QByteArray();
    }
    return run.output;
}

void TestRemailerDelivery::carriedToTheRecipient_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("afterwards");  // what a mail program adds below the message
    QTest::addColumn<int>("holds");              // how many hops keep it for its latent time
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("delivered");

    // An outer Subject: goes to the first hop in the clear and no further.
    const QStringList reader{u"--to"_s, u"reader@final.test"_s};
    const QStringList outerSubject{u"--subject"_s, u"Plans"_s};
    const QStringList plain{u"--no-encrypt"_s};
    const QStringList encrypted{u"--encrypt"_s};
    const QStringList single{u"--remailer"_s, Alpha};
    const QStringList chain{u"--chain"_s, Chain};
    const QStringList hash{u"--replace-subject"_s, u"Re: the walk"_s};
    const QStringList cut{u"--cutmarks"_s, u"--"_s};
    const QByteArray to = "reader@final.test";
    const QByteArray signature = "--\nSent from my mail program\n";
    // The text of each encrypted layer is given to PGP with a line break after it, which the
    // recipient gets as an empty line at the end; cutmarks cut it off with the signature.
    const QByteArray oneLayer = Body + "\n";
    const QByteArray threeLayers = Body + "\n\n\n";

    QTest::newRow("single, plain") << reader + outerSubject + single + plain << Body << QByteArray()
                                   << 0 << to << QByteArray() << Body;
    QTest::newRow("single, plain, ## subject, cutmarks")
        << reader + single + plain + hash + cut << Signed << QByteArray() << 0 << to
        << QByteArray("Re: the walk") << Body;
    QTest::newRow("single, encrypted") << reader + single + encrypted << Body << QByteArray() << 0
                                       << to << QByteArray() << oneLayer;
    QTest::newRow("single, encrypted, latent, cutmarks, ## subject")
        << reader + single + encrypted + hash + cut + QStringList{u"--latent"_s, u"+0:30"_s}
        << Signed << QByteArray() << 1 << to << QByteArray("Re: the walk") << Body;
    QTest::newRow("chain, plain, latent, ## subject")
        << reader + chain + plain + hash + QStringList{u"--latent"_s, u"+1:00"_s} << Body
        << QByteArray() << 2 << to << QByteArray("Re: the walk") << Body;
    QTest::newRow("chain, encrypted") << reader + chain + encrypted << Body << QByteArray() << 0
                                      << to << QByteArray() << threeLayers;
    QTest::newRow("chain, encrypted, latent, cutmarks, ## subject")
        << reader + chain + encrypted + hash + cut + QStringList{u"--latent"_s, u"+2:00"_s} << Body
        << signature << 3 << to << QByteArray("Re: the walk") << threeLayers;
    QTest::newRow("chain to a mail-to-news gateway")
        << QStringList{u"--to"_s, u"alt.test@gateway.test"_s} + chain + encrypted + hash << Body
        << QByteArray() << 0 << QByteArray("alt.test@gateway.test") << QByteArray("Re: the walk")
        << threeLayers;
    QTest::newRow("single, post to a newsgroup")
        << QStringList{u"--to"_s, u"alt.test"_s, u"--post"_s} + single + plain + hash << Body
        << QByteArray() << 0 << QByteArray("mail2news@gateway.test") << QByteArray("Re: the walk")
        << Body;
    QTest::newRow("anon-send") << reader + single + plain + QStringList{u"--type"_s, u"anon-send"_s}
                               << Body << QByteArray() << 0 << to << QByteArray() << Body;
    // Every form of latent time the advanced options accept, each kept by the hop.
    for (const QString& latent :
         {u"+1:30"_s, u"+12:05"_s, u"+0:45r"_s, u"+10:00r"_s, clockTimeAhead(3, u"HH:00"_s),
          clockTimeAhead(4, u"H:mm"_s), clockTimeAhead(5, u"HH:00r"_s)}) {
        QTest::addRow("latent time %s", qPrintable(latent))
            << reader + single + encrypted + QStringList{u"--latent"_s, latent} << Body
            << QByteArray() << 1 << to << QByteArray() << oneLayer;
    }
}

void TestRemailerDelivery::carriedToTheRecipient() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, afterwards);
    QFETCH(int, holds);
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, delivered);

    const QByteArray wrapped = wrap(arguments, body);
    QVERIFY(!wrapped.isEmpty());
    const qsizetype before = m_network.delivered().size();
    const qsizetype handedOn = m_network.submitted().size();
    QString carried = m_network.carry(wrapped + afterwards, false);
    QVERIFY2(carried.isEmpty(), qPrintable(carried));

    // Each hop that reads a latent time keeps the message until then.
    const qsizetype latentIndex = arguments.indexOf(u"--latent"_s);
    int held = 0;
    while (!m_network.held().isEmpty() && held <= holds) {
        QCOMPARE(m_network.held().size(), 1);
        QVERIFY(latentIndex >= 0);
        const QString& latent = arguments.at(latentIndex + 1);
        const qint64 release = m_network.held().first().release.toSecsSinceEpoch();
        const qint64 latest = latestRelease(latent);
        // The remailer counts a clock time to the hour, and a random one anywhere up to it.
        const qint64 earliest = latent.endsWith(u'r')     ? QDateTime::currentSecsSinceEpoch() - 5
                                : latent.startsWith(u'+') ? latest - 60
                                                          : latest - 3600;
        QVERIFY2(release >= earliest && release <= latest + 3600,
                 qPrintable(u"%1: held until %2"_s.arg(
                     latent, m_network.held().first().release.toString(Qt::ISODate))));
        ++held;
        m_network.releaseHeld();
        carried = m_network.flush(false);
        QVERIFY2(carried.isEmpty(), qPrintable(carried));
    }
    QCOMPARE(held, holds);

    QVERIFY2(m_network.delivered().size() == before + 1,
             qPrintable(QString::fromUtf8(wrapped) + m_network.errorLogs()));
    const MixmasterNetwork::Delivery& arrived = m_network.delivered().last();
    QCOMPARE(arrived.header("To"), to);
    QCOMPARE(arrived.header("Subject"), subject);
    if (arguments.contains(u"--post"_s)) {
        QCOMPARE(arrived.header("Newsgroups"), QByteArray("alt.test"));
    }
    QCOMPARE(arrived.body(), delivered);

    // No hop can tell which program wrote the message: no armour header line, and the layers
    // the remailers opened have an empty literal file name.
    const QList<MixmasterNetwork::Delivery> hops = m_network.submitted().mid(handedOn);
    for (const MixmasterNetwork::Delivery& hop : hops) {
        QVERIFY2(!hop.bytes.contains("Version:") && !hop.bytes.contains("Comment:") &&
                     !hop.bytes.contains("Nimbrel"),
                 hop.bytes.constData());
        if (!hop.bytes.contains("-----BEGIN PGP MESSAGE-----")) {
            continue;
        }
        const QString layer = m_home.filePath(u"layer.asc"_s);
        QVERIFY(writeFileBytes(layer, hop.body()));
        QByteArray packets;
        m_network.keys().gpg({u"--list-packets"_s, layer}, &packets);
        QVERIFY2(packets.contains("name=\"\""), packets.constData());
    }
}

QTEST_MAIN(TestRemailerDelivery)
#include "test_remailer_delivery.moc"
