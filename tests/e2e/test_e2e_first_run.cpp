/*
 * Starts the built program on a fresh temporary home, once without a settings file and once with
 * settings that lack a user ID, and presses Escape on the first box. The program must then exit
 * normally with code 0 and leave the home as it was. Both rows share one Xvfb display, while each
 * gets its own home and process.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "tests/support/ToolRun.h"
#include "tests/support/XdotoolDriver.h"
#include "tests/support/XvfbServer.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

// The real executable under Xvfb and openbox on a home that was never configured: Escape on the
// first box ("Nimbrel needs to be configured.") is the way out, and it leaves the settings as
// they were.
class TestE2eFirstRun : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void escapeOnTheFirstBoxEndsTheProgram_data();
    void escapeOnTheFirstBoxEndsTheProgram();

  private:
    std::unique_ptr<XvfbServer> m_xvfb;
};

void TestE2eFirstRun::initTestCase() {
    const QString missing = toolNeeded(u"xdotool"_s);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_EXE")).isExecutable(), "nimbrel is not built");
    m_xvfb = std::make_unique<XvfbServer>(true);
    QVERIFY2(m_xvfb->error().isEmpty(), qPrintable(m_xvfb->error()));
}

void TestE2eFirstRun::escapeOnTheFirstBoxEndsTheProgram_data() {
    QTest::addColumn<QByteArray>("settings");  // "" for no settings file
    QTest::newRow("no settings file") << QByteArray();
    QTest::newRow("settings without a user ID")
        << QByteArray("[Mailer Info]\r\nEmailer=Compose\r\n[PGP Info]\r\nPGPPath=\r\n");
}

void TestE2eFirstRun::escapeOnTheFirstBoxEndsTheProgram() {
    QFETCH(QByteArray, settings);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString settingsFile = QDir(home.path()).filePath(u"NIMBREL.INI"_s);
    if (!settings.isEmpty()) {
        QVERIFY(writeFileBytes(settingsFile, settings));
    }
    QProcessEnvironment environment = m_xvfb->environment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // With these gone, the home comes from the --home argument and not from the developer's
    // session.
    for (const QString& name : {u"PGPPATH"_s, u"NIMBREL_HOME"_s, u"COMSPEC"_s}) {
        environment.remove(name);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(qEnvironmentVariable("NIMBREL_EXE"),
                  {u"--home"_s, home.path(), u"--no-splash"_s});
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

    // The driver takes the same display environment as the program, otherwise it would search for
    // the box on another screen.
    const XdotoolDriver keys(m_xvfb->environment());
    const QString box = keys.waitForWindow(u"^Nimbrel$"_s, 60000);
    QVERIFY2(!box.isEmpty(), "the first-run box did not open");
    // With --sync the call returns only once the box is active, so Escape cannot go to another
    // window.
    const ToolRun activated = keys.xdotool({u"windowactivate"_s, u"--sync"_s, box});
    QVERIFY2(activated.exitCode == 0, activated.errors.constData());
    keys.press({u"Escape"_s});

    // The tools' nested event loops may have seen the program end already.
    const bool ended = program.state() == QProcess::NotRunning || program.waitForFinished(30000);
    // The process is stopped before the check, because a failing QVERIFY2 returns at once and
    // would skip any clean-up placed after it.
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    QVERIFY2(ended, "the program went on after Escape on the first box");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    if (settings.isEmpty()) {
        QVERIFY2(!QFile::exists(settingsFile), "a settings file was written");
    } else {
        // Comparing the raw bytes also catches a file rewritten with the same values but different
        // order or line ends.
        QCOMPARE(fileBytes(settingsFile), settings);
    }
    // Leaving at the first box must not have produced a key list either.
    QVERIFY(!QFile::exists(QDir(home.path()).filePath(u"PUBKEYS.OUT"_s)));
}

QTEST_GUILESS_MAIN(TestE2eFirstRun)
#include "test_e2e_first_run.moc"
