#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "platform/EventWait.h"
#include "tests/support/GnupgHome.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/ToolRun.h"
#include "tests/support/XdotoolDriver.h"
#include "tests/support/XvfbServer.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString OwnUserId = u"Sam Sender <sam@e2e.example>"_s;
const QString RemailerUserId = u"Bravo Remailer <mix@bravo.e2e.example>"_s;
const QString RemailerAddress = u"mix@bravo.e2e.example"_s;
// A public key that the PGP command line removes.
const QString CarolUserId = u"Carol Clark <carol@e2e.example>"_s;
// Listed in PUBKEYS.OUT, but no key ring holds its key: encryption to it fails in GnuPG.
const QString GhostAddress = u"ghost@nowhere.e2e.example"_s;
const QString TempFileBase = u"nimbrel"_s;
const QString ConsoleTitle = u"^PGP$"_s;
const QString BoxTitle = u"^Nimbrel$"_s;

}  // namespace

// The PGP console of the real executable under Xvfb and openbox, with real GnuPG through the
// bundled launchers: what stays open, what closes, and what comes forward.
class TestE2ePgpConsole : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();
    void failedRunStaysOpenWithItsReasonAndCleanAutoCloseRunCloses();
    void minimisedRunStaysDownUntilARunFails();
    void autoCloseConsoleStaysOverAFailedKeyRingChange();
    void commandLineRunsInTheConsoleAndTakesAnswers();
    void tamperedClearSignatureWarnsAndKeepsTheBody();
    void protectedKeySignsWithThePassPhraseTypedInTheConsole();

  private:
    void prepareHome(const QString& pgpOptions, const QString& ownKey = OwnUserId);
    void startProgram();
    void endProgram();
    void typeMessage(const QString& recipient);
    // Chooses an item of the PGP menu by its access key and waits until its runs are over.
    void runPgpMenuItem(const QString& key);
    // The console's transcript, copied with the keyboard as a user would copy it.
    QString consoleTranscript(const QString& console);
    QString clipboardText() const;
    // A message box's text, selected with the mouse from just right of its icon to the box's
    // far corner, as it lands in the primary selection.
    QString boxText(const QString& box) const;
    QString windowState(const QString& window) const;
    bool visible(const QString& titlePattern) const;
    QProcessEnvironment programEnvironment() const;

    QTemporaryDir m_root;
    QString m_home;
    GnupgHome m_keys;
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<XdotoolDriver> m_driver;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_keyListing;
};

void TestE2ePgpConsole::initTestCase() {
    for (const QString& tool : {u"xdotool"_s, u"xclip"_s, u"xprop"_s, u"gpg"_s}) {
        const QString missing = toolNeeded(tool);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_EXE")).isExecutable(), "nimbrel is not built");
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_PGP")).isExecutable(),
             "nimbrel-pgp is not built");
    QVERIFY(m_root.isValid() && m_keys.isValid());
    QVERIFY(!m_keys.makeKey(OwnUserId, u"future-default"_s).isEmpty());
    QVERIFY(!m_keys.makeKey(RemailerUserId, u"future-default"_s).isEmpty());
    const QString carol = m_keys.makeKey(CarolUserId, u"future-default"_s);
    QVERIFY(!carol.isEmpty());
    QCOMPARE(m_keys.gpg({u"--yes"_s, u"--delete-secret-keys"_s, carol}), 0);
    m_xvfb = std::make_unique<XvfbServer>(true);
    QVERIFY2(m_xvfb->error().isEmpty(), qPrintable(m_xvfb->error()));
    m_driver = std::make_unique<XdotoolDriver>(m_xvfb->environment());

    const ToolRun listing =
        runTool(qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/nmpgpx.pif"_s, {u"-kv"_s},
                programEnvironment());
    QVERIFY2(listing.exitCode == 0, listing.errors.constData());
    m_keyListing =
        listing.output + "pub  2048/0BADF00D 2026/01/01 Ghost <" + GhostAddress.toUtf8() + ">\n";
}

void TestE2ePgpConsole::cleanup() {
    if (QTest::currentTestFailed()) {
        m_driver->screenshot(m_root.filePath(u"screen.png"_s));
        m_root.setAutoRemove(false);
        qInfo("test files kept in %s", qPrintable(m_root.path()));
    }
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished(5000);
    }
    m_program.reset();
}

