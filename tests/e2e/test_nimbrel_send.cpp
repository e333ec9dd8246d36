// nimbrel-send, the real executable, over a program directory with the shipped remailer list:
// the same bytes as the main window's "Append info to message" for the same options, random
// hops, its failures, a real SMTP server (aiosmtpd) and an encrypted chain that real gpg opens
// at each hop with that hop's own key.

#include "core/mail/HeaderLabels.h"
#include "core/remailers/RemailerList.h"
#include "core/state/AppState.h"
#include "gui/mainwindow/MainWindow.h"
#include "platform/EventWait.h"
#include "tests/support/CaptureSmtpServer.h"
#include "tests/support/GnupgHome.h"
#include "tests/support/MainWindowTestParts.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/MixTestRemailer.h"
#include "tests/support/PgpFixture.h"
#include "tests/support/RecordingHelpViewer.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/ToolRun.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Each test runs the real executable as a child process on a throwaway program directory and
// judges it by its exit code, standard output and standard error. Home builds that directory and
// send() runs the tool in it; MailedHome adds a capture server, which must be started before the
// run so that its port is known. Message bytes are expected on standard output, the preview and
// the failure text on standard error. Tests that need a server or PGP replace exact pieces of
// Settings and write NIMBREL.INI again, so those pieces must stay in this text as they are.
const QByteArray Settings =
    "[PGP Info]\r\nKeyID=\"Sam Sender\"\r\nPGPPath=/nonexistent\r\nPGPTempFile=nimbrel\r\n"
    "[Mailer Info]\r\nEmailer=Mail\r\nHeader1=To:\r\nHeader2=Subject:\r\n"
    "[Options]\r\nAddressBook=\r\n"
    "[Remailer Info]\r\nRemailersCP=true\r\n";
// Written with LF, while the tool's plain output has CR LF. wrappedByTheWindow() and
// sendsOverSmtp() spell the same text out with CR LF, so a change here has to be made there too;
// the encrypted and mixmaster tests compare with this constant directly.
const QByteArray Body = "Meet me at the north gate.\n\nBring the map.\n";

// An exitCode of -1 means that the tool did not end by itself: it ran out of time or crashed. The
// output stays raw bytes because the tests compare line ends exactly.
struct SendRun {
    int exitCode = -1;
    QByteArray output;
    QString errors;
};

struct Home {
    QTemporaryDir directory;

    // Gives every test a usable directory: settings, a message and the two remailer files from the
    // source tree, which NIMBREL_SOURCE_DIR must name. Tests overwrite or add files before they
    // call send().
    Home() {
        write(u"NIMBREL.INI"_s, Settings);
        write(u"message.txt"_s, Body);
        const QString data = qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/"_s;
        for (const QString& name : {u"CPMAILERS.TXT"_s, u"RMINFO.TXT"_s}) {
            QFile::copy(data + name, directory.filePath(name));
        }
    }

    // Truncation lets a test replace a file the constructor wrote, such as NIMBREL.INI. The method
    // returns void because QVERIFY leaves the function with a plain return when its check fails.
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(directory.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Puts --home before the given arguments and the path of message.txt after them, so a test
    // lists just the options it is about. The call blocks until the tool ends or 60 seconds have
    // passed. A test with its own server or keyring must hand over its environment here, or the
    // tool sees the test process's own.
    SendRun send(const QStringList& arguments, const QProcessEnvironment& environment =
                                                   QProcessEnvironment::systemEnvironment()) const {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("NIMBREL_SEND"),
                      QStringList{u"--home"_s, directory.path()} + arguments +
                          QStringList{directory.filePath(u"message.txt"_s)});
        SendRun run;
        if (!process.waitForFinished(60000)) {
            // The second wait lets the killed process end before QProcess is destroyed. The run
            // returned still has its initial exit code of -1, which no test accepts.
            process.kill();
            process.waitForFinished();
            return run;
        }
        // exitCode() means nothing after a crash, so a crash is mapped to -1 and cannot pass for a
        // regular failure code.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = process.readAllStandardOutput();
        run.errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
};

// What the main window makes of the same message with "Append info to message".
QByteArray wrappedByTheWindow(const Home& home, const QStringList& chainAddresses) {
    AppState state;
    // Set before the two Load calls, since the state is all they are given to find the files by.
    // The window is built after them, over a state that already has the remailers.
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
    // The selector and both scripted answers have to be in place before the append action is
    // triggered, because the dialogs ask for them while trigger() is running.
    window.selectSelectorItem(int(window.selectorItems().indexOf(u"chain"_s)));
    dialogs.answerAdvancedOptions(u"+1:00"_s, QString(), u"nothing to see"_s);
    dialogs.answerChainEditor(chain);
    window.menuAction(u"ReamilerAppend"_s)->trigger();
    return (u"To: "_s + window.toText() + CRLF + u"Subject: Plans"_s + CRLF + CRLF +
            window.bodyText())
        .toUtf8();
}

}  // namespace

