// The nym wizard's rules without its windows: the nym stored in step 1 and the account request
// composed in step 5, with the stand-in PGP program for the key ring runs and a scripted
// encryptor whose readable layers show what was encrypted to whom.

#include "core/nym/NymAccount.h"
#include "core/pgp/PgpFiles.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ProgramConstants.h"
#include "platform/ProgramPaths.h"
#include "tests/support/PgpFixture.h"
#include "tests/support/ScriptedEncryptor.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace nimbrel;
using namespace Qt::StringLiterals;
using Dialog = ScriptedEngineDialogs::Dialog;

namespace {

// The address in the To field before composing. It ends up as the last destination in the reply
// block, and it has to be back in the To field when composing fails.
const QString R = u"me@home.example"_s;
// The one remailer in the list and the only hop the reply blocks here use.
const QString M = u"m@remail.example"_s;
// The message text before composing. It is expected unchanged at the end of the reply block, which
// is why it already ends in CRLF.
const QString OldBody = u"Hello server."_s + CRLF;
const QString Passphrase = u"correct horse"_s;

// A line as the remailer list shows it: the address padded to 33 columns, then the figures. The 16
// characters of M get 17 blanks. Tests use the whole line as the selector text, and the request
// has to contain the bare address alone.
QString entry(const QString& address) {
    return address.leftJustified(33) + u"  0:12:00 99.90%"_s;
}

// Each line followed by CRLF; an empty string is an empty line.
QString lines(const QStringList& list) {
    QString text;
    for (const QString& line : list) {
        text += line + CRLF;
    }
    return text;
}

// The head that each composed request starts with; the expected reply block of the row is appended
// to it.
QString requestLines() {
    return lines(
        {u"From: jdoe@"_s + NymServerHost(), u"New-Password: "_s + Passphrase, u"Reply-Block:"_s});
}

// Everything a NymAccount works with, built fresh for each test. The order of the members matters:
// settings and encryptor are built on parts of pgp, and account takes all of them, so it comes
// last and is destroyed first.
struct Fixture {
    PgpFixture pgp;
    SettingsStore settings{pgp.state, pgp.prompts};
    ScriptedEncryptor encryptor{pgp.message};
    NymAccount account{{pgp.state, pgp.message, settings, pgp.prompts, pgp.dialogs, pgp.runner,
                        pgp.driver, encryptor}};

    // withNym: step 1 and 4 done, with the nym "jdoe" and Passphrase.
    explicit Fixture(bool withNym = true) {
        // Set before StoreNym, which writes the nym to this file. It lies in the fixture's
        // temporary directory, so no real settings are touched.
        pgp.state.SettingsFilePath = pgp.dir.filePath(u"NIMBREL.INI"_s);
        // The list and the capabilities name the same remailer, and the count is set by hand to
        // match the one capability line.
        pgp.state.List1 = {entry(M)};
        pgp.state.RemailerCaps = {u"<"_s + M + u"> cpunk eric pgp latent cut hash"_s};
        pgp.state.RemailerCapsCount = 1;
        pgp.message.setToText(R);
        pgp.message.setBodyText(OldBody);
        // No remailer unless a test selects one, so by default the request needs a single
        // encryption, the one to the nym server.
        pgp.message.setSelectorText(u"none"_s);
        if (withNym) {
            QVERIFY(account.StoreNym(u"jdoe"_s, u"John Doe"_s));
            account.SetPassphrase(Passphrase);
        }
    }

    // Empty when the file does not exist, so a test that expects an entry fails on its own check.
    QByteArray settingsFile() const {
        QFile file(pgp.state.SettingsFilePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file that is passed to PGP with -ka to add the nym server's key to the key ring.
    QString keyFile() const { return joinPath(pgp.programFolder, u"nymkey.txt"_s); }
};

}  // namespace

// Each test and data row builds its own Fixture, so settings, message and recorded prompts do not
// carry over. Environment variables belong to the whole process, so tests that change them have to
// put them back.
class TestNymAccount : public QObject {
    Q_OBJECT