QProcessEnvironment TestE2ePgpConsole::programEnvironment() const {
    QProcessEnvironment environment = m_xvfb->environment();
    environment.insert(u"GNUPGHOME"_s, m_keys.path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"NIMBREL_PGP"_s, qEnvironmentVariable("NIMBREL_PGP"));
    for (const QString& name :
         {u"COMSPEC"_s, u"PGPPATH"_s, u"NIMBREL_HOME"_s, u"NIMBREL_PGP_BATCH"_s}) {
        environment.remove(name);
    }
    return environment;
}

// A configured installation whose [PGP Info] also holds pgpOptions ("PGPClose=true", ...).
void TestE2ePgpConsole::prepareHome(const QString& pgpOptions, const QString& ownKey) {
    m_home = m_root.filePath(QString::number(QDateTime::currentMSecsSinceEpoch()));
    QVERIFY(QDir().mkpath(m_home));
    const QString settings =
        u"[PGP Info]\r\nPGPPath="_s + m_home + u"\r\nViaCrypt=false\r\nKeyID="_s + ownKey +
        u"\r\nPGPTempFile="_s + TempFileBase + u"\r\n"_s + pgpOptions +
        u"[Mailer Info]\r\nEmailer=Compose\r\nHeader1=To:\r\nHeader2=Subject:\r\n"
        u"[Options]\r\nServerName=127.0.0.1\r\nEmailAddress=sam@e2e.example\r\n"
        u"RealName=Sam\r\n"_s;
    QVERIFY(writeFileBytes(QDir(m_home).filePath(u"NIMBREL.INI"_s), settings.toUtf8()));
    QVERIFY(writeFileBytes(QDir(m_home).filePath(u"PUBKEYS.OUT"_s), m_keyListing));
}

void TestE2ePgpConsole::startProgram() {
    m_program = std::make_unique<QProcess>();
    QString error;
    QVERIFY2(!startProgramUnderTest(*m_program, programEnvironment(), m_home, &error).isEmpty(),
             qPrintable(error));
}

void TestE2ePgpConsole::endProgram() {
    QString error;
    QVERIFY2(!activateWindowNamed(m_xvfb->environment(), MainWindowPattern, &error).isEmpty(),
             qPrintable(error));
    m_driver->exitThroughFileMenu(*m_program);
}

// The To: field has the focus when the window opens; the body is seven Tabs on (Subject:, the
// selector and the two buttons in between).
void TestE2ePgpConsole::typeMessage(const QString& recipient) {
    m_driver->type(recipient);
    m_driver->press(QStringList(7, u"Tab"_s));
    m_driver->type(u"Meet me at the north gate at noon."_s);
}

void TestE2ePgpConsole::runPgpMenuItem(const QString& key) {
    m_driver->waitForPgpRuns(
        [this, &key] {
            m_driver->press({u"alt+p"_s, key});
        },
        m_home, TempFileBase);
}

QString TestE2ePgpConsole::consoleTranscript(const QString& console) {
    const ToolRun activated = m_driver->xdotool({u"windowactivate"_s, u"--sync"_s, console});
    if (activated.exitCode != 0) {
        return QString();
    }
    // Into the transcript below the state line, then select all and copy.
    m_driver->xdotool({u"mousemove"_s, u"--window"_s, console, u"120"_s, u"120"_s});
    m_driver->xdotool({u"click"_s, u"1"_s});
    const QString before = clipboardText();
    m_driver->press({u"ctrl+a"_s, u"ctrl+c"_s});
    // The program takes the clipboard when it gets to the keys; until then the text copied
    // before is there. A transcript that has not changed since then ends the wait at its limit.
    QString copied;
    const bool changed = QTest::qWaitFor(
        [&] {
            copied = clipboardText();
            return copied != before;
        },
        3000);
    return changed ? copied : before;
}

QString TestE2ePgpConsole::clipboardText() const {
    return QString::fromUtf8(
        runTool(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s}, m_xvfb->environment())
            .output);
}

QString TestE2ePgpConsole::boxText(const QString& box) const {
    const QString geometry =
        QString::fromLatin1(m_driver->xdotool({u"getwindowgeometry"_s, u"--shell"_s, box}).output);
    const auto value = [&geometry](const QString& name) {
        return geometry.section(name + u'=', 1).section(u'\n', 0, 0).toInt();
    };
    const int width = value(u"WIDTH"_s);
    const int height = value(u"HEIGHT"_s);
    m_driver->xdotool({u"mousemove"_s, u"--window"_s, box, u"62"_s, u"30"_s});
    m_driver->xdotool({u"mousedown"_s, u"1"_s});
    m_driver->xdotool({u"mousemove"_s, u"--window"_s, box, QString::number(width - 10),
                       QString::number(height / 2)});
    m_driver->xdotool({u"mousemove"_s, u"--window"_s, box, QString::number(width - 5),
                       QString::number(height - 5)});
    m_driver->xdotool({u"mouseup"_s, u"1"_s});
    return QString::fromUtf8(
        runTool(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"primary"_s}, m_xvfb->environment())
            .output);
}