// Qt Test runs each slot as a test and feeds the rows of a "_data" slot to the test of the same
// name. The class has no fields and each test builds its own directory, so no test depends on
// another having run.
class TestNimbrelSend : public QObject {
    Q_OBJECT
  private slots:
    void sameBytesAsTheWindow();
    void everyLineEndsInCrlf_data();
    void everyLineEndsInCrlf();
    void randomHopIsAReliableNeighbourFreeRemailer();
    void failures_data();
    void failures();
    void sendsOverSmtp();
    void refusedRecipientFails();
    void logsInWithTheSmtpPasswordFile();
    void encryptedChainOpensAtEachHop();
    void mixmasterCopiesOpenAtEachHop();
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
    // These two checks look at the expected text itself. Without them the comparison below would
    // also hold if both sides had left the message unwrapped.
    QVERIFY(expected.startsWith("To: remailer@alpha.example.net\r\n"));
    QVERIFY(expected.contains("Request-Remailing-To: mix@bravo.example.org\r\nLatent-Time: +1:00"));
    QCOMPARE(run.output, expected);
}

// Each row pairs the bytes of the message file with the body the tool must print for them.
void TestNimbrelSend::everyLineEndsInCrlf_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("LF") << QByteArray("one\ntwo\n") << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("CR") << QByteArray("one\rtwo\r") << QByteArray("one\r\ntwo\r\n");
    // Holds six breaks: CR LF and LF after "one", two single CRs after "two", LF and CR LF after
    // "three". Each becomes one CR LF, so the empty lines survive; reading the LF and the CR after
    // "three" as one break would lose a line.
    QTest::newRow("mixed, empty lines") << QByteArray("one\r\n\ntwo\r\rthree\n\r\n")
                                        << QByteArray("one\r\n\r\ntwo\r\n\r\nthree\r\n\r\n");
    // A last line without a break is given one, but the empty file in the next row stays empty and
    // does not turn into an empty line.
    QTest::newRow("no break at the end") << QByteArray("one\ntwo") << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // UTF-8 whole; each byte of a broken sequence, also one cut short by a break, becomes the
    // replacement character.
    QTest::newRow("UTF-8")
        << QByteArray("gr\xC3\xBC\xC3\x9F\n\xE2\x82\n\xFFx")
        << QByteArray("gr\xC3\xBC\xC3\x9F\r\n\xEF\xBF\xBD\xEF\xBF\xBD\r\n\xEF\xBF\xBDx\r\n");
}