  private slots:
    void storesTheNym_data();
    void storesTheNym();
    void composesTheRequest_data();
    void composesTheRequest();
    void keyRingRuns_data();
    void keyRingRuns();
    void incompleteRequestsLeaveTheMessageAsItWas_data();
    void incompleteRequestsLeaveTheMessageAsItWas();
    void waitsForOtherPgpRuns();
    void launcherThatCannotStartIsReported();
};

// The nym is required and the full name is optional, so the two rows without a nym are the ones
// refused.
void TestNymAccount::storesTheNym_data() {
    QTest::addColumn<QString>("nym");
    QTest::addColumn<QString>("fullNym");
    QTest::addColumn<bool>("stored");
    QTest::newRow("both") << u"jsmith"_s << u"Jane Smith"_s << true;
    QTest::newRow("no expanded nym") << u"jsmith"_s << QString() << true;
    QTest::newRow("no nym") << QString() << u"Jane Smith"_s << false;
    QTest::newRow("nothing") << QString() << QString() << false;
}

void TestNymAccount::storesTheNym() {
    QFETCH(QString, nym);
    QFETCH(QString, fullNym);
    QFETCH(bool, stored);
    // Built without a nym, so a settings file found later was written by the call under test.
    Fixture f(false);
    const PgpFixture& pgp = f.pgp;

    QCOMPARE(f.account.StoreNym(nym, fullNym), stored);
    // Both values reach the state even when the nym is refused: the "no nym" row still expects
    // Jane Smith as the full name.
    QCOMPARE(pgp.state.NymName, nym);
    QCOMPARE(pgp.state.NymFullName, fullNym);
    if (stored) {
        QVERIFY(pgp.prompts.records.isEmpty());
        // Carriage returns are removed so that the check does not depend on the line ending. An
        // empty full name still gets its line, so the second row expects nym=jsmith followed by a
        // bare fullNym= entry.
        QCOMPARE(QString::fromUtf8(f.settingsFile()).remove(u'\r'),
                 u"[NYMSRV]\nnym="_s + nym + u"\nfullNym="_s + fullNym + u"\n"_s);
    } else {
        QCOMPARE(pgp.prompts.records.size(), 1);
        const ScriptedPrompts::Record& box = pgp.prompts.records.first();
        QCOMPARE(box.text, u"You need to provide a nym to continue."_s);
        QCOMPARE(box.title, u"Nym"_s);
        QCOMPARE(box.icon, PromptIcon::Stop);
        // A refused nym must not even create the file.
        QVERIFY(!QFile::exists(pgp.state.SettingsFilePath));
    }
}

void TestNymAccount::composesTheRequest_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<bool>("encryptToRemailer");
    QTest::addColumn<QString>("replyBlock");  // what follows "Reply-Block:"

