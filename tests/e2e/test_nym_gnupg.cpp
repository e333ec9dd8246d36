// The nym account request against real GnuPG: the wizard adds the server's key from the
// program directory through the launchers, finds it in the refreshed key list, and the request
// it composes decrypts with the server's secret key to the account-creation lines. The server
// key pair is made here; the shipped sample key is not used.

#include "core/nym/NymAccount.h"
#include "core/pgp/KeyListReader.h"
#include "core/pgp/PgpDriver.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "core/state/ProgramConstants.h"
#include "platform/ChildProcess.h"
#include "platform/Clipboard.h"
#include "platform/ProgramPaths.h"
#include "tests/support/GnupgHome.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// Takes one account request from stored nym to decrypted text, with two GnuPG homes standing for
// the user and the server. The server's public key is only laid down as nymkey.txt, and the
// process environment is pointed at the user's home before any launcher runs. NymAccount then
// works on a shared AppState and PlainMessage: it reads recipient and body from the message and
// writes the encrypted request back into it. The test decrypts that body in the server's home, the
// only one with the secret key.
class TestNymGnupg : public QObject {
    Q_OBJECT

  private slots:
    void requestDecryptsForTheServer();
};

namespace {

// Runs gpg in the given home with the input on its standard input. A non-zero exit gives an empty
// array, so a failed decryption shows up as a mismatch in the caller's comparison.
QByteArray gpgRun(const GnupgHome& home, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.setProcessEnvironment(home.environment());
    process.start(u"gpg"_s, QStringList{u"--batch"_s} + arguments);
    process.write(input);
    // gpg reads until end of input; with the channel left open it would wait until the timeout.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
}

}  // namespace

void TestNymGnupg::requestDecryptsForTheServer() {
    const QString pgp = qEnvironmentVariable("NIMBREL_PGP");
    QVERIFY2(QFileInfo(pgp).isExecutable(), "NIMBREL_PGP must name the built nimbrel-pgp");
    GnupgHome user;
    GnupgHome server;
    QVERIFY(user.isValid() && server.isValid());
    const QString serverUserId = u"Pseudonymous Remailer <"_s + NymAliasAddress() + u">"_s;
    QVERIFY2(!server.makeKey(serverUserId, u"future-default"_s).isEmpty(), "gpg makes keys");
    QVERIFY(!user.makeKey(u"Nym User <me@home.example>"_s, u"future-default"_s).isEmpty());

    QTemporaryDir folders;
    // Launchers and program files get separate folders, so code that mixed up PgpPath and
    // ProgramDirectory would not find what it needs.
    const QString pgpFolder = folders.filePath(u"pgp"_s);
    const QString programFolder = folders.filePath(u"home"_s);
    QVERIFY(QDir().mkpath(pgpFolder) && QDir().mkpath(programFolder));
    const QString data = qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/"_s;
    for (const QString& launcher : {u"nmpgp.pif"_s, u"nmpgpx.pif"_s}) {
        QVERIFY(QFile::copy(data + launcher, joinPath(pgpFolder, launcher)));
    }
    QByteArray serverKey;
    QCOMPARE(server.gpg({u"--armor"_s, u"--export"_s, NymAliasAddress()}, &serverKey), 0);
    QFile keyFile(joinPath(programFolder, u"nymkey.txt"_s));
    QVERIFY(keyFile.open(QIODevice::WriteOnly) && keyFile.write(serverKey) > 0);
    // Closing flushes the key to disk before another process reads it. It is not imported into the
    // user's home here, which leaves that step to the code under test.
    keyFile.close();

    // Set for the whole process, so children started without an environment of their own inherit
    // it. gpgRun() passes its own and can still address the server's home.
    qputenv("GNUPGHOME", user.path().toUtf8());
    qputenv("NIMBREL_PGP_BATCH", "1");
    qunsetenv("COMSPEC");
    AppState state;
    state.PgpPath = pgpFolder;
    state.ProgramDirectory = programFolder;
    state.SettingsFilePath = joinPath(programFolder, u"NIMBREL.INI"_s);
    state.PgpTempFile = u"nimbrel"_s;
    state.ViaCryptFlag = u"false"_s;
    PlainMessage message;
    message.setSelectorText(u"none"_s);
    // This address ends up in the Anon-To: line of the reply block, and the body below follows
    // that block.
    message.setToText(u"me@home.example"_s);
    message.setBodyText(u"Hello server."_s + CRLF);
    // The driver, the settings and the account are built on these objects, so they are declared
    // first and destroyed last.
    ScriptedEngineDialogs dialogs(state);
    ScriptedPrompts prompts;
    MemoryClipboard clipboard;
    SystemChildProcessRunner runner;
    PgpDriver driver(state, message, dialogs, prompts, clipboard, runner);
    SettingsStore settings(state, prompts);
    NymAccount account({state, message, settings, prompts, dialogs, runner, driver, driver});

    // The nym and its passphrase must be set before composing, because the request carries both,
    // as jdoe@ and New-Password.
    QVERIFY(account.StoreNym(u"jdoe"_s, u"John Doe"_s));
    account.SetPassphrase(u"nym secret"_s);
    QVERIFY(account.ComposeAccountRequest());
    // No message box may have appeared on the way.
    QCOMPARE(prompts.messageTexts(), QStringList());
    QVERIFY2(dialogs.shown.isEmpty(), "the server's key was found in the key list");
    QFile keyList(keyListFilePath(programFolder));
    QVERIFY(keyList.open(QIODevice::ReadOnly));
    QVERIFY(
        keyListUserIds(QString::fromUtf8(keyList.readAll()).split(u'\n')).contains(serverUserId));

    // The recipient is now the server's key user ID; the user's own address is left only inside
    // the encrypted text.
    QCOMPARE(message.toText(), serverUserId);
    const QString body = message.bodyText();
    QVERIFY2(body.startsWith(u"-----BEGIN PGP MESSAGE-----"_s), qPrintable(body));
    // The passphrase must not be readable in the body that gets mailed.
    QVERIFY(!body.contains(u"nym secret"_s));
    const QByteArray plain = gpgRun(server, {u"--decrypt"_s}, body.toUtf8());
    // PGP's input file ends the body with one more line end.
    QCOMPARE(QString::fromUtf8(plain).remove(u'\r'),
             u"From: jdoe@"_s + NymServerHost() +
                 u"\nNew-Password: nym secret\nReply-Block:\n::\nAnon-To: me@home.example\n\n"
                 "Hello server.\n\n"_s);
}

// No window is built, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestNymGnupg)
#include "test_nym_gnupg.moc"