// "Normal", "Iconic" or "" from the window's WM_STATE.
QString TestE2ePgpConsole::windowState(const QString& window) const {
    const QString state = QString::fromLatin1(
        runTool(u"xprop"_s, {u"-id"_s, window, u"WM_STATE"_s}, m_xvfb->environment()).output);
    const qsizetype at = state.indexOf(u"window state: "_s);
    return at < 0 ? QString() : state.mid(at + 14).section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool TestE2ePgpConsole::visible(const QString& titlePattern) const {
    return !m_driver->xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, titlePattern})
                .output.trimmed()
                .isEmpty();
}

// With "Auto-close PGP": a run that fails keeps the console open with GnuPG's reason in it,
// beside the failure box; the next run, which succeeds, closes it.
void TestE2ePgpConsole::failedRunStaysOpenWithItsReasonAndCleanAutoCloseRunCloses() {
    prepareHome(u"PGPClose=true\r\n"_s);
    startProgram();
    if (QTest::currentTestFailed()) {
        return;
    }
    typeMessage(GhostAddress);
    // PGP > Encrypt message.
    m_driver->press({u"alt+p"_s, u"e"_s});
    const QString box = m_driver->waitForWindow(BoxTitle, 60000);
    QVERIFY2(!box.isEmpty(), "the failed run was not reported");
    const QString console = m_driver->waitForWindow(ConsoleTitle, 5000);
    QVERIFY2(!console.isEmpty(), "the console did not stay open after the failed run");
    QCOMPARE(windowState(console), u"Normal"_s);
    QVERIFY(m_driver->xdotool({u"windowactivate"_s, u"--sync"_s, box}).exitCode == 0);
    m_driver->press({u"Return"_s});
    QTRY_VERIFY_WITH_TIMEOUT(!visible(BoxTitle), 10000);

    const QString transcript = consoleTranscript(console);
    QVERIFY2(transcript.contains(u"nmpgpx.pif -eatw"_s), qPrintable(transcript));
    QVERIFY2(transcript.contains(GhostAddress), qPrintable(transcript));
    QVERIFY2(transcript.contains(u"nimbrel-pgp: Key not found for user ID \""_s + GhostAddress),
             qPrintable(transcript));
    // The plaintext was wiped all the same.
    QVERIFY(!QFile::exists(QDir(m_home).filePath(TempFileBase + u".out"_s)));

    // PGP > Clear sign message with the own key: a clean run, and the console goes.
    QString error;
    QVERIFY2(!activateWindowNamed(m_xvfb->environment(), MainWindowPattern, &error).isEmpty(),
             qPrintable(error));
    QVERIFY(visible(ConsoleTitle));
    runPgpMenuItem(u"c"_s);
    QTRY_VERIFY2_WITH_TIMEOUT(!visible(ConsoleTitle),
                              "the console stayed open after a clean auto-close run", 10000);
    QVERIFY2(!visible(BoxTitle), "the clear signature was reported as failed");
    endProgram();
}

// With "Run PGP minimized" and the launcher that keeps its window: a clean run leaves the
// console minimised, a failed run brings it forward.
void TestE2ePgpConsole::minimisedRunStaysDownUntilARunFails() {
    prepareHome(u"PGPMin=true\r\n"_s);
    startProgram();
    if (QTest::currentTestFailed()) {
        return;
    }
    typeMessage(RemailerAddress);
    runPgpMenuItem(u"e"_s);
    QVERIFY2(!visible(BoxTitle), "PGP > Encrypt message reported a failure");
    const QString console =
        QString::fromLatin1(
            m_driver->xdotool({u"search"_s, u"--name"_s, ConsoleTitle}).output.trimmed())
            .section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(!console.isEmpty(), "no console was opened for the run");
    QCOMPARE(windowState(console), u"Iconic"_s);
    QVERIFY(!visible(ConsoleTitle));

    // PGP > Add key from message, on armour that holds no key: the run fails, and the console
    // comes up. The key list's refresh runs in it next; the transcript is read once both ended.
    runPgpMenuItem(u"a"_s);
    QTRY_VERIFY2_WITH_TIMEOUT(visible(ConsoleTitle), "the failed run left the console minimised",
                              30000);
    QTRY_COMPARE_WITH_TIMEOUT(windowState(console), u"Normal"_s, 5000);
    const QString transcript = consoleTranscript(console);
    QVERIFY2(transcript.contains(u"nmpgp.pif -ka"_s), qPrintable(transcript));
    endProgram();
}