    // Without a remailer the reply block sends straight to the user. The {} at the end of a list
    // is an empty string and so becomes the blank line that closes the header block.
    QTest::newRow("no remailer") << u"none"_s << false
                                 << lines({u"::"_s, u"Anon-To: "_s + R, {}}) + OldBody;
    // The first block names the remailer, and the second, which the remailer acts on, names the
    // user. This is the same route as in the next row, with the inner part readable.
    QTest::newRow("one remailer")
        << entry(M) << false
        << lines({u"::"_s, u"Anon-To: "_s + M, {}, u"::"_s, u"Request-Remailing-To: "_s + R, {}}) +
               OldBody;
    // The inner block and the old text are encrypted to the remailer, so the user's address no
    // longer shows outside that layer; the outer part announces the encryption with Encrypted:
    // PGP.
    QTest::newRow("one remailer, encrypted")
        << entry(M) << true
        << lines({u"::"_s, u"Anon-To: "_s + M, {}, u"::"_s, u"Encrypted: PGP"_s, {}}) +
               ScriptedEncryptor::armoured(
                   M, lines({u"::"_s, u"Request-Remailing-To: "_s + R, {}}) + OldBody);
}

void TestNymAccount::composesTheRequest() {
    QFETCH(QString, selector);
    QFETCH(bool, encryptToRemailer);
    QFETCH(QString, replyBlock);
    Fixture f;
    f.pgp.message.setSelectorText(selector);
    f.pgp.message.setChecked(u"RemailersPGP"_s, encryptToRemailer);

    QVERIFY(f.account.ComposeAccountRequest());
    // The full user ID is used twice: as the new To text and as the recipient the request is
    // encrypted to.
    const QString server = u"Pseudonymous Remailer <"_s + NymAliasAddress() + u">"_s;
    QCOMPARE(f.pgp.message.toText(), server);
    QCOMPARE(f.pgp.message.bodyText(),
             ScriptedEncryptor::armoured(server, requestLines() + replyBlock));
    // The request itself has to be encrypted last, after the inner layer for the remailer in the
    // encrypted row.
    QCOMPARE(f.encryptor.calls.last(), (ScriptedEncryptor::Call{server, u"-eatw"_s}));
    QVERIFY(f.pgp.prompts.records.isEmpty());
    // The passphrase lives in memory only.
    QVERIFY(!f.settingsFile().contains(Passphrase.toUtf8()));
    QVERIFY(f.settingsFile().contains("nym=jdoe"));
    QVERIFY(f.pgp.noPlaintextLeft());
}

void TestNymAccount::keyRingRuns_data() {
    QTest::addColumn<QString>("viaCrypt");
    QTest::addColumn<QString>("os2");
    QTest::addColumn<int>("windowStyle");
    QTest::addColumn<QString>("program");  // in the PGP folder
    // The prefix PGP/ stands for the fixture's PGP folder, which is unknown when the rows are
    // built; the test puts the real path in. A command without the prefix is compared as it
    // stands.
    QTest::addColumn<QString>("listing");  // the key listing's command line
    QTest::addColumn<QList<Dialog>>("dialogs");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("DOS PGP") << u"false"_s << QString() << 1 << u"nmpgp.pif"_s
                             << u"PGP/nmpgp.pif -kv"_s << QList<Dialog>{} << QStringList{};
    QTest::newRow("DOS PGP, minimised, OS/2 pause")
        << u"false"_s << u"true"_s << 2 << u"nmpgp.pif"_s << u"PGP/nmpgp.pif -kv"_s
        << QList<Dialog>{Dialog::Os2Pause} << QStringList{};
    // Windows PGP shows its listing itself; it is found on the search path.
    QTest::newRow("Windows PGP")
        << u"true"_s << QString() << 1 << u"vpgpqw.exe"_s << u"vpgpqw.exe -kv"_s << QList<Dialog>{}
        << QStringList{
               u"In order for Nimbrel to work correctly, you will need to manually copy "
               "the keys shown in the next dialog box, and paste them in the PUBKEYS.OUT "
               "file, replacing the contents of the old file."_s};
}

// Composing adds the server's key and then lists the key ring. The rows check which launcher is
// used, with what window style, and what the user gets to see meanwhile.
void TestNymAccount::keyRingRuns() {
    QFETCH(QString, viaCrypt);
    QFETCH(QString, os2);
    QFETCH(int, windowStyle);
    QFETCH(QString, program);
    QFETCH(QString, listing);
    QFETCH(QList<Dialog>, dialogs);
    QFETCH(QStringList, boxes);
    Fixture f;
    f.pgp.state.ViaCryptFlag = viaCrypt;
    f.pgp.state.Os2DelayFlag = os2;
    f.pgp.state.PgpWindowStyle = windowStyle;
    // The PGP folder goes to the front of the search path so that the bare name vpgpqw.exe is
    // found there. The old value is restored after composing.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", f.pgp.pgpFolder.toUtf8() + ':' + path);
    // Created before the call because both signals are sent while it runs.
    QSignalSpy keyRingRun(&f.account, &NymAccount::keyRingRunChanged);

    QVERIFY(f.account.ComposeAccountRequest());
    qputenv("PATH", path);
    const QString launcher = joinPath(f.pgp.pgpFolder, program);
    // Exactly two runs in this order. The first uses the full path in all rows, while the listing
    // of Windows PGP is started by its bare name.
    QCOMPARE(f.pgp.runner.commandLines,
             (QStringList{launcher + u" -ka "_s + f.keyFile(),
                          QString(listing).replace(u"PGP/"_s, f.pgp.pgpFolder + u"/"_s)}));
    QCOMPARE(f.pgp.runner.windowStyles.first(), windowStyle);
    // Unlike the command lines above, this is what the started program received, so it also shows
    // that the line was split into the right arguments.
    QCOMPARE(f.pgp.runs().first(), (QStringList{program, u"-ka"_s, f.keyFile()}));
    QCOMPARE(f.pgp.dialogs.shown, dialogs);
    QCOMPARE(f.pgp.prompts.messageTexts(), boxes);
    // One change to true when the key ring work starts and one to false when it is over, with none
    // in between for the second run.
    QCOMPARE(keyRingRun.size(), 2);
    QCOMPARE(keyRingRun.at(0).at(0).toBool(), true);
    QCOMPARE(keyRingRun.at(1).at(0).toBool(), false);
}

void TestNymAccount::incompleteRequestsLeaveTheMessageAsItWas_data() {
    QTest::addColumn<bool>("latentTime");  // asks the advanced options, which are cancelled
    QTest::addColumn<QString>("refused");  // a user ID the encryptor does not encrypt to
    QTest::addColumn<int>("encryptions");  // attempts made before the stop

    // The counts follow the order of work: the options are asked before any encryption, the layer
    // for the remailer is encrypted first, and the whole request second.
    QTest::newRow("advanced options cancelled") << true << QString() << 0;
    QTest::newRow("reply block layer not encrypted") << false << M << 1;
    QTest::newRow("request not encrypted")
        << false << u"Pseudonymous Remailer <"_s + NymAliasAddress() + u">"_s << 2;
}

void TestNymAccount::incompleteRequestsLeaveTheMessageAsItWas() {
    QFETCH(bool, latentTime);
    QFETCH(QString, refused);
    QFETCH(int, encryptions);
    Fixture f;
    f.pgp.message.setSelectorText(entry(M));
    f.pgp.message.addSelectorItem(u"none"_s);
    f.pgp.message.addSelectorItem(entry(M));
    // Without this there would be no layer for the remailer, and the row that refuses M would not
    // fail.
    f.pgp.message.setChecked(u"RemailersPGP"_s, true);
    f.pgp.message.setChecked(u"RemailersLatent"_s, latentTime);
    f.encryptor.refuse = QStringList{refused};

    QVERIFY(!f.account.ComposeAccountRequest());
    // The body, the recipient and the selected remailer all have to be as before, so that the user
    // can simply try again.
    QCOMPARE(f.pgp.message.bodyText(), OldBody);
    QCOMPARE(f.pgp.message.toText(), R);
    QCOMPARE(f.pgp.message.selectorText(), entry(M));
    QCOMPARE(f.encryptor.calls.size(), encryptions);
    QVERIFY(f.account.ready());
    // The server key was added all the same; a second try goes through once the cause is gone.
    QCOMPARE(f.pgp.runs().first().mid(1), (QStringList{u"-ka"_s, f.keyFile()}));
    // Removes both possible causes whatever the row, so the same second attempt serves all three.
    f.encryptor.refuse.clear();
    f.pgp.message.setChecked(u"RemailersLatent"_s, false);
    QVERIFY(f.account.ComposeAccountRequest());
    QVERIFY(f.pgp.message.bodyText().contains(u"Anon-To: "_s + M));
}

// Composing must be refused while any PGP run is going, whether it belongs to the driver or to the
// request itself.
void TestNymAccount::waitsForOtherPgpRuns() {
    Fixture f;
    qputenv("FAKE_PGP_MODE", "sleep:0.3");
    QSignalSpy changes(&f.account, &NymAccount::stateChanged);
    // The start values are the opposite of what is expected, so the test also fails if the timer
    // never fires.
    bool readyDuringRun = true;
    bool composedDuringRun = true;
    int runsAtThatTime = -1;
    // Tried while the driver lists the keys, and again while the request's own key run goes.
    QTimer::singleShot(100, [&] {
        readyDuringRun = f.account.ready();
        composedDuringRun = f.account.ComposeAccountRequest();
        runsAtThatTime = int(f.pgp.runner.commandLines.size());
    });
    // Events are handled while this call waits for PGP, which is how the timer gets its turn
    // before it returns.
    f.pgp.driver.RefreshKeyList();
    QVERIFY(!readyDuringRun);
    QVERIFY(!composedDuringRun);
    // Just the driver's own listing: the refused attempt started no run.
    QCOMPARE(runsAtThatTime, 1);
    QVERIFY(changes.size() >= 2);  // the driver's busy and idle

    // The same again from inside the request's own key run: the inner call has to be refused and
    // the outer one has to finish.
    bool secondCompose = true;
    QTimer::singleShot(100, [&] { secondCompose = f.account.ComposeAccountRequest(); });
    QVERIFY(f.account.ComposeAccountRequest());
    QVERIFY(!secondCompose);
    // With no remailer selected a request takes one encryption, so a second call here would mean
    // that both attempts went through.
    QCOMPARE(f.encryptor.calls.size(), 1);
    qunsetenv("FAKE_PGP_MODE");
}

void TestNymAccount::launcherThatCannotStartIsReported() {
    Fixture f;
    // A folder that does not exist, so the very first run, the one that adds the key, cannot
    // start.
    f.pgp.state.PgpPath = f.pgp.dir.filePath(u"no-pgp-here"_s);

    QVERIFY(!f.account.ComposeAccountRequest());
    QCOMPARE(f.pgp.prompts.records.size(), 1);
    QVERIFY2(f.pgp.prompts.records.first().text.endsWith(
                 u" error in the nym routine.  Error in shelling to PGP."_s),
             qPrintable(f.pgp.prompts.records.first().text));
    QCOMPARE(f.pgp.message.bodyText(), OldBody);
    QCOMPARE(f.pgp.message.toText(), R);
    // The key run comes before any encryption, so the encryptor must not have been called.
    QVERIFY(f.encryptor.calls.isEmpty());
    // The failed start must not leave the account busy, or no further request could be made.
    QVERIFY(f.account.ready());
}

QTEST_GUILESS_MAIN(TestNymAccount)
#include "test_nym_account.moc"
