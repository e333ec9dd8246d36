// A message written in the real program's window (Xvfb, openbox), wrapped for an encrypted chain
// of three real remailers (the Mixmaster peer) with the sender's keys in real GnuPG, sent with
// E-mail > Append and send to a real SMTP server, then carried by the remailers: the last one
// delivers it to the recipient with the subject the user chose to carry inside.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "platform/EventWait.h"
#include "tests/support/CaptureSmtpServer.h"
#include "tests/support/GnupgHome.h"
#include "tests/support/MixmasterNetwork.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/ToolRun.h"
#include "tests/support/XdotoolDriver.h"
#include "tests/support/XvfbServer.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Recipient = u"reader@final.test"_s;
const QString Subject = u"Plans for Tuesday"_s;
const QStringList BodyLines{u"Meet me at the north gate at noon."_s, QString(),
                            u"Bring the map."_s};
const QString OwnUserId = u"Sam Sender <sam@send.example>"_s;
const QString SenderAddress = u"sam@send.example"_s;
const QStringList Hops{u"alpha"_s, u"bravo"_s, u"charlie"_s};
const QString TempFileBase = u"nimbrel"_s;
constexpr double ServerDelaySeconds = 0.3;

}  // namespace

class TestE2eRemailers : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void encryptedChainWrittenInTheWindowIsDelivered();

  private:
    void prepareHome();
    QProcessEnvironment programEnvironment() const;

    QTemporaryDir m_root;
    QString m_home;
    QString m_mailDir;
    MixmasterNetwork m_network;
    GnupgHome m_sender;
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<XdotoolDriver> m_keys;
    CaptureSmtpServer m_smtpServer;
    std::unique_ptr<QProcess> m_program;
    bool m_failed = false;
};

void TestE2eRemailers::initTestCase() {
    for (const QString& tool : {u"xdotool"_s, u"gpg"_s, u"import"_s}) {
        const QString missing = toolNeeded(tool);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_EXE")).isExecutable(), "nimbrel is not built");
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_PGP")).isExecutable(),
             "nimbrel-pgp is not built");
    START_MIXMASTER_NETWORK(m_network, Hops);
    QVERIFY(m_root.isValid() && m_sender.isValid());
    m_home = m_root.filePath(u"home"_s);
    m_mailDir = m_root.filePath(u"mail"_s);
    QVERIFY(QDir().mkpath(m_home) && QDir().mkpath(m_mailDir));
    QVERIFY(!m_sender.makeKey(OwnUserId, u"future-default"_s).isEmpty());
    const QString imported = m_network.importKeysInto(m_sender);
    QVERIFY2(imported.isEmpty(), qPrintable(imported));

    m_xvfb = std::make_unique<XvfbServer>(true);
    QVERIFY2(m_xvfb->error().isEmpty(), qPrintable(m_xvfb->error()));
    m_keys = std::make_unique<XdotoolDriver>(m_xvfb->environment());
    const QString serverError = m_smtpServer.start(m_mailDir);
    QVERIFY2(serverError.isEmpty(), qPrintable(serverError));
    prepareHome();
}

void TestE2eRemailers::cleanup() {
    if (QTest::currentTestFailed()) {
        m_failed = true;
        m_keys->screenshot(m_root.filePath(u"screen.png"_s));
    }
}

void TestE2eRemailers::cleanupTestCase() {
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished(5000);
    }
    m_smtpServer.stop();
    if (m_failed || qEnvironmentVariableIsSet("NIMBREL_E2E_KEEP")) {
        m_root.setAutoRemove(false);
        qInfo("test files kept in %s", qPrintable(m_root.path()));
    }
}

// A configured installation whose remailer list is the network's, with its keys listed.
void TestE2eRemailers::prepareHome() {
    QVERIFY(writeFileBytes(QDir(m_home).filePath(u"CPMAILERS.TXT"_s), m_network.statisticsPage()));
    QVERIFY(writeFileBytes(QDir(m_home).filePath(u"RMINFO.TXT"_s), m_network.capabilitiesPage()));
    QVERIFY(writeFileBytes(QDir(m_home).filePath(u"NIMBREL.INI"_s),
                           sendingSettingsFile({m_home, OwnUserId, TempFileBase, ServerDelaySeconds,
                                                SenderAddress, u"Sam Sender"_s})));
    const ToolRun listing =
        runTool(qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/nmpgpx.pif"_s, {u"-kv"_s},
                programEnvironment());
    QVERIFY2(listing.exitCode == 0, listing.errors.constData());
    QVERIFY(writeFileBytes(QDir(m_home).filePath(u"PUBKEYS.OUT"_s), listing.output));
}