void TestNimbrelSend::everyLineEndsInCrlf() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, body);
    Home home;
    // Replaces the message the constructor wrote; send() passes the same path, so the tool reads
    // the row's bytes.
    home.write(u"message.txt"_s, file);
    const SendRun run =
        home.send({u"--to"_s, u"reader@final.example"_s, u"--no-encrypt"_s, u"--stdout"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    // Without --subject the header is the To line alone, followed by the empty line that separates
    // it from the body. For the empty file the output therefore ends right after that empty line.
    QCOMPARE(run.output, "To: reader@final.example\r\n\r\n" + body);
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
    // The set difference holds the addresses that should not have been drawn, and the failure text
    // names them.
    QVERIFY2((chosen - eligible).isEmpty(), (chosen - eligible).values().join(' ').constData());
    // Shows that the hop really varies. If the four addresses are equally likely, twelve runs all
    // draw the same one about once in four million times (4 × 1/4 to the power of 12), so a chance
    // failure is very unlikely.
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
    QTest::newRow("latent time remailers do not read")
        << QStringList{u"--to"_s, u"r@x.example"_s, u"--latent"_s, u"tomorrow"_s}
        << u"Latent time \"tomorrow\" is not one that remailers read."_s << 2;
    QTest::newRow("unknown type") << QStringList{u"--type"_s, u"type3"_s}
                                  << u"Unknown remailer type \"type3\""_s << 2;
    // The value 2 lies within 1 to 10, so what is refused here is the use of --copies without
    // --type mixmaster.
    QTest::newRow("copies without mixmaster")
        << QStringList{u"--copies"_s, u"2"_s} << u"--copies takes 1 to 10"_s << 2;
    QTest::newRow("type I command for mixmaster")
        << QStringList{u"--type"_s, u"mixmaster"_s, u"--latent"_s, u"+1:00"_s}
        << u"--latent is not for --type mixmaster"_s << 2;
    // Home puts no pubring.mix into the directory, which is what this row relies on;
    // mixmasterCopiesOpenAtEachHop() writes one and gets further.
    QTest::newRow("mixmaster without keys")
        << QStringList{u"--type"_s,  u"mixmaster"_s, u"--to"_s,    u"r@x.example"_s,
                       u"--chain"_s, u"random"_s,    u"--stdout"_s}
        << u"pubring.mix is not in the program directory"_s << 1;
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
    // The message is looked for anywhere in the error text, so a row may give just the telling
    // part. Standard output must stay empty, so that a caller who pipes it never receives part of
    // a message from a failed run.
    QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
    QVERIFY(run.output.isEmpty());
}

namespace {

// A program directory whose settings send to aiosmtpd on a loopback port.
struct MailedHome : Home {
    QTemporaryDir mail;
    CaptureSmtpServer server;
    // Gets the server's port in start(), so it must be passed to each send() of this directory.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    // "" when the server greets, else why not.
    QString start() {
        // The server starts first because its port is known only afterwards. The caller has to
        // check the returned text before sending, since the settings are written in either case.
        QString error = server.start(mail.path());
        QByteArray settings = Settings;
        // Inserting right after the section line puts the new keys inside [Options], wherever that
        // section stands in the text.
        settings.replace("[Options]\r\n",
                         "[Options]\r\nServerName=127.0.0.1\r\nServerDelay=0\r\n"
                         "EmailAddress=sam@send.example\r\nRealName=Sam Sender\r\n");
        write(u"NIMBREL.INI"_s, settings);
        environment.insert(u"NIMBREL_SMTP_PORT"_s, QString::number(server.port()));
        return error;
    }
};

// The messages the capture server kept: body bytes and envelope recipients, in order.
struct Received {
    QByteArray data;
    QStringList recipients;
};
// Counts up from message1.eml and stops at the first number without a file, so a server that kept
// nothing gives an empty list. The recipients come from the JSON file of the same number, because
// the envelope can differ from the To line in the mail.
QList<Received> receivedMail(const QString& directory) {
    QList<Received> mail;
    for (int n = 1; QFile::exists(directory + u"/message%1.eml"_s.arg(n)); ++n) {
        const QJsonObject envelope =
            QJsonDocument::fromJson(fileBytes(directory + u"/message%1.json"_s.arg(n))).object();
        QStringList recipients;
        for (const auto& address : envelope.value(u"to"_s).toArray()) {
            recipients.append(address.toString());
        }
        mail.append({fileBytes(directory + u"/message%1.eml"_s.arg(n)), recipients});
    }
    return mail;
}

}  // namespace

// A message wrapped for one remailer goes to it over SMTP, the wrapped body byte for byte.
void TestNimbrelSend::sendsOverSmtp() {
    MailedHome home;
    const QString started = home.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));

    const SendRun run = home.send(
        {u"--to"_s, u"reader@final.example"_s, u"--subject"_s, u"Plans"_s, u"--remailer"_s,
         u"remailer@alpha.example.net"_s, u"--latent"_s, u"+0:30"_s, u"--no-encrypt"_s},
        home.environment);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QVERIFY(run.output.isEmpty());
    const QList<Received> received = receivedMail(home.mail.path());
    QCOMPARE(received.size(), 1);
    // The envelope names the remailer alone; the reader's address travels inside the body as the
    // Request-Remailing-To line.
    QCOMPARE(received.first().recipients, QStringList{u"remailer@alpha.example.net"_s});
    // Without a pause after QUIT the process ends at once; the QUIT still reaches the server.
    QTRY_COMPARE_WITH_TIMEOUT(fileBytes(home.mail.filePath(u"quits"_s)), QByteArray("QUIT\n"),
                              5000);
    const QByteArray& data = received.first().data;
    QVERIFY2(data.contains("\r\nTo: remailer@alpha.example.net\r\n"), data.constData());
    QVERIFY(data.contains("\r\nSubject: Plans\r\n"));
    // The mail to a remailer does not say which program wrote it.
    QVERIFY2(!data.contains("X-Mailer"), data.constData());
    // Without a Cc: line the header block ends with one more empty line, and the end of the
    // data comes on a line of its own after the body's last line, as the SMTP client writes.
    const QByteArray body = data.mid(data.indexOf("\r\n\r\n") + 4);
    QCOMPARE(body, QByteArray("\r\n::\r\nRequest-Remailing-To: reader@final.example\r\n"
                              "Latent-Time: +0:30\r\n\r\n"
                              "Meet me at the north gate.\r\n\r\nBring the map.\r\n\r\n"));
}

