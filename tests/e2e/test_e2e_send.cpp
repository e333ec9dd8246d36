#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "platform/EventWait.h"
#include "tests/support/CaptureSmtpServer.h"
#include "tests/support/GnupgHome.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/ToolRun.h"
#include "tests/support/XdotoolDriver.h"
#include "tests/support/XvfbServer.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Recipient = u"reader@final.e2e.example"_s;
const QString Subject = u"Plans for Tuesday"_s;
const QStringList BodyLines{u"Meet me at the north gate at noon."_s, QString(),
                            u"Bring the map."_s};
const QString RemailerUserId = u"Bravo Remailer <mix@bravo.e2e.example>"_s;
const QString RemailerAddress = u"mix@bravo.e2e.example"_s;
const QString OwnUserId = u"Sam Sender <sam@e2e.example>"_s;
const QString SenderAddress = u"sam@e2e.example"_s;
const QString TempFileBase = u"nimbrel"_s;
// Pause after each SMTP step whose reply is not awaited; short, as the server is local.
constexpr double ServerDelaySeconds = 0.3;

}  // namespace

// The whole program as a user meets it: the real executable under Xvfb with a window manager,
// driven by keystrokes, wrapping a message for one remailer with real GnuPG and sending it to a
// real SMTP server on a loopback port.
class TestE2eSend : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void encryptedForRemailerArrivesAndDecrypts();
    void pgpMenuCommandsRun();

  private:
    void makeKeys();
    void prepareHome();
    void startSmtpServer();
    void startProgram();
    void composeAndAppend();
    bool takeScreenshot();
    QProcessEnvironment programEnvironment() const;

    QTemporaryDir m_root;
    QString m_home;     // Nimbrel's program directory and settings folder, also its PGP directory
    QString m_mailDir;  // where the SMTP server keeps what it received
    GnupgHome m_userKeys;      // the sender's ring: own key and the remailer's public key
    GnupgHome m_remailerKeys;  // the remailer's own secret key, nowhere else
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<XdotoolDriver> m_keys;
    CaptureSmtpServer m_smtpServer;
    std::unique_ptr<QProcess> m_program;
    QString m_window;
    bool m_failed = false;
};

void TestE2eSend::initTestCase() {
    for (const QString& tool : {u"xdotool"_s, u"gpg"_s, u"gpgconf"_s, u"import"_s}) {
        const QString missing = toolNeeded(tool);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }
    for (const char* variable : {"NIMBREL_EXE", "NIMBREL_PGP", "NIMBREL_SOURCE_DIR"}) {
        QVERIFY2(
            !qEnvironmentVariable(variable).isEmpty(),
            qPrintable(QLatin1String(variable) + u" must be set by the test's registration"_s));
    }
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_EXE")).isExecutable(), "nimbrel is not built");
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_PGP")).isExecutable(),
             "nimbrel-pgp is not built");
    QVERIFY(m_root.isValid());
    QVERIFY(m_userKeys.isValid() && m_remailerKeys.isValid());
    m_home = m_root.filePath(u"home"_s);
    m_mailDir = m_root.filePath(u"mail"_s);
    QVERIFY(QDir().mkpath(m_home) && QDir().mkpath(m_mailDir));

    m_xvfb = std::make_unique<XvfbServer>(true);
    QVERIFY2(m_xvfb->error().isEmpty(), qPrintable(m_xvfb->error()));
    m_keys = std::make_unique<XdotoolDriver>(m_xvfb->environment());
    for (auto step :
         {&TestE2eSend::makeKeys, &TestE2eSend::prepareHome, &TestE2eSend::startSmtpServer}) {
        (this->*step)();
        if (QTest::currentTestFailed()) {
            return;
        }
    }
}

// A failed run keeps its folder (home, received mail and a picture of the screen) for a look
// afterwards.
void TestE2eSend::cleanup() {
    if (QTest::currentTestFailed()) {
        m_failed = true;
        takeScreenshot();
    }
}