QProcessEnvironment TestE2eRemailers::programEnvironment() const {
    return sendingProgramEnvironment(
        m_xvfb->environment(), m_sender.environment().value(u"GNUPGHOME"_s), m_smtpServer.port());
}

void TestE2eRemailers::encryptedChainWrittenInTheWindowIsDelivered() {
    m_program = std::make_unique<QProcess>();
    QString error;
    QVERIFY2(!startProgramUnderTest(*m_program, programEnvironment(), m_home, &error).isEmpty(),
             qPrintable(error));

    // Remailers > Advanced Cypherpunk > Encrypt to remailer(s); then To:, Subject:, CC:, BCC:,
    // the selector ("chain"), the two buttons and the body.
    m_keys->press({u"alt+r"_s, u"y"_s, u"Return"_s});
    m_keys->type(Recipient);
    m_keys->press({u"Tab"_s});
    m_keys->type(Subject);
    m_keys->press({u"Tab"_s, u"Tab"_s, u"Tab"_s});
    m_keys->type(u"chain"_s);
    m_keys->press({u"Tab"_s, u"Tab"_s, u"Tab"_s});
    m_keys->typeLines(BodyLines);
    // E-mail > Append and send: Enter carries the subject inside; in the chain editor each
    // remailer is found by typing and added with Return, then Return on the chain list is OK.
    m_keys->waitForPgpRuns(
        [this] {
            m_keys->press({u"alt+m"_s, u"p"_s});
            m_keys->answerBox(u"^Nimbrel$"_s, {u"Return"_s});
            const QString editor = m_keys->waitForWindow(u"^Remailer Chain$"_s, 20000);
            QVERIFY2(!editor.isEmpty(), "the chain editor did not open");
            for (const QString& hop : Hops) {
                m_keys->type(hop + u"@"_s);
                m_keys->press({u"Return"_s});
                pauseSeconds(1);
            }
            m_keys->press({u"Tab"_s, u"Return"_s});
        },
        m_home, TempFileBase);
    if (QTest::currentTestFailed()) {
        return;
    }

    const QString received = QDir(m_mailDir).filePath(u"message1.eml"_s);
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(received), "no message reached the SMTP server", 60000);
    const QByteArray message = fileBytes(received);
    QVERIFY2(message.contains("\r\nTo: alpha@peer.test\r\n"), message.constData());
    QVERIFY2(!message.contains(Subject.toUtf8()), "the subject went out in the clear");
    QVERIFY2(!message.contains(BodyLines.first().toUtf8()), "the body went out in the clear");

    const QString carried = m_network.carry(message);
    QVERIFY2(carried.isEmpty(), qPrintable(carried));
    QVERIFY2(m_network.delivered().size() == 1,
             qPrintable(QString::fromUtf8(message) + m_network.errorLogs()));
    const QStringList route = [this] {
        QStringList names;
        for (const MixmasterNetwork::Delivery& hop : m_network.submitted()) {
            names.append(hop.remailer);
        }
        return names;
    }();
    QCOMPARE(route, Hops);
    const MixmasterNetwork::Delivery& arrived = m_network.delivered().first();
    QCOMPARE(arrived.remailer, Hops.last());
    QCOMPARE(arrived.header("To"), Recipient.toUtf8());
    QCOMPARE(arrived.header("Subject"), Subject.toUtf8());
    // Each of the three encrypted layers ends in a line break of its own.
    QCOMPARE(arrived.body(), (BodyLines.join(u"\n"_s) + u"\n\n\n\n"_s).toUtf8());

    m_keys->exitThroughFileMenu(*m_program);
}

QTEST_GUILESS_MAIN(TestE2eRemailers)
#include "test_e2e_remailers.moc"