// A recipient the server refuses ends the run with the server's reason and a non-zero exit.
void TestNimbrelSend::refusedRecipientFails() {
    MailedHome home;
    const QString started = home.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));

    // With no --remailer and no --chain the mail goes straight to its recipient, so the server
    // gets to judge that address. --preview adds the plan to standard error, where it must come
    // before the server's refusal.
    const SendRun run =
        home.send({u"--to"_s, u"refused@final.example"_s, u"--preview"_s}, home.environment);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(u"Recipient address rejected"_s), qPrintable(run.errors));
    QVERIFY2(run.errors.startsWith(u"No remailer was chosen: the message goes straight to "
                                   u"refused@final.example.\n"_s),
             qPrintable(run.errors));
    QVERIFY2(!run.errors.contains(u"Mail successfully sent."_s), qPrintable(run.errors));
    QVERIFY(receivedMail(home.mail.path()).isEmpty());
}

// A login over STARTTLS to a server of a provider's own certificate authority: the password
// comes from its own file, and the X-Anon password's file is not taken for it.
void TestNimbrelSend::logsInWithTheSmtpPasswordFile() {
    MailedHome home;
    QTemporaryDir certificateDir;
    TestCertificates certificates;
    const QString made = certificates.make(certificateDir.path(), u"DNS:localhost"_s);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    // Used in place of start(), which would begin a server without TLS or login. That is why this
    // test writes the settings and the port variable itself.
    const QString started =
        home.server.startSecure(home.mail.path(), u"starttls"_s, certificates.certificateFile,
                                certificates.keyFile, u"jane"_s, u"s3cret"_s);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QByteArray settings = Settings;
    settings.replace("[Options]\r\n",
                     "[Options]\r\nServerName=localhost\r\nServerDelay=0\r\n"
                     "ServerSecurity=starttls\r\nServerUser=jane\r\nServerCAFile=" +
                         certificates.caFile.toUtf8() +
                         "\r\nEmailAddress=sam@send.example\r\nRealName=Sam Sender\r\n");
    home.write(u"NIMBREL.INI"_s, settings);
    // Both files hold the password the server accepts. The first run can then fail only because
    // its file came with the wrong option, and not because of a wrong password.
    home.write(u"smtp-password"_s, "s3cret\n");
    home.write(u"x-anon-password"_s, "s3cret\n");
    home.environment.insert(u"NIMBREL_SMTP_PORT"_s, QString::number(home.server.port()));
    const QStringList message{u"--to"_s, u"reader@final.example"_s};

    const SendRun withoutIt = home.send(
        message + QStringList{u"--password-file"_s, home.directory.filePath(u"x-anon-password"_s)},
        home.environment);
    QCOMPARE(withoutIt.exitCode, 1);
    QVERIFY2(withoutIt.errors.contains(u"--smtp-password-file gives it."_s),
             qPrintable(withoutIt.errors));
    QVERIFY(receivedMail(home.mail.path()).isEmpty());

    const SendRun run =
        home.send(message + QStringList{u"--smtp-password-file"_s,
                                        home.directory.filePath(u"smtp-password"_s)},
                  home.environment);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(receivedMail(home.mail.path()).size(), 1);
}

