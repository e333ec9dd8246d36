// The nym account request against real GnuPG: the wizard adds the server's key from the
// program directory through the launchers, finds it in the refreshed key list, and the request
// it composes decrypts with the server's secret key to the account-creation lines. The server
// key pair is made here; the shipped sample key is not used. The reply block the request holds
// carries a reply through three real remailers to the user's real address.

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
#include "tests/support/MixmasterNetwork.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

class TestNymGnupg : public QObject {
    Q_OBJECT

  private slots:
    void requestDecryptsForTheServer();
    void replyBlockCarriesTheReplyToTheRealAddress();
};

namespace {

const QString RealAddress = u"me@home.example"_s;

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

// The user's ring and the nym server's, a PGP folder with the launchers, a program folder with
// the server's key as the shipped key file, and the wizard's account over them with its
// message addressed to the user's real address.
struct NymFixture {
    GnupgHome user;
    GnupgHome server;
    QTemporaryDir folders;
    QString serverUserId = u"Pseudonymous Remailer <"_s + NymAliasAddress() + u">"_s;
    QString pgpFolder = folders.filePath(u"pgp"_s);
    QString programFolder = folders.filePath(u"home"_s);
    AppState state;
    PlainMessage message;
    ScriptedEngineDialogs dialogs{state};
    ScriptedPrompts prompts;
    MemoryClipboard clipboard;
    SystemChildProcessRunner runner;
    PgpDriver driver{state, message, dialogs, prompts, clipboard, runner};
    SettingsStore settings{state, prompts};
    NymAccount account{{state, message, settings, prompts, dialogs, runner, driver, driver}};

    // Makes both key pairs and the folders; fails the running test when it cannot.
    void prepare() {
        QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_PGP")).isExecutable(),
                 "NIMBREL_PGP must name the built nimbrel-pgp");
        QVERIFY(user.isValid() && server.isValid() && folders.isValid());
        QVERIFY2(!server.makeKey(serverUserId, u"future-default"_s).isEmpty(), "gpg makes keys");
        QVERIFY(
            !user.makeKey(u"Nym User <"_s + RealAddress + u">"_s, u"future-default"_s).isEmpty());
        QVERIFY(QDir().mkpath(pgpFolder) && QDir().mkpath(programFolder));
        const QString data = qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/"_s;
        for (const QString& launcher : {u"nmpgp.pif"_s, u"nmpgpx.pif"_s}) {
            QVERIFY(QFile::copy(data + launcher, joinPath(pgpFolder, launcher)));
        }
        QByteArray serverKey;
        QCOMPARE(server.gpg({u"--armor"_s, u"--export"_s, NymAliasAddress()}, &serverKey), 0);
        QVERIFY(writeFileBytes(joinPath(programFolder, u"nymkey.txt"_s), serverKey));

        qputenv("GNUPGHOME", user.path().toUtf8());
        qputenv("NIMBREL_PGP_BATCH", "1");
        qunsetenv("COMSPEC");
        state.PgpPath = pgpFolder;
        state.ProgramDirectory = programFolder;
        state.SettingsFilePath = joinPath(programFolder, u"NIMBREL.INI"_s);
        state.PgpTempFile = u"nimbrel"_s;
        state.ViaCryptFlag = u"false"_s;
        message.setToText(RealAddress);
    }

    // The wizard's steps 1, 4 and 5; fails the running test when the request is not composed.
    void composeRequest() {
        QVERIFY(account.StoreNym(u"jdoe"_s, u"John Doe"_s));
        account.SetPassphrase(u"nym secret"_s);
        QVERIFY(account.ComposeAccountRequest());
        QCOMPARE(prompts.messageTexts(), QStringList());
        QCOMPARE(message.toText(), serverUserId);
        QVERIFY(!message.bodyText().contains(u"nym secret"_s));
    }

    // The request as the nym server reads it, its line ends as LF.
    QByteArray requestAsTheServerReadsIt() const {
        return gpgRun(server, {u"--decrypt"_s}, message.bodyText().toUtf8()).replace("\r\n", "\n");
    }
};

}  // namespace

