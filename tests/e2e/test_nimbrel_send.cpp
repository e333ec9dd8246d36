// nimbrel-send, the real executable, over a program directory with the shipped remailer list:
// the same bytes as the main window's "Append info to message" for the same options, random
// hops, and its failures.

#include "core/mail/HeaderLabels.h"
#include "core/remailers/RemailerList.h"
#include "core/state/AppState.h"
#include "gui/mainwindow/MainWindow.h"
#include "platform/EventWait.h"
#include "tests/support/MainWindowTestParts.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/PgpFixture.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QByteArray Settings =
    "[PGP Info]\r\nKeyID=\"Sam Sender\"\r\nPGPPath=/nonexistent\r\nPGPTempFile=nimbrel\r\n"
    "[Mailer Info]\r\nEmailer=Mail\r\nHeader1=To:\r\nHeader2=Subject:\r\n"
    "[Options]\r\nAddressBook=\r\n"
    "[Remailer Info]\r\nRemailersCP=true\r\n";
const QByteArray Body = "Meet me at the north gate.\n\nBring the map.\n";

struct SendRun {
    int exitCode = -1;
    QByteArray output;
    QString errors;
};

struct Home {
    QTemporaryDir directory;

    Home() {
        write(u"NIMBREL.INI"_s, Settings);
        write(u"message.txt"_s, Body);
        const QString data = qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/"_s;
        for (const QString& name : {u"CPMAILERS.TXT"_s, u"RMINFO.TXT"_s}) {
            QFile::copy(data + name, directory.filePath(name));
        }
    }

    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(directory.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    SendRun send(const QStringList& arguments) const {
        QProcess process;
        process.start(qEnvironmentVariable("NIMBREL_SEND"),
                      QStringList{u"--home"_s, directory.path()} + arguments +
                          QStringList{directory.filePath(u"message.txt"_s)});
        SendRun run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = process.readAllStandardOutput();
        run.errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
};

// What the main window makes of the same message with "Append info to message".
QByteArray wrappedByTheWindow(const Home& home, const QStringList& chainAddresses) {
    AppState state;
    state.ProgramDirectory = home.directory.path();
    state.MailHeader1 = u"To:"_s;
    state.MailHeader2 = u"Subject:"_s;
    state.LatentTime = u"+1:00"_s;
    LoadRemailerList(state);
    LoadRemailerCaps(state);
    ScriptedPrompts prompts;
    MemoryClipboard clipboard;
    RecordingHelpViewer help;
    ScriptedEngineDialogs dialogs(state);
    RecordingRunner runner;
    MainWindow window({state, prompts, clipboard, help, dialogs});
    MainWindowTestParts parts({state, window, prompts, clipboard, dialogs, runner});
    ApplyHeaderLabels(window, state);
    window.menuAction(u"RemailersLatent"_s)->trigger();
    window.menuAction(u"RemailersHash"_s)->trigger();
    window.setToText(u"reader@final.example"_s);
    window.setHeaderText(2, u"Plans"_s);
    window.setBodyText(u"Meet me at the north gate."_s + CRLF + CRLF + u"Bring the map."_s + CRLF);
    QStringList chain;
    for (const QString& address : chainAddresses) {
        for (const QString& item : window.selectorItems()) {
            if (item.startsWith(address + u' ')) {
                chain.append(item);
            }
        }
    }
    window.selectSelectorItem(int(window.selectorItems().indexOf(u"chain"_s)));
    dialogs.answerAdvancedOptions(u"+1:00"_s, QString(), u"nothing to see"_s);
    dialogs.answerChainEditor(chain);
    window.menuAction(u"ReamilerAppend"_s)->trigger();
    return (u"To: "_s + window.toText() + CRLF + u"Subject: Plans"_s + CRLF + CRLF +
            window.bodyText())
        .toUtf8();
}

}  // namespace

class TestNimbrelSend : public QObject {
    Q_OBJECT
  private slots:
    void sameBytesAsTheWindow();
    void randomHopIsAReliableNeighbourFreeRemailer();
    void failures_data();
    void failures();
};

void TestNimbrelSend::sameBytesAsTheWindow() {
    Home home;
    const QStringList hops{u"remailer@alpha.example.net"_s, u"mix@bravo.example.org"_s};
    const SendRun run =
        home.send({u"--to"_s, u"reader@final.example"_s, u"--subject"_s, u"Plans"_s, u"--chain"_s,
                   hops.join(u','), u"--latent"_s, u"+1:00"_s, u"--replace-subject"_s,
                   u"nothing to see"_s, u"--no-encrypt"_s, u"--stdout"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    const QByteArray expected = wrappedByTheWindow(home, hops);
    QVERIFY(expected.startsWith("To: remailer@alpha.example.net\r\n"));
    QVERIFY(expected.contains("Request-Remailing-To: mix@bravo.example.org\r\nLatent-Time: +1:00"));
    QCOMPARE(run.output, expected);
}

void TestNimbrelSend::randomHopIsAReliableNeighbourFreeRemailer() {
    Home home;
    // The shipped list's Cypherpunk remailers with an up time of at least 98 % and a latency
    // of at most 36 hours; bravo, the second hop, is not eligible for the first.
    const QSet<QByteArray> eligible{"remailer@alpha.example.net", "remail@echo.example.org",
                                    "remailer@india.example.com", "remailer@kilo.example.org"};
    QSet<QByteArray> chosen;
    for (int i = 0; i < 12; ++i) {
        const SendRun run = home.send({u"--to"_s, u"reader@final.example"_s, u"--chain"_s,
                                       u"random,mix@bravo.example.org"_s, u"--stdout"_s});
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const QByteArray firstHop = run.output.split('\r').first().mid(4);
        chosen.insert(firstHop);
    }
    QVERIFY2((chosen - eligible).isEmpty(), (chosen - eligible).values().join(' ').constData());
    QVERIFY(chosen.size() >= 2);
}

void TestNimbrelSend::failures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("unknown remailer")
        << QStringList{u"--to"_s, u"r@x.example"_s, u"--remailer"_s, u"nobody@x.example"_s}
        << u"nobody@x.example is not among the remailers offered"_s << 1;
    QTest::newRow("chain for anon-send")
        << QStringList{u"--type"_s, u"anon-send"_s, u"--chain"_s, u"a@b.example"_s}
        << u"A chain needs the Cypherpunk type"_s << 1;
    QTest::newRow("unknown type") << QStringList{u"--type"_s, u"mixmaster"_s}
                                  << u"Unknown remailer type \"mixmaster\""_s << 2;
    QTest::newRow("x-anon without password")
        << QStringList{u"--type"_s, u"x-anon"_s,      u"--remailer"_s, u"anon@hotel.example.org"_s,
                       u"--to"_s,   u"r@x.example"_s, u"--stdout"_s}
        << u"--password-file gives it."_s << 1;
}

void TestNimbrelSend::failures() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    Home home;
    const SendRun run = home.send(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QVERIFY(run.output.isEmpty());
}

QTEST_MAIN(TestNimbrelSend)
#include "test_nimbrel_send.moc"