// Two hops encrypted to the remailers' keys: gpg with the first remailer's secret key opens
// the first layer and finds the block for it and the second layer; gpg with the second's opens
// that and finds the block for the recipient and the message. --preview tells the same.
void TestNimbrelSend::encryptedChainOpensAtEachHop() {
    for (const QString& tool : {u"gpg"_s, u"gpgconf"_s}) {
        const QString missing = toolNeeded(tool);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }
    const QStringList hops{u"remailer@alpha.example.net"_s, u"mix@bravo.example.org"_s};
    // Each GnupgHome is a keyring of its own. The sender makes its own key and imports just the
    // public keys of the remailers, so a layer can be opened only in the home of the remailer it
    // was made for.
    GnupgHome sender;
    QVERIFY(!sender.makeKey(u"Sam Sender <sam@send.example>"_s, u"future-default"_s).isEmpty());
    std::vector<std::unique_ptr<GnupgHome>> remailers;
    for (const QString& address : hops) {
        remailers.push_back(std::make_unique<GnupgHome>());
        QVERIFY(!remailers.back()
                     ->makeKey(u"Remailer <"_s + address + u'>', u"future-default"_s)
                     .isEmpty());
        // Exports the public key, writes it to a file in the sender's home and imports it there.
        // The file is overwritten for the next hop, which does no harm once the import is done.
        QByteArray key;
        QCOMPARE(remailers.back()->gpg({u"--armor"_s, u"--export"_s, address}, &key), 0);
        const QString keyFile = sender.path() + u"/hop.asc"_s;
        QVERIFY(writeFileBytes(keyFile, key));
        QCOMPARE(sender.gpg({u"--import"_s, keyFile}), 0);
    }

    Home home;
    const QString data = qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/"_s;
    // The launchers go into the program directory itself, because PGPPath is set to it further
    // down. Owner execute permission is added so that they can be started, whatever the
    // permissions in the source tree are.
    for (const QString& launcher : {u"nmpgp.pif"_s, u"nmpgpx.pif"_s}) {
        const QString copy = home.directory.filePath(launcher);
        QVERIFY(QFile::copy(data + launcher, copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner));
    }
    QByteArray settings = Settings;
    settings.replace("PGPPath=/nonexistent",
                     "ViaCrypt=false\r\nPGPPath=" + home.directory.path().toUtf8());
    home.write(u"NIMBREL.INI"_s, settings);
    // Starts from the sender's environment so that gpg works on the sender's keyring. The
    // variables removed below could otherwise carry values from the shell that runs the tests into
    // the tool and the launchers.
    QProcessEnvironment environment = sender.environment();
    environment.insert(u"NIMBREL_PGP"_s, qEnvironmentVariable("NIMBREL_PGP"));
    environment.insert(u"NIMBREL_PGP_BATCH"_s, u"1"_s);
    for (const QString& name : {u"COMSPEC"_s, u"PGPPATH"_s, u"NIMBREL_HOME"_s}) {
        environment.remove(name);
    }
    // The key list is taken from the launcher after both imports, so it holds the keys of both
    // remailers. It is saved as PUBKEYS.OUT before the tool runs, since the tool needs to find the
    // hops' keys.
    const ToolRun listing =
        runTool(home.directory.filePath(u"nmpgpx.pif"_s), {u"-kv"_s}, environment);
    QVERIFY2(listing.exitCode == 0, listing.errors.constData());
    home.write(u"PUBKEYS.OUT"_s, listing.output);

    const SendRun run =
        home.send({u"--to"_s, u"reader@final.example"_s, u"--chain"_s, hops.join(u','),
                   u"--encrypt"_s, u"--latent"_s, u"+0:30"_s, u"--stdout"_s, u"--preview"_s},
                  environment);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QVERIFY(run.output.startsWith("To: remailer@alpha.example.net\r\n\r\n"));

    // What each remailer does: open the armoured part with its key, obey the "::" block.
    static const QRegularExpression armour(
        u"-----BEGIN PGP MESSAGE-----.*-----END PGP MESSAGE-----"_s,
        QRegularExpression::DotMatchesEverythingOption);
    QByteArray received = run.output.mid(run.output.indexOf("\r\n\r\n") + 4);
    QVERIFY(received.startsWith("::\r\nEncrypted: PGP\r\n\r\n-----BEGIN PGP MESSAGE-----"));
    // The first four lines of each opened layer, indexed by hop. Hop 0 is told to pass the rest on
    // to bravo, hop 1 to send it to the reader; the empty fourth line ends the block.
    const QList<QByteArrayList> expectedBlocks{
        {"::", "Request-Remailing-To: mix@bravo.example.org", "Latent-Time: +0:30", ""},
        {"::", "Request-Remailing-To: reader@final.example", "Latent-Time: +0:30", ""}};
    // What one layer leaves after its block is the input of the next turn: alpha's key yields the
    // layer for bravo, bravo's key yields the message. The index 1 - hop picks the other remailer
    // and works for exactly two hops.
    for (size_t hop = 0; hop < remailers.size(); ++hop) {
        const QRegularExpressionMatch layer = armour.match(QString::fromUtf8(received));
        QVERIFY2(layer.hasMatch(), received.constData());
        const QString layerFile = remailers.at(hop)->path() + u"/layer.asc"_s;
        QVERIFY(writeFileBytes(layerFile, layer.captured(0).toUtf8()));
        QByteArray opened;
        QCOMPARE(remailers.at(hop)->gpg({u"--quiet"_s, u"--decrypt"_s, layerFile}, &opened), 0);
        // The other remailer's key does not open it.
        QVERIFY(remailers.at(1 - hop)->gpg({u"--quiet"_s, u"--decrypt"_s, layerFile}) != 0);
        // Inside a layer the line ends are LF. A CR left over would stay at the end of the lines
        // split below and make the block comparison fail.
        QVERIFY2(!opened.contains('\r'), opened.constData());
        const QByteArrayList lines = opened.split('\n');
        QCOMPARE(lines.mid(0, 4), expectedBlocks.at(hop));
        // The four lines joined again end with the break after Latent-Time, as the fourth is
        // empty. The extra 1 skips the break that ends this empty line, so the remainder starts at
        // the next layer or at the message.
        received = opened.mid(lines.mid(0, 4).join('\n').size() + 1);
    }
    // The PGP driver gives PGP the text of a layer with a line break after it.
    QCOMPARE(received, Body + '\n');

    for (const QString& line :
         {u"Hop 1 of 2: remailer@alpha.example.net (latency 0:12:41, up time 99.98%)"_s,
          u"  obeys    Encrypted: PGP"_s,
          u"           Request-Remailing-To: mix@bravo.example.org"_s,
          u"Hop 2 of 2: mix@bravo.example.org (latency 1:05:10, up time 99.12%)"_s,
          // 0:12:41 + 1:05:10 of the shipped statistics, and half an hour at each hop.
          u"Expected total delay: 2:17:51 (latencies 1:17:51, latent times 1:00:00)."_s}) {
        // The break added to the line makes sure that nothing follows the expected text, such as a
        // further figure after the total delay.
        QVERIFY2(run.errors.contains(line + u'\n'), qPrintable(line + u"\n---\n"_s + run.errors));
    }
}