void TestNymGnupg::requestDecryptsForTheServer() {
    NymFixture nym;
    nym.prepare();
    if (QTest::currentTestFailed()) {
        return;
    }
    nym.message.setSelectorText(u"none"_s);
    nym.message.setBodyText(u"Hello server."_s + CRLF);
    nym.composeRequest();
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY2(nym.dialogs.shown.isEmpty(), "the server's key was found in the key list");
    QFile keyList(keyListFilePath(nym.programFolder));
    QVERIFY(keyList.open(QIODevice::ReadOnly));
    QVERIFY(keyListUserIds(QString::fromUtf8(keyList.readAll()).split(u'\n'))
                .contains(nym.serverUserId));

    QVERIFY2(nym.message.bodyText().startsWith(u"-----BEGIN PGP MESSAGE-----"_s),
             qPrintable(nym.message.bodyText()));
    // PGP's input file ends the body with one more line end.
    QCOMPARE(QString::fromUtf8(nym.requestAsTheServerReadsIt()),
             u"From: jdoe@"_s + NymServerHost() +
                 u"\nNew-Password: nym secret\nReply-Block:\n::\nAnon-To: me@home.example\n\n"
                 "Hello server.\n\n"_s);
}

// The reply block for an encrypted chain of three real remailers (the Mixmaster peer): the nym
// server, played here as it works, sends the block with a reply below it to the block's Anon-To
// address, and the remailers carry the reply to the user's real address.
void TestNymGnupg::replyBlockCarriesTheReplyToTheRealAddress() {
    const QStringList hops{u"alpha@peer.test"_s, u"bravo@peer.test"_s, u"charlie@peer.test"_s};
    const QByteArray reply =
        "From: friend@elsewhere.example\nSubject: About Tuesday\n\n"
        "Yes, the north gate.\n";
    MixmasterNetwork network;
    START_MIXMASTER_NETWORK(network, {u"alpha"_s, u"bravo"_s, u"charlie"_s});
    NymFixture nym;
    nym.prepare();
    if (QTest::currentTestFailed()) {
        return;
    }
    const QString imported = network.importKeysInto(nym.user);
    QVERIFY2(imported.isEmpty(), qPrintable(imported));
    nym.message.addSelectorItem(u"none"_s);
    nym.message.addSelectorItem(u"chain"_s);
    for (const QString& hop : hops) {
        nym.message.addSelectorItem(hop);
    }
    nym.message.setSelectorText(u"chain"_s);
    nym.message.setChecked(u"RemailersPGP"_s, true);
    nym.dialogs.answerChainEditor(hops);
    nym.composeRequest();
    if (QTest::currentTestFailed()) {
        return;
    }

    // The server's own "::" block names where to send; the rest of the block goes there.
    const QByteArray request = nym.requestAsTheServerReadsIt();
    const QByteArray marker = "Reply-Block:\n::\nAnon-To: ";
    const qsizetype blockAt = request.indexOf(marker);
    QVERIFY2(blockAt > 0, request.constData());
    const qsizetype addressAt = blockAt + marker.size();
    const qsizetype addressEnd = request.indexOf('\n', addressAt);
    const QByteArray anonTo = request.mid(addressAt, addressEnd - addressAt);
    QCOMPARE(anonTo, hops.first().toUtf8());
    const QByteArray replyBlock = request.mid(addressEnd + 2);
    QVERIFY2(!replyBlock.contains(RealAddress.toUtf8()), "the real address is in the clear");
    for (const QString& hop : hops.mid(1)) {
        QVERIFY2(!replyBlock.contains(hop.toUtf8()), "a later hop is in the clear");
    }

    const QString carried = network.carry("To: " + anonTo + "\n\n" + replyBlock + reply);
    QVERIFY2(carried.isEmpty(), qPrintable(carried));
    QVERIFY2(network.delivered().size() == 1,
             qPrintable(QString::fromUtf8(replyBlock) + network.errorLogs()));
    const MixmasterNetwork::Delivery& arrived = network.delivered().first();
    QCOMPARE(arrived.remailer, u"charlie"_s);
    QCOMPARE(arrived.header("To"), RealAddress.toUtf8());
    QCOMPARE(arrived.body(), reply);
}

// No window is built, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestNymGnupg)
#include "test_nym_gnupg.moc"