// With "Auto-close PGP": PGP > Add key from message on a text that holds no key. The -ka run
// fails; the key list's refresh after it succeeds, and the console stays open over both.
void TestE2ePgpConsole::autoCloseConsoleStaysOverAFailedKeyRingChange() {
    prepareHome(u"PGPClose=true\r\n"_s);
    startProgram();
    if (QTest::currentTestFailed()) {
        return;
    }
    typeMessage(RemailerAddress);
    runPgpMenuItem(u"a"_s);
    const QString console = m_driver->waitForWindow(ConsoleTitle, 10000);
    QVERIFY2(!console.isEmpty(), "the console closed over the failed run");
    // The refresh has replaced PUBKEYS.OUT with the ring's listing, which has no ghost key.
    QTRY_VERIFY2_WITH_TIMEOUT(
        !fileBytes(QDir(m_home).filePath(u"PUBKEYS.OUT"_s)).contains(GhostAddress.toUtf8()),
        "the key list was not refreshed", 20000);
    QTest::qWait(1000);
    QVERIFY2(visible(ConsoleTitle), "the refresh closed the console");
    const QString transcript = consoleTranscript(console);
    QVERIFY2(transcript.contains(u"nmpgpx.pif -ka"_s) && transcript.contains(u"nmpgpx.pif -kv"_s),
             qPrintable(transcript));
    QVERIFY2(transcript.indexOf(u"No keys found"_s) < transcript.indexOf(u"nmpgpx.pif -kv"_s),
             qPrintable(transcript));
    QCOMPARE(windowState(console), u"Normal"_s);
    endProgram();
}

// Help > About, a click on the version line: the PGP command line, whose runs show in the
// console beside that modal window; PGP's question is answered in the console's input line.
void TestE2ePgpConsole::commandLineRunsInTheConsoleAndTakesAnswers() {
    prepareHome(QString());
    startProgram();
    if (QTest::currentTestFailed()) {
        return;
    }
    m_driver->press({u"alt+h"_s, u"a"_s});
    const QString about = m_driver->waitForWindow(u"^About Nimbrel$"_s, 10000);
    QVERIFY(!about.isEmpty());
    m_driver->xdotool({u"mousemove"_s, u"--window"_s, about, u"60"_s, u"20"_s});
    m_driver->xdotool({u"click"_s, u"1"_s});
    QString error;
    QVERIFY2(!activateWindowNamed(m_xvfb->environment(), u"^PGP Command Line$"_s, &error).isEmpty(),
             qPrintable(error));
    m_driver->type(u"-kv"_s);
    m_driver->press({u"Return"_s});
    const QString console = m_driver->waitForWindow(ConsoleTitle, 20000);
    QVERIFY2(!console.isEmpty(), "Run PGP showed no console");
    QTRY_VERIFY2_WITH_TIMEOUT(consoleTranscript(console).contains(CarolUserId),
                              "the console did not show the key listing", 20000);

    // -kr asks before it removes; "y" typed into the console's input line answers it.
    QVERIFY2(!activateWindowNamed(m_xvfb->environment(), u"^PGP Command Line$"_s, &error).isEmpty(),
             qPrintable(error));
    m_driver->press({u"ctrl+a"_s});
    m_driver->type(u"-kr carol@e2e.example"_s);
    m_driver->press({u"Return"_s});
    QTRY_VERIFY2_WITH_TIMEOUT(consoleTranscript(console).contains(u"(y/N)? "_s),
                              "PGP asked nothing in the console", 20000);
    QVERIFY(m_driver->xdotool({u"windowactivate"_s, u"--sync"_s, console}).exitCode == 0);
    // Alt+I: the input line, by its caption's access key.
    m_driver->press({u"alt+i"_s});
    m_driver->type(u"y"_s);
    m_driver->press({u"Return"_s});
    QTRY_VERIFY2_WITH_TIMEOUT(m_keys.gpg({u"--list-keys"_s, u"carol@e2e.example"_s}) != 0,
                              "the key was not removed", 20000);
    QVERIFY(consoleTranscript(console).contains(u"(y/N)? y"_s));

    // Closing the dialogs, then the program.
    QVERIFY2(!activateWindowNamed(m_xvfb->environment(), u"^PGP Command Line$"_s, &error).isEmpty(),
             qPrintable(error));
    m_driver->press({u"Escape"_s});
    QVERIFY2(!activateWindowNamed(m_xvfb->environment(), u"^About Nimbrel$"_s, &error).isEmpty(),
             qPrintable(error));
    m_driver->press({u"Escape"_s});
    QTRY_VERIFY_WITH_TIMEOUT(!visible(u"^About Nimbrel$"_s), 10000);
    endProgram();
}