void TestNimbrelSend::mixmasterCopiesOpenAtEachHop() {
    Home home;
    std::vector<std::unique_ptr<MixTestRemailer>> remailers;
    QByteArray pubring;
    QByteArray table =
        " Last Updated - 1/3/2027\r\nname  address  history latency uptime\r\n--\r\n";
    // Four remailers leave three to draw from for the random hop in front of md, enough for two
    // copies to start at different ones. The key ring and the table are built in the same loop so
    // that they name the same remailers.
    for (const char* name : {"ma", "mb", "mc", "md"}) {
        remailers.push_back(std::make_unique<MixTestRemailer>(QLatin1String(name)));
        pubring += remailers.back()->pubringEntry();
        // One table row: the name filled up to 9 characters, the address to 34, then history,
        // latency and up time.
        table += (remailers.back()->name().leftJustified(9) +
                  remailers.back()->address().leftJustified(34) + u"++++++++++++  0:10:00 99.90%"_s)
                     .toLatin1() +
                 "\r\n";
    }
    home.write(u"pubring.mix"_s, pubring);
    home.write(u"mlist.txt"_s, table);
    const SendRun run =
        home.send({u"--type"_s, u"mixmaster"_s, u"--to"_s, u"reader@final.example"_s,
                   u"--subject"_s, u"North gate"_s, u"--chain"_s, u"random,md"_s, u"--copies"_s,
                   u"2"_s, u"--preview"_s, u"--stdout"_s});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QVERIFY2(run.errors.contains(u"Copy 2 of 2, 1 packet(s) of 20480 bytes each:"_s),
             qPrintable(run.errors));

    QStringList firstHops;
    QByteArray finalPacketId;
    // Marks how far the output has been read; each turn takes one copy from here and moves it to
    // the end of that copy.
    qsizetype at = 0;
    for (int copy = 0; copy < 2; ++copy) {
        QVERIFY(run.output.mid(at).startsWith("To: "));
        const qsizetype headerEnd = run.output.indexOf("\r\n\r\n", at);
        // With at = 0 and a To line of 15 characters, headerEnd is 15, and the 11 characters from
        // position 4 on are the address.
        const QString firstHop = QString::fromLatin1(run.output.mid(at + 4, headerEnd - at - 4));
        // The end marker is 30 characters long and its CR LF adds 2, hence 32: the position just
        // after the copy, where the next one has to begin.
        const qsizetype end = run.output.indexOf("-----END REMAILER MESSAGE-----\r\n", at) + 32;
        QString error;
        QByteArray packet =
            mixPacketFromWire(run.output.mid(headerEnd + 4, end - headerEnd - 4), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        at = end;
        firstHops << firstHop;
        const auto hop = [&remailers](const QString& address) {
            for (const auto& remailer : remailers) {
                if (remailer->address() == address) {
                    return remailer.get();
                }
            }
            return static_cast<MixTestRemailer*>(nullptr);
        };
        // The lookup gives a null pointer for an unknown address, so this check must stay before
        // the two open() calls. It also makes sure that the random hop is not md, its fixed
        // neighbour.
        QVERIFY(hop(firstHop) && firstHop != u"md@mix.test"_s);
        const MixHopView first = hop(firstHop)->open(packet);
        QCOMPARE(first.nextAddress, u"md@mix.test"_s);
        const MixHopView last = hop(u"md@mix.test"_s)->open(first.next);
        QCOMPARE(last.error, QString());
        // The chunk begins with a byte of value 1 and an 80-byte field with the address, filled up
        // with zeros: 81 bytes. In the literal the "r" ends the hex escape; an address beginning
        // with a digit or a letter from a to f would be read as part of it.
        QCOMPARE(last.chunk.left(81),
                 QByteArray("\x01reader@final.example").leftJustified(81, '\0'));
        QVERIFY(last.chunk.contains(QByteArray("Subject: North gate").leftJustified(80, '\0')));
        QVERIFY(last.chunk.endsWith(Body));
        // Empty on the first turn, so only the second copy is compared. Both copies must carry the
        // same packet ID, by which a Mixmaster remailer recognises a duplicate and delivers the
        // message once.
        QVERIFY(finalPacketId.isEmpty() || finalPacketId == last.packetId);
        finalPacketId = last.packetId;
    }
    // Nothing may follow the second copy. The last check makes sure that the copies enter the
    // network at different remailers, so that one failing first hop does not stop both.
    QCOMPARE(at, run.output.size());
    QVERIFY(firstHops.first() != firstHops.last());
}

// This main function creates the application object that the widgets of the main window need. The
// moc file has to be included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestNimbrelSend)
#include "test_nimbrel_send.moc"