void TestE2eSend::cleanupTestCase() {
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

void TestE2eSend::makeKeys() {
    QVERIFY(!m_userKeys.makeKey(OwnUserId, u"future-default"_s).isEmpty());
    QVERIFY(!m_remailerKeys.makeKey(RemailerUserId, u"future-default"_s).isEmpty());
    QByteArray publicKey;
    QCOMPARE(m_remailerKeys.gpg({u"--armor"_s, u"--export"_s, RemailerAddress}, &publicKey), 0);
    const QString keyFile = m_root.filePath(u"remailer.asc"_s);
    QVERIFY(writeFileBytes(keyFile, publicKey));
    QCOMPARE(m_userKeys.gpg({u"--import"_s, keyFile}), 0);
}

void TestE2eSend::prepareHome() {
    // The remailer list and capabilities the selector is built from; the program seeds the rest
    // of its data files (launchers, EMAIL.TXT, help) itself when it starts.
    const QString fixtures =
        qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/tests/e2e/remailers/"_s;
    for (const QString& name : {u"CPMAILERS.TXT"_s, u"RMINFO.TXT"_s}) {
        QVERIFY(QFile::copy(fixtures + name, QDir(m_home).filePath(name)));
    }
    QVERIFY(writeFileBytes(QDir(m_home).filePath(u"NIMBREL.INI"_s),
                           sendingSettingsFile({m_home, OwnUserId, TempFileBase, ServerDelaySeconds,
                                                SenderAddress, u"Sam Sender"_s})));

    // The key listing, made as the program's own listing makes it: the launcher with -kv.
    const ToolRun listing =
        runTool(qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/nmpgpx.pif"_s, {u"-kv"_s},
                programEnvironment());
    QVERIFY2(listing.exitCode == 0, listing.errors.constData());
    QVERIFY2(listing.output.contains(RemailerUserId.toUtf8()), listing.output.constData());
    QVERIFY(writeFileBytes(QDir(m_home).filePath(u"PUBKEYS.OUT"_s), listing.output));
}

void TestE2eSend::startSmtpServer() {
    const QString error = m_smtpServer.start(m_mailDir);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QProcessEnvironment TestE2eSend::programEnvironment() const {
    return sendingProgramEnvironment(
        m_xvfb->environment(), m_userKeys.environment().value(u"GNUPGHOME"_s), m_smtpServer.port());
}

void TestE2eSend::startProgram() {
    m_program = std::make_unique<QProcess>();
    QString error;
    m_window = startProgramUnderTest(*m_program, programEnvironment(), m_home, &error);
    QVERIFY2(!m_window.isEmpty(), qPrintable(error));
}

bool TestE2eSend::takeScreenshot() {
    const QString path = m_root.filePath(u"screen.png"_s);
    return m_keys && m_keys->screenshot(path);
}

// Types the message, wraps it for the remailer with "Encrypt to remailer(s)" checked and waits
// until the wrapping is done.
void TestE2eSend::composeAndAppend() {
    // The To: field has the focus when the window opens; Tab follows the header rows, then the
    // remailer selector, the two buttons and the body.
    m_keys->type(Recipient);
    m_keys->press({u"Tab"_s});
    m_keys->type(Subject);
    // Remailers > Advanced Cypherpunk > Encrypt to remailer(s), its first item. Checking it
    // rebuilds the selector with the remailers that take PGP.
    m_keys->press({u"alt+r"_s, u"y"_s, u"Return"_s});
    // CC:, BCC:, then the selector: "mix" finds the first offered entry starting so. The list
    // holds mixer@charlie ahead of mix@bravo, but without "pgp" it is no longer offered.
    m_keys->press({u"Tab"_s, u"Tab"_s, u"Tab"_s});
    m_keys->type(u"mix"_s);
    m_keys->press({u"Tab"_s, u"Tab"_s, u"Tab"_s});
    m_keys->typeLines(BodyLines);
    // "Append info to message" through the E-mail menu's access keys. The subject would go to
    // the remailer in the clear, so the program asks first; Enter carries it inside.
    m_keys->waitForPgpRuns(
        [this] {
            m_keys->press({u"alt+m"_s, u"a"_s});
            m_keys->answerBox(u"^Nimbrel$"_s, {u"Return"_s});
        },
        m_home, TempFileBase);
}

void TestE2eSend::encryptedForRemailerArrivesAndDecrypts() {
    startProgram();
    if (QTest::currentTestFailed()) {
        return;
    }
    composeAndAppend();
    if (QTest::currentTestFailed()) {
        return;
    }
    // Back from the body to the Send button, and press it.
    m_keys->press({u"shift+Tab"_s, u"space"_s});

    const QString received = QDir(m_mailDir).filePath(u"message1.eml"_s);
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(received), "no message reached the SMTP server", 60000);
    const QJsonObject envelope =
        QJsonDocument::fromJson(fileBytes(QDir(m_mailDir).filePath(u"message1.json"_s))).object();
    QCOMPARE(envelope.value(u"from"_s).toString(), SenderAddress);
    QCOMPARE(envelope.value(u"to"_s).toArray(), QJsonArray{RemailerAddress});

    const QByteArray message = fileBytes(received);
    const qsizetype headerEnd = message.indexOf("\r\n\r\n");
    QVERIFY2(headerEnd > 0, message.constData());
    const QByteArray headers = message.left(headerEnd + 2);
    QVERIFY2(headers.contains("\r\nTo: " + RemailerAddress.toUtf8() + "\r\n"), headers.constData());
    // The subject travels only inside, to the recipient.
    QVERIFY2(headers.contains("\r\nSubject: \r\n"), headers.constData());
    QVERIFY2(!message.contains(Subject.toUtf8()), "the subject went out in the clear");
    // Without a Cc line the header block ends in one more empty line; then the encrypted layer.
    const QByteArray body = message.mid(headerEnd + 4);
    const QByteArray layer = "\r\n::\r\nEncrypted: PGP\r\n\r\n";
    const QByteArray armourBegin = "-----BEGIN PGP MESSAGE-----\r\n";
    QVERIFY2(body.startsWith(layer + armourBegin), body.constData());
    const QByteArray armourEnd = "-----END PGP MESSAGE-----\r\n";
    const qsizetype armourEndAt = body.indexOf(armourEnd);
    QVERIFY2(armourEndAt > 0, body.constData());
    QVERIFY2(body.mid(armourEndAt + armourEnd.size()).trimmed().isEmpty(), body.constData());
    QVERIFY2(!message.contains(BodyLines.first().toUtf8()), "the body went out in the clear");

    // Only the remailer's own key opens it, and inside is the block it obeys, then the body.
    const QString armourFile = m_root.filePath(u"received.asc"_s);
    QVERIFY(writeFileBytes(armourFile,
                           body.mid(layer.size(), armourEndAt + armourEnd.size() - layer.size())));
    QByteArray plaintext;
    QCOMPARE(m_remailerKeys.gpg({u"--decrypt"_s, armourFile}, &plaintext), 0);
    // Encrypted in text mode: the remailer's gpg writes the lines with its own line ends.
    const QString expected = u"::\nRequest-Remailing-To: "_s + Recipient + u"\n\n##\nSubject: "_s +
                             Subject + u"\n\n"_s + BodyLines.join(u"\n"_s) + u"\n"_s;
    QCOMPARE(QString::fromUtf8(plaintext), expected);
    QVERIFY2(m_userKeys.gpg({u"--decrypt"_s, armourFile}) != 0,
             "the sender's ring could open a message meant for the remailer");

    // The plaintext and PGP's output did not stay behind in the PGP directory.
    QVERIFY(!QFile::exists(QDir(m_home).filePath(TempFileBase + u".out"_s)));
    QVERIFY(!QFile::exists(QDir(m_home).filePath(TempFileBase + u".asc"_s)));

    // The SMTP dialogue's last pauses (after the end of data and after QUIT) run out, then the
    // window with "Mail successfully sent." is kept as a picture.
    pauseSeconds(3 * ServerDelaySeconds + 1);
    QVERIFY2(takeScreenshot(), "no picture of the screen");

    // File > Exit ends the program normally.
    m_keys->exitThroughFileMenu(*m_program);
}

// The PGP menu's own commands, chosen with the keyboard in the running program: each runs PGP
// and leaves no box ("Nimbrel") behind, and the program ends normally afterwards.
void TestE2eSend::pgpMenuCommandsRun() {
    startProgram();
    if (QTest::currentTestFailed()) {
        return;
    }
    const auto messageBoxes = [this] {
        return m_keys->xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Nimbrel$"_s})
            .output.trimmed();
    };
    m_keys->type(RemailerAddress);
    // From To: past the other header rows, the selector and the two buttons to the body.
    m_keys->press(QStringList(7, u"Tab"_s));
    m_keys->type(BodyLines.first());
    // PGP > Encrypt message, then PGP > Add key from message on the armoured text (which holds
    // no key: the run fails quietly, as the key commands do).
    m_keys->waitForPgpRuns([this] { m_keys->press({u"alt+p"_s, u"e"_s}); }, m_home, TempFileBase);
    QVERIFY2(messageBoxes().isEmpty(), "PGP > Encrypt message reported a failure");
    // The key list is made again after the key run; the command is over when it is there.
    const QString keyList = QDir(m_home).filePath(u"PUBKEYS.OUT"_s);
    QFile::remove(keyList);
    m_keys->waitForPgpRuns([this] { m_keys->press({u"alt+p"_s, u"a"_s}); }, m_home, TempFileBase);
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(keyList).size() > 0,
                              "PGP > Add key from message made no key list", 60000);
    QVERIFY(messageBoxes().isEmpty());
    QVERIFY(m_program->state() == QProcess::Running);

    // The failed key run left the PGP console open in front; Exit is the main window's.
    QString error;
    QVERIFY2(!activateWindowNamed(m_xvfb->environment(), MainWindowPattern, &error).isEmpty(),
             qPrintable(error));
    m_keys->exitThroughFileMenu(*m_program);
}

QTEST_GUILESS_MAIN(TestE2eSend)
#include "test_e2e_send.moc"