// A clear-signed message made by real gpg, one word changed, pasted into the body with Edit >
// Paste message and checked with PGP > Decrypt message: the warning names the bad signature and
// its key, the auto-close console stays open over the warned run, and the body is left exactly
// as it was pasted.
void TestE2ePgpConsole::tamperedClearSignatureWarnsAndKeepsTheBody() {
    const QString signer =
        m_keys.makeKey(u"Alice Author <alice@e2e.example>"_s, u"future-default"_s);
    QVERIFY(!signer.isEmpty());
    const QString original = m_root.filePath(u"letter.txt"_s);
    const QString signedFile = m_root.filePath(u"letter.txt.asc"_s);
    QVERIFY(writeFileBytes(original, "The money goes to the north gate.\nAt noon, not later.\n"));
    QCOMPARE(m_keys.gpg({u"--local-user"_s, signer, u"--output"_s, signedFile, u"--clearsign"_s,
                         original}),
             0);
    QByteArray tampered = fileBytes(signedFile);
    QVERIFY(tampered.contains("north gate"));
    tampered.replace("north gate", "south gate");
    const QString tamperedFile = m_root.filePath(u"tampered.asc"_s);
    QVERIFY(writeFileBytes(tamperedFile, tampered));

    prepareHome(u"PGPClose=true\r\n"_s);
    startProgram();
    if (QTest::currentTestFailed()) {
        return;
    }
    // The tampered text on the clipboard, served by xclip until the program takes it over.
    QProcess clipboardOwner;
    clipboardOwner.setProcessEnvironment(m_xvfb->environment());
    clipboardOwner.start(u"xclip"_s,
                         {u"-quiet"_s, u"-selection"_s, u"clipboard"_s, u"-i"_s, tamperedFile});
    QVERIFY(clipboardOwner.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QString::fromUtf8(tampered), 10000);
    // Edit > Paste message.
    m_driver->press({u"ctrl+p"_s});
    m_driver->press({u"alt+p"_s, u"d"_s});
    const QString box = m_driver->waitForWindow(BoxTitle, 60000);
    QVERIFY2(!box.isEmpty(), "the bad signature was not reported");
    const QString warning = boxText(box);
    QVERIFY2(warning.contains(u"message was left as it was."_s), qPrintable(warning));
    QVERIFY2(warning.contains(u"Bad signature from user \"Alice Author <alice@e2e.example>\", "
                              "key ID "_s +
                              signer.right(8).toUpper()),
             qPrintable(warning));
    QVERIFY(m_driver->xdotool({u"windowactivate"_s, u"--sync"_s, box}).exitCode == 0);
    m_driver->press({u"Return"_s});
    QTRY_VERIFY_WITH_TIMEOUT(!visible(BoxTitle), 10000);

    const QString console = m_driver->waitForWindow(ConsoleTitle, 5000);
    QVERIFY2(!console.isEmpty(), "the console closed after a run with a bad signature");
    const QString transcript = consoleTranscript(console);
    QVERIFY2(transcript.contains(u"nmpgpx.pif "_s), qPrintable(transcript));
    QVERIFY2(transcript.contains(u"Bad signature, doesn't match file contents!"_s),
             qPrintable(transcript));

    // Edit > Copy message: the body as it was pasted.
    QString error;
    QVERIFY2(!activateWindowNamed(m_xvfb->environment(), MainWindowPattern, &error).isEmpty(),
             qPrintable(error));
    m_driver->press({u"ctrl+m"_s});
    QTRY_VERIFY_WITH_TIMEOUT(!clipboardText().contains(u"Bad signature"_s), 10000);
    QCOMPARE(clipboardText(), QString::fromUtf8(tampered));
    QVERIFY(!QFile::exists(QDir(m_home).filePath(TempFileBase + u".out"_s)));
    QVERIFY(!QFile::exists(QDir(m_home).filePath(TempFileBase)));
    endProgram();
}

