#include <QDir>
#include <QFile>
#include <QtTest>

#include "platform/ChildProcess.h"
#include "platform/ConsoleChildProcessRunner.h"
#include "platform/ProcessConsole.h"
#include "tests/support/GnupgHome.h"
#include "tests/support/ToolRun.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Owner = u"Pat Protected <pat@example.org>"_s;
const QByteArray Passphrase = "open sesame 42";
const QByteArray Letter = "The keys are under the third stone.\n";

// A console as the user has it: it shows what PGP writes and, when PGP asks for a pass phrase,
// types the next answer into the terminal. It notes whether the terminal's echo was off when
// each question was asked, as the console window masks its input line by that.
class AnsweringConsole : public ProcessConsole {
  public:
    explicit AnsweringConsole(QList<QByteArray> answers) : m_answers(std::move(answers)) {}

    void runStarted(const QString&, int, ConsoleRun& run) override { m_run = &run; }
    void showOutput(const QByteArray& bytes) override {
        transcript += bytes;
        const bool asked = transcript.endsWith("pass phrase: ") || transcript.endsWith("again: ");
        if (m_run == nullptr || !asked || transcript.size() == m_answeredAt) {
            return;
        }
        echoAtQuestions.append(m_run->echoing());
        m_answeredAt = transcript.size();
        m_run->sendInput(m_answers.isEmpty() ? QByteArray("\x04") : m_answers.takeFirst() + '\r');
    }
    void runEnded(const ChildExit&) override { m_run = nullptr; }
    void sequenceStarted() override {}
    void sequenceEnded() override {}

    QByteArray transcript;
    QList<bool> echoAtQuestions;

  private:
    QList<QByteArray> m_answers;
    ConsoleRun* m_run = nullptr;
    qsizetype m_answeredAt = -1;
};

}  // namespace

// A key with a pass phrase, used through nimbrel-pgp on a terminal as the console runs it, with
// gpg-agent set to a text pinentry that cannot reach that terminal, or to none at all: the pass
// phrase is asked in the terminal, typed there unseen, and the key works.
class TestPgpPassphraseGnupg : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void keyUnlockedThroughTheTerminal_data();
    void keyUnlockedThroughTheTerminal();

  private:
    GnupgHome m_keys;
    QTemporaryDir m_files;
};

void TestPgpPassphraseGnupg::initTestCase() {
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_PGP")).isExecutable(),
             "NIMBREL_PGP must name the built nimbrel-pgp");
    QVERIFY(m_keys.isValid() && m_files.isValid());
    QCOMPARE(m_keys.gpg({u"--passphrase"_s, QString::fromLatin1(Passphrase), u"--pinentry-mode"_s,
                         u"loopback"_s, u"--quick-gen-key"_s, Owner, u"future-default"_s,
                         u"default"_s, u"never"_s}),
             0);
    qputenv("GNUPGHOME", m_keys.path().toUtf8());
    qunsetenv("NIMBREL_PGP_BATCH");
    qunsetenv("NIMBREL_PGP_PASSPHRASE_FILE");
}

void TestPgpPassphraseGnupg::keyUnlockedThroughTheTerminal_data() {
    QTest::addColumn<QString>("pinentry");
    QTest::addColumn<bool>("decrypt");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("works");
    const QString curses = u"/usr/bin/pinentry-curses"_s;
    const QString none = u"/nonexistent/pinentry"_s;
    QTest::newRow("sign, pinentry-curses") << curses << false << Passphrase << true;
    QTest::newRow("sign, no pinentry") << none << false << Passphrase << true;
    QTest::newRow("decrypt, pinentry-curses") << curses << true << Passphrase << true;
    QTest::newRow("decrypt, no pinentry") << none << true << Passphrase << true;
    QTest::newRow("sign, wrong pass phrase") << curses << false << QByteArray("guess") << false;
    QTest::newRow("decrypt, wrong pass phrase") << none << true << QByteArray("guess") << false;
}

void TestPgpPassphraseGnupg::keyUnlockedThroughTheTerminal() {
    QFETCH(QString, pinentry);
    QFETCH(bool, decrypt);
    QFETCH(QByteArray, answer);
    QFETCH(bool, works);
    if (pinentry.startsWith(u"/usr/"_s) && !QFileInfo(pinentry).isExecutable()) {
        QFAIL(qPrintable(pinentry + u" is needed (Debian package pinentry-curses)"_s));
    }
    // A fresh agent with this pinentry, which has no pass phrase in its cache.
    QVERIFY(writeFileBytes(QDir(m_keys.path()).filePath(u"gpg-agent.conf"_s),
                           "pinentry-program " + pinentry.toUtf8() + "\n"));
    QCOMPARE(runTool(u"gpgconf"_s, {u"--kill"_s, u"gpg-agent"_s}, m_keys.environment()).exitCode,
             0);

    const QString folder = m_files.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString plain = folder + u"/letter.txt"_s;
    const QString armoured = folder + u"/letter.asc"_s;
    const QString decrypted = folder + u"/letter"_s;  // the armoured file's name without .asc
    QString arguments;
    if (decrypt) {
        QVERIFY(writeFileBytes(plain, Letter));
        QCOMPARE(m_keys.gpg({u"--armor"_s, u"--recipient"_s, Owner, u"--output"_s, armoured,
                             u"--encrypt"_s, plain}),
                 0);
        arguments = u" "_s + argumentWord(armoured);
    } else {
        QVERIFY(writeFileBytes(plain, Letter));
        arguments = u" -sta +clearsig=on "_s + argumentWord(plain) + u" -u pat@example.org"_s;
    }

    AnsweringConsole console({answer});
    ConsoleChildProcessRunner runner(console);
    const ChildExit exit = runner.WaitForChild(
        quotedArgument(qEnvironmentVariable("NIMBREL_PGP")) + arguments, NormalWindowStyle);
    const QString said = QString::fromUtf8(console.transcript);
    QVERIFY2(console.transcript.contains("You need a pass phrase to unlock your secret key.\r\n"
                                         "Key for user ID \"" +
                                         Owner.toUtf8() + "\""),
             qPrintable(said));
    QCOMPARE(console.echoAtQuestions, QList<bool>{false});
    QVERIFY2(!console.transcript.contains(answer), qPrintable(said));
    QVERIFY2(!said.contains(u"Inappropriate ioctl"_s) && !said.contains(u"No pinentry"_s),
             qPrintable(said));
    QCOMPARE(exit.succeeded(), works);
    if (!works) {
        QVERIFY2(said.contains(u"Bad passphrase"_s), qPrintable(said));
        QVERIFY(!QFile::exists(decrypt ? decrypted : armoured));
        return;
    }
    if (decrypt) {
        QCOMPARE(fileBytes(decrypted), Letter);
        return;
    }
    QByteArray verified;
    QCOMPARE(m_keys.gpg({u"--status-fd"_s, u"1"_s, u"--verify"_s, armoured}, &verified), 0);
    QVERIFY2(verified.contains("[GNUPG:] GOODSIG "), verified.constData());
    QVERIFY(fileBytes(armoured).contains(Letter));
}

QTEST_GUILESS_MAIN(TestPgpPassphraseGnupg)
#include "test_pgp_passphrase_gnupg.moc"
