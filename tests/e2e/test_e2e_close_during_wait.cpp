/*
 * Checks that the program ends by itself, with exit code 0, when its main window goes away while
 * it is idle or in the middle of a command. Each data row builds a fresh home, starts a scripted
 * SMTP server in the test, launches the program on the shared Xvfb display and drives it with
 * xdotool keystrokes. The order matters: the home and the listening server must exist before
 * startProgram, which passes both on. Once the command is seen to be waiting, the window is closed
 * or destroyed, and the test polls for the exit and for what might be left behind.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <signal.h>

#include "tests/support/ProgramUnderTest.h"
#include "tests/support/ScriptedSmtpServer.h"
#include "tests/support/ToolRun.h"
#include "tests/support/XvfbServer.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// The PUBKEYS.OUT line in prepareHome spells this user id out again, so change the two together.
const QString OwnUserId = u"Own User <own@example.net>"_s;

enum class Wait { SmtpReply, SmtpPause, PgpRun };

// A process that has ended; a zombie nobody reaps has ended too.
bool processGone(qint64 pid) {
    // Signal 0 delivers nothing and only asks whether the pid can be signalled.
    if (::kill(static_cast<pid_t>(pid), 0) != 0) {
        return true;
    }
    const QByteArray stat = fileBytes(u"/proc/%1/stat"_s.arg(pid));
    // The process name stands in parentheses and may itself contain spaces or ')', so the state
    // letter is found from the last one: in "42 (a) b) Z 1" it is two characters after the second
    // ')'. Without any ')' the result is false, and a polling caller asks again.
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) == "Z";
}

}  // namespace

// The real executable under Xvfb and openbox: its window is closed (Alt+F4, the window
// manager's close) while a command waits, and the program must end at once, leaving no child,
// no connection and no plaintext behind.
class TestE2eCloseDuringWait : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();
    void closingEndsTheProgram_data();
    void closingEndsTheProgram();
    void destroyedWindowEndsTheProgram_data();
    void destroyedWindowEndsTheProgram();

  private:
    void prepareHome(double serverDelay);
    void startProgram();
    ToolRun xdotool(const QStringList& arguments);
    void press(const QStringList& keys);

    // Members are destroyed in reverse order, so the program goes before the server, its home
    // directory and the display it runs on.
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_home;
    std::unique_ptr<ScriptedSmtpServer> m_server;
    std::unique_ptr<QProcess> m_program;
    QString m_window;
};

void TestE2eCloseDuringWait::initTestCase() {
    const QString missing = toolNeeded(u"xdotool"_s);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_EXE")).isExecutable(), "nimbrel is not built");
    m_xvfb = std::make_unique<XvfbServer>(true);
    QVERIFY2(m_xvfb->error().isEmpty(), qPrintable(m_xvfb->error()));
}

void TestE2eCloseDuringWait::cleanup() {
    // A failed row can leave the program running, so it is killed here before its server goes. The
    // display stays up for the next row.
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished(5000);
    }
    m_program.reset();
    m_server.reset();
}

// A configured installation whose PGP program is the stand-in that sleeps when told to.
void TestE2eCloseDuringWait::prepareHome(double serverDelay) {
    // Replacing the pointer deletes the previous row's directory, so no pid file or plaintext from
    // an earlier run can satisfy a later check.
    m_root = std::make_unique<QTemporaryDir>();
    // A failing QVERIFY returns from this function only, which is why callers test
    // currentTestFailed() afterwards.
    QVERIFY(m_root->isValid());
    m_home = m_root->path();
    const QString fakePgp =
        qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/tests/fixtures/fake-pgp"_s;
    for (const QString& name : {u"nmpgp.pif"_s, u"nmpgpx.pif"_s}) {
        const QString launcher = QDir(m_home).filePath(name);
        QVERIFY(QFile::copy(fakePgp, launcher));
        // Execute permission for the owner is added to whatever the copy already has, because the
        // program has to run these files.
        QVERIFY(
            QFile::setPermissions(launcher, QFile::permissions(launcher) | QFileDevice::ExeOwner));
    }
    const QString settings =
        u"[PGP Info]\r\nPGPPath="_s + m_home + u"\r\nViaCrypt=false\r\nKeyID="_s + OwnUserId +
        u"\r\nPGPTempFile=nimbrel\r\n[Mailer Info]\r\nEmailer=Compose\r\nHeader1=To:\r\n"
        u"Header2=Subject:\r\n[Options]\r\nServerName=127.0.0.1\r\nServerDelay="_s +
        QString::number(serverDelay) + u"\r\nEmailAddress=own@example.net\r\nRealName=Own\r\n"_s;
    QVERIFY(writeFileBytes(QDir(m_home).filePath(u"NIMBREL.INI"_s), settings.toUtf8()));
    QVERIFY(writeFileBytes(QDir(m_home).filePath(u"PUBKEYS.OUT"_s),
                           "pub   512/5E6F7A8B 1994/11/20 Own User <own@example.net>\r\n"));
}

void TestE2eCloseDuringWait::startProgram() {
    QProcessEnvironment environment = m_xvfb->environment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // The port is known only once the server listens, so listen() has to come before this.
    environment.insert(u"NIMBREL_SMTP_PORT"_s, QString::number(m_server->port()));
    environment.insert(u"FAKE_PGP_MODE"_s, u"sleep:120"_s);
    environment.insert(u"FAKE_PGP_PID_FILE"_s, m_root->filePath(u"pgp.pid"_s));
    // Values inherited from the tester's own environment must not reach the program.
    for (const QString& name : {u"COMSPEC"_s, u"PGPPATH"_s, u"NIMBREL_HOME"_s}) {
        environment.remove(name);
    }
    m_program = std::make_unique<QProcess>();
    QString error;
    m_window = startProgramUnderTest(*m_program, environment, m_home, &error);
    QVERIFY2(!m_window.isEmpty(), qPrintable(error));
}

ToolRun TestE2eCloseDuringWait::xdotool(const QStringList& arguments) {
    return runTool(u"xdotool"_s, arguments, m_xvfb->environment());
}

void TestE2eCloseDuringWait::press(const QStringList& keys) {
    // The delay leaves 40 ms between keystrokes.
    const ToolRun pressed = xdotool(QStringList{u"key"_s, u"--delay"_s, u"40"_s} + keys);
    QVERIFY2(pressed.exitCode == 0, pressed.errors.constData());
}

void TestE2eCloseDuringWait::closingEndsTheProgram_data() {
    QTest::addColumn<Wait>("wait");
    QTest::newRow("for a reply the server never sends") << Wait::SmtpReply;
    QTest::newRow("in the pause between SMTP steps") << Wait::SmtpPause;
    QTest::newRow("for a PGP run that does not end") << Wait::PgpRun;
}

void TestE2eCloseDuringWait::closingEndsTheProgram() {
    QFETCH(Wait, wait);
    // The long delay holds the dialogue in a pause between steps; the short one keeps pauses out
    // of the way in the other rows.
    prepareHome(wait == Wait::SmtpPause ? 120 : 0.1);
    if (QTest::currentTestFailed()) {
        return;
    }
    m_server = std::make_unique<ScriptedSmtpServer>();
    m_server->silent = wait == Wait::SmtpReply;
    if (m_server->silent) {
        m_server->greeting.clear();
    }
    QVERIFY(m_server->listen());
    startProgram();
    if (QTest::currentTestFailed()) {
        return;
    }

    const QString plaintext = QDir(m_home).filePath(u"nimbrel.out"_s);
    const QString pidFile = m_root->filePath(u"pgp.pid"_s);
    if (wait == Wait::PgpRun) {
        // PGP > Clear sign message: the body goes into nimbrel.out, then PGP is started.
        press({u"alt+p"_s, u"c"_s});
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(pidFile), "PGP was not started", 20000);
        // The file must be seen now, or its absence after the close would prove nothing.
        QVERIFY(QFile::exists(plaintext));
        // The run's PGP console has the focus; the window to close is the main window.
        QString error;
        // Alt+F4 goes to whichever window has the focus.
        QVERIFY2(!activateWindowNamed(m_xvfb->environment(), MainWindowPattern, &error).isEmpty(),
                 qPrintable(error));
    } else {
        // The To: field has the focus; Ctrl+S sends.
        press({u"r"_s, u"at"_s, u"x"_s, u"period"_s, u"e"_s, u"ctrl+s"_s});
        if (wait == Wait::SmtpReply) {
            // Connected, and waiting for the greeting that never comes.
            QTRY_VERIFY2_WITH_TIMEOUT(m_server->connections == 1,
                                      "the program did not connect to the server", 20000);
            // The server may count the connection before the program has settled into its wait for
            // the greeting.
            QTest::qWait(200);
        } else {
            // This server does answer, so a connection alone would be too early a sign; DATA shows
            // that the dialogue is under way.
            QTRY_VERIFY2_WITH_TIMEOUT(m_server->received.contains("DATA\r\n"),
                                      "the dialogue did not reach DATA", 20000);
        }
    }

    press({u"alt+F4"_s});
    QTRY_VERIFY2_WITH_TIMEOUT(m_program->state() == QProcess::NotRunning,
                              "the program kept running after its window closed", 5000);
    // A crash also stops the process, so the way it ended is checked as well.
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);

    if (wait == Wait::PgpRun) {
        const qint64 pid = fileBytes(pidFile).trimmed().toLongLong();
        // Empty or unreadable text converts to 0, and kill() with pid 0 would address the test's
        // own process group.
        QVERIFY(pid > 0);
        QTRY_VERIFY2_WITH_TIMEOUT(processGone(pid), "the PGP program was left running", 5000);
        QVERIFY2(!QFile::exists(plaintext), "the plaintext stayed in the PGP folder");
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT(m_server->connectionEnded, "the connection stayed open", 5000);
    }
}

// The window destroyed from outside (a killed X client or a crashed compositor does this, and
// so does xdotool's windowclose): no close comes, and the program must end all the same.
void TestE2eCloseDuringWait::destroyedWindowEndsTheProgram_data() {
    QTest::addColumn<bool>("waiting");
    QTest::newRow("idle") << false;
    QTest::newRow("while waiting for a reply the server never sends") << true;
}

void TestE2eCloseDuringWait::destroyedWindowEndsTheProgram() {
    QFETCH(bool, waiting);
    prepareHome(0.1);
    if (QTest::currentTestFailed()) {
        return;
    }
    m_server = std::make_unique<ScriptedSmtpServer>();
    // The server stays mute in both rows; in the idle one nothing is sent.
    m_server->silent = true;
    m_server->greeting.clear();
    QVERIFY(m_server->listen());
    startProgram();
    if (QTest::currentTestFailed()) {
        return;
    }
    if (waiting) {
        press({u"r"_s, u"at"_s, u"x"_s, u"period"_s, u"e"_s, u"ctrl+s"_s});
        QTRY_VERIFY2_WITH_TIMEOUT(m_server->connections == 1,
                                  "the program did not connect to the server", 20000);
    }

    const ToolRun closed = xdotool({u"windowclose"_s, m_window});
    QVERIFY2(closed.exitCode == 0, closed.errors.constData());
    QTRY_VERIFY2_WITH_TIMEOUT(m_program->state() == QProcess::NotRunning,
                              "the program kept running without its window", 5000);
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
    if (waiting) {
        QTRY_VERIFY2_WITH_TIMEOUT(m_server->connectionEnded, "the connection stayed open", 5000);
    }
}

// The test opens no window itself, so a core application is enough; its event loop serves the
// polling waits.
QTEST_GUILESS_MAIN(TestE2eCloseDuringWait)
#include "test_e2e_close_during_wait.moc"