// A key with a pass phrase, and gpg-agent set to pinentry-curses, as on a minimal install: PGP >
// Clear sign message asks the pass phrase in the console, the user types it into the input line
// unseen, and the message is signed.
void TestE2ePgpConsole::protectedKeySignsWithThePassPhraseTypedInTheConsole() {
    const QString guarded = u"Quinn Guarded <quinn@e2e.example>"_s;
    const QString passphrase = u"blue heron 1200"_s;
    QCOMPARE(
        m_keys.gpg({u"--passphrase"_s, passphrase, u"--pinentry-mode"_s, u"loopback"_s,
                    u"--quick-gen-key"_s, guarded, u"future-default"_s, u"default"_s, u"never"_s}),
        0);
    const QString agentConf = QDir(m_keys.path()).filePath(u"gpg-agent.conf"_s);
    QVERIFY(writeFileBytes(agentConf, "pinentry-program /usr/bin/pinentry-curses\n"));
    const auto restartAgent = [this] {
        runTool(u"gpgconf"_s, {u"--kill"_s, u"gpg-agent"_s}, m_keys.environment());
    };
    restartAgent();
    const auto restore = qScopeGuard([&] {
        QFile::remove(agentConf);
        restartAgent();
    });

    prepareHome(QString(), guarded);
    startProgram();
    if (QTest::currentTestFailed()) {
        return;
    }
    typeMessage(RemailerAddress);
    QString console;
    QString asked;
    m_driver->waitForPgpRuns(
        [&] {
            m_driver->press({u"alt+p"_s, u"c"_s});
            console = m_driver->waitForWindow(ConsoleTitle, 20000);
            if (console.isEmpty()) {
                return;
            }
            const bool questionCame = QTest::qWaitFor(
                [&] {
                    asked = consoleTranscript(console);
                    return asked.contains(u"Enter pass phrase: "_s) || asked.contains(u"failed:"_s);
                },
                30000);
            if (!questionCame || !asked.contains(u"Enter pass phrase: "_s)) {
                // The run failed: its report is closed, so that the command ends.
                const QString box = m_driver->waitForWindow(BoxTitle, 20000);
                if (!box.isEmpty()) {
                    m_driver->xdotool({u"windowactivate"_s, u"--sync"_s, box});
                    m_driver->press({u"Return"_s});
                }
                return;
            }
            m_driver->xdotool({u"windowactivate"_s, u"--sync"_s, console});
            m_driver->press({u"alt+i"_s});
            m_driver->type(passphrase);
            m_driver->press({u"Return"_s});
        },
        m_home, TempFileBase);
    QVERIFY2(!console.isEmpty(), "Clear sign showed no console");
    QVERIFY2(asked.contains(u"Key for user ID \""_s + guarded), qPrintable(asked));
    QVERIFY2(asked.contains(u"Enter pass phrase: "_s), qPrintable(asked));
    QVERIFY2(!visible(BoxTitle), "the clear signature was reported as failed");
    const QString transcript = consoleTranscript(console);
    QVERIFY2(!transcript.contains(passphrase), qPrintable(transcript));

    // Edit > Copy message: the body signed with the protected key.
    QString error;
    QVERIFY2(!activateWindowNamed(m_xvfb->environment(), MainWindowPattern, &error).isEmpty(),
             qPrintable(error));
    m_driver->press({u"ctrl+m"_s});
    QTRY_VERIFY_WITH_TIMEOUT(clipboardText().startsWith(u"-----BEGIN PGP SIGNED MESSAGE-----"_s),
                             10000);
    const QString signedFile = m_root.filePath(u"signed-by-quinn.asc"_s);
    QVERIFY(writeFileBytes(signedFile, clipboardText().toUtf8()));
    QByteArray status;
    QCOMPARE(m_keys.gpg({u"--status-fd"_s, u"1"_s, u"--verify"_s, signedFile}, &status), 0);
    QVERIFY2(status.contains("GOODSIG") && status.contains("quinn@e2e.example"),
             status.constData());
    QVERIFY(clipboardText().contains(u"Meet me at the north gate at noon."_s));
    endProgram();
}

QTEST_GUILESS_MAIN(TestE2ePgpConsole)
#include "test_e2e_pgp_console.moc"
