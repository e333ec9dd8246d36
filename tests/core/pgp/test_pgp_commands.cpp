#include <QtTest>

#include "core/pgp/KeyListReader.h"
#include "tests/support/PgpFixture.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Bob = u"Bob Smith <bob@example.org>"_s;
const QString Own = u"Own User <own@example.net>"_s;
// Ends in exactly one line break, which the expected texts after signing and decrypting count on.
const QString Body = u"Signed and sealed.\r\n"_s;

}  // namespace

class TestPgpCommands : public QObject {
    Q_OBJECT
  private slots:
    void clearSignMessage();
    void clearSignFile();
    void clearSignFailure();
    void decryptMessage();
    void decryptEmptyBodyDoesNothing();
    void decryptFailureLeavesNoPlaintext();
    void decryptFileDialogs();
    void fileDialogCancelEndsSilently_data();
    void fileDialogCancelEndsSilently();
    void addKeyFromMessage();
    void deleteKey();
    void insertKeyAtCaret();
    void keyChooserCancelRunsNothing();
    void refreshKeyListRoutes_data();
    void refreshKeyListRoutes();
    void refreshKeepsListWhenPgpFails();
    void windowsPgpKeyList();
    void keyListUserIds_data();
    void keyListUserIds();
    void keyListFoundInAnyCase();
};

void TestPgpCommands::clearSignMessage() {
    PgpFixture f;
    f.message.setBodyText(Body);
    f.state.PgpWindowStyle = MinimisedWindowStyle;  // signing always shows its window
    f.driver.clearSignCommand();

    const QString out = f.pgpFolder + u"/nimbrel.out"_s;
    // The body is handed over in nimbrel.out and the signed text comes back in nimbrel.asc. The
    // comparison covers the full list of runs, so signing starts one program only.
    QCOMPARE(
        f.runs(),
        (QList<QStringList>{{u"nmpgp.pif"_s, u"-sta"_s, u"+clearsig=on"_s, out, u"-u"_s, Own}}));
    QCOMPARE(f.runner.windowStyles, QList<int>{NormalWindowStyle});
    QCOMPARE(f.message.bodyText(),
             u"-----BEGIN PGP SIGNED MESSAGE-----\r\n\r\nSigned and sealed.\r\n\r\n"
             "-----BEGIN PGP SIGNATURE-----\r\nsigned by Own User <own@example.net>\r\n"
             "-----END PGP SIGNATURE-----\r\n"_s);
    // The result file has to be gone once its text is in the body.
    QVERIFY(!QFile::exists(f.pgpFolder + u"/nimbrel.asc"_s));
    QVERIFY(f.noPlaintextLeft());
    QVERIFY(f.prompts.messageTexts().isEmpty());
}

// With PGPFile checked, the chosen file's path takes the place of nimbrel.out. The result lands
// beside the input, notes.txt giving notes.asc, and the message body is left alone.
void TestPgpCommands::clearSignFile() {
    PgpFixture f;
    const QString file = f.writeFile(f.dir.filePath(u"notes.txt"_s), "my notes\n");
    f.message.setChecked(u"PGPFile"_s, true);
    f.message.setBodyText(Body);
    f.prompts.fileAnswers.enqueue(file);
    f.driver.clearSignCommand();

    QCOMPARE(f.prompts.records.first().file.title, u"Open file to sign"_s);
    QCOMPARE(f.prompts.records.first().file.filter, u"All Files (*.*)|*.*"_s);
    QCOMPARE(
        f.runs(),
        (QList<QStringList>{{u"nmpgp.pif"_s, u"-sta"_s, u"+clearsig=on"_s, file, u"-u"_s, Own}}));
    QVERIFY(f.readFile(f.dir.filePath(u"notes.asc"_s)).contains("my notes"));
    QCOMPARE(f.message.bodyText(), Body);
}

// Covers two failures that share the start of their message. In the first the program runs but
// writes no result; in the second it can't be started. Both must remove the plaintext that was
// written for signing.
void TestPgpCommands::clearSignFailure() {
    PgpFixture f;
    f.message.setBodyText(Body);
    qputenv("FAKE_PGP_MODE", "silent");
    f.driver.clearSignCommand();
    QCOMPARE(
        f.prompts.messageTexts(),
        QStringList{u"File not found error in the sign routine.  Couldn't create output file."_s});
    QCOMPARE(f.message.bodyText(), Body);
    QVERIFY(f.noPlaintextLeft());

    PgpFixture g;
    // Without the launcher file the start itself fails, which gives the other ending of the
    // message.
    QFile::remove(g.pgpFolder + u"/nmpgp.pif"_s);
    g.message.setBodyText(Body);
    g.driver.clearSignCommand();
    QCOMPARE(
        g.prompts.messageTexts(),
        QStringList{u"File not found error in the sign routine.  Error in shelling out to PGP."_s});
    QVERIFY(g.noPlaintextLeft());
}

void TestPgpCommands::decryptMessage() {
    PgpFixture f;
    f.message.setBodyText(Body);
    f.driver.encryptCommand();
    QVERIFY(f.message.bodyText().startsWith(u"-----BEGIN PGP MESSAGE-----"_s));
    f.driver.decryptCommand();

    // Decryption passes the file alone, without options, and its result is expected in nimbrel,
    // without an extension.
    QCOMPARE(f.runs().last(), (QStringList{u"nmpgp.pif"_s, f.pgpFolder + u"/nimbrel.out"_s}));
    QCOMPARE(f.runner.windowStyles.last(), NormalWindowStyle);
    // Each line read back gets its line break; the one added on writing comes back too.
    QCOMPARE(f.message.bodyText(), Body + u"\r\n"_s);
    QVERIFY(f.noPlaintextLeft());
    QVERIFY(f.prompts.messageTexts().isEmpty());
}

// An empty body ends the command before any program or message box, so nothing is reported either.
void TestPgpCommands::decryptEmptyBodyDoesNothing() {
    PgpFixture f;
    f.driver.decryptCommand();
    QVERIFY(f.runs().isEmpty());
    QVERIFY(f.prompts.records.isEmpty());
    QCOMPARE(f.message.bodyText(), QString());
}

void TestPgpCommands::decryptFailureLeavesNoPlaintext() {
    PgpFixture f;
    // Plaintext left by an earlier run is not taken for this run's result.
    f.writeFile(f.pgpFolder + u"/nimbrel"_s, "an older secret\n");
    f.message.setBodyText(
        u"-----BEGIN PGP MESSAGE-----\r\n\r\nAAAA\r\n-----END PGP MESSAGE-----\r\n"_s);
    const QString before = f.message.bodyText();
    qputenv("FAKE_PGP_MODE", "silent");
    f.driver.decryptCommand();
    QCOMPARE(
        f.prompts.messageTexts(),
        QStringList{
            u"File not found error in the decrypt routine.  Could not complete this operation."_s});
    QCOMPARE(f.prompts.records.first().icon, PromptIcon::Exclamation);
    // The encrypted text stays in the body, so the user loses nothing and can try again.
    QCOMPARE(f.message.bodyText(), before);
    QVERIFY(f.noPlaintextLeft());
}

void TestPgpCommands::decryptFileDialogs() {
    PgpFixture f;
    const QString input = f.dir.filePath(u"in.txt"_s);
    f.writeFile(input, "hidden text\n");
    // Produces in.asc beside in.txt, which is the input for the decryption below.
    f.driver.EncryptFile(Bob, u"-eat"_s, input);
    const QString armoured = f.dir.filePath(u"in.asc"_s);
    const QString output = f.dir.filePath(u"plain.txt"_s);
    f.message.setChecked(u"PGPFile"_s, true);
    f.state.DialogFileName = u"first.asc"_s;
    // Answers are taken in the order they were queued: the file to open, then the name to save
    // under.
    f.prompts.fileAnswers.enqueue(armoured);
    f.prompts.fileAnswers.enqueue(output);
    f.driver.decryptCommand();

    QCOMPARE(f.prompts.records.size(), 2);
    const ScriptedPrompts::Record& open = f.prompts.records.at(0);
    const ScriptedPrompts::Record& save = f.prompts.records.at(1);
    QCOMPARE(open.kind, ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(open.file.title, u"Open file to decrypt"_s);
    QCOMPARE(open.file.filter, u"PGP .asc Files (*.asc)|*.asc|All Files (*.*)|*.*"_s);
    QCOMPARE(open.file.fileName, u"first.asc"_s);
    QCOMPARE(save.kind, ScriptedPrompts::Kind::SaveFile);
    QCOMPARE(save.file.title, u"Save decrypted file as:"_s);
    QCOMPARE(save.file.filter, u"All Files (*.*)|*.*"_s);
    QCOMPARE(save.file.fileName, armoured);  // each dialog proposes the name chosen last
    QCOMPARE(save.file.filterIndex, 1);
    QVERIFY(save.file.hideReadOnly && save.file.confirmOverwrite);
    // The remembered name moves with each dialog: first.asc is proposed for opening, in.asc for
    // saving, and plain.txt remains at the end.
    QCOMPARE(f.state.DialogFileName, output);
    QCOMPARE(f.runs().last(), (QStringList{u"nmpgp.pif"_s, armoured, u"-o"_s, output}));
    // The file comes back byte for byte, whereas the message route adds a line break.
    QCOMPARE(f.readFile(output), QByteArray("hidden text\n"));
}

// Cancelling the save dialog needs one answered dialog before it, so decrypt appears twice, with 0
// and with 1.
void TestPgpCommands::fileDialogCancelEndsSilently_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answered");  // dialogs answered before the cancel
    QTest::newRow("encrypt") << u"encrypt"_s << 0;
    QTest::newRow("encrypt and sign") << u"sign+encrypt"_s << 0;
    QTest::newRow("sign") << u"sign"_s << 0;
    QTest::newRow("decrypt, open") << u"decrypt"_s << 0;
    QTest::newRow("decrypt, save") << u"decrypt"_s << 1;
}

void TestPgpCommands::fileDialogCancelEndsSilently() {
    QFETCH(QString, command);
    QFETCH(int, answered);
    PgpFixture f;
    f.message.setChecked(u"PGPFile"_s, true);
    const QString file = f.writeFile(f.dir.filePath(u"x.asc"_s), "x");
    // Once the queued answers are used up, the next dialog counts as cancelled.
    for (int i = 0; i < answered; ++i) {
        f.prompts.fileAnswers.enqueue(file);
    }
    if (command == u"encrypt"_s) {
        f.driver.encryptCommand();
    } else if (command == u"sign+encrypt"_s) {
        f.driver.encryptAndSignCommand();
    } else if (command == u"sign"_s) {
        f.driver.clearSignCommand();
    } else {
        f.driver.decryptCommand();
    }
    // The cancelled dialog is recorded as well, so one answer gives two records. The message texts
    // checked next cover message boxes only and stay empty.
    QCOMPARE(f.prompts.records.size(), answered + 1);
    QVERIFY(f.prompts.messageTexts().isEmpty());
    QVERIFY(f.runs().isEmpty());
    // A cancel must release the driver, or later commands would find it busy.
    QVERIFY(!f.driver.busy());
}

void TestPgpCommands::addKeyFromMessage() {
    PgpFixture f;
    // Old content that has to disappear, which shows that the list was rewritten after the key was
    // added.
    f.writeFile(f.keyList(), "stale\n");
    f.message.setBodyText(u"-----BEGIN PGP PUBLIC KEY BLOCK-----\r\nkey\r\n"_s);
    f.state.PgpWindowStyle = MinimisedWindowStyle;
    f.driver.addKeyFromMessage();

    // Adding a key changes the ring, so a listing follows the -ka run to bring the key list up to
    // date.
    QCOMPARE(f.runs(),
             (QList<QStringList>{{u"nmpgp.pif"_s, u"-ka"_s, f.pgpFolder + u"/nimbrel.out"_s},
                                 {u"nmpgp.pif"_s, u"-kv"_s}}));
    QCOMPARE(f.runner.windowStyles, (QList<int>{MinimisedWindowStyle, MinimisedWindowStyle}));
    QCOMPARE(f.readFile(f.keyList()), standInListing());
    QVERIFY(f.noPlaintextLeft());
    QVERIFY(f.prompts.records.isEmpty());
}

void TestPgpCommands::deleteKey() {
    PgpFixture f;
    f.state.PgpWindowStyle = NormalWindowStyle;  // key commands start minimised regardless
    f.dialogs.answerKeyChooser(Bob);
    f.driver.deleteKey();

    QCOMPARE(f.dialogs.keyChooserCaptions,
             (QList<QStringList>{
                 {u"Select which user's key to delete"_s, u"from your public ring."_s}}));
    QCOMPARE(f.runs(),
             (QList<QStringList>{{u"nmpgp.pif"_s, u"-kr"_s, Bob}, {u"nmpgp.pif"_s, u"-kv"_s}}));
    // The user ID contains spaces and is quoted on the command line, so that it reaches the
    // program as the single argument seen in the runs above.
    QCOMPARE(f.runner.commandLines.first(), f.pgpFolder + u"/nmpgp.pif -kr \""_s + Bob + u"\""_s);
    QCOMPARE(f.runner.windowStyles.first(), MinimisedWindowStyle);
}

void TestPgpCommands::insertKeyAtCaret() {
    PgpFixture f;
    f.message.setBodyText(u"Here is my key:\r\n\r\nBye\r\n"_s);
    // "Here is my key:" has 15 characters and its CRLF two more, so 17 is the start of the empty
    // line. The key block goes in there and the old CRLF follows it.
    f.message.setCaretPosition(17);
    f.state.Os2DelayFlag = u"true"_s;
    f.dialogs.answerKeyChooser(Own);
    f.driver.insertKey();

    QCOMPARE(f.dialogs.keyChooserCaptions,
             (QList<QStringList>{{u"Select which user's public key to insert"_s,
                                  u"at the cursor in your message."_s}}));
    const QString asc = f.pgpFolder + u"/nimbrel.asc"_s;
    // No listing follows here, unlike after adding or deleting, because extracting a key leaves
    // the ring as it was.
    QCOMPARE(f.runs(), (QList<QStringList>{{u"nmpgp.pif"_s, u"-kxa"_s, Own, asc}}));
    const QString block =
        u"-----BEGIN PGP PUBLIC KEY BLOCK-----\r\nVersion: 2.6.2\r\n\r\nkey of Own User "
        "<own@example.net>\r\n-----END PGP PUBLIC KEY BLOCK-----\r\n"_s;
    // The block is on the clipboard too, identical to what was inserted.
    QCOMPARE(f.clipboard.text(), block);
    QCOMPARE(f.message.bodyText(), u"Here is my key:\r\n"_s + block + u"\r\nBye\r\n"_s);
    QCOMPARE(f.dialogs.timesShown(ScriptedEngineDialogs::Dialog::Os2Pause), 1);
    QVERIFY(!QFile::exists(asc));
}

void TestPgpCommands::keyChooserCancelRunsNothing() {
    PgpFixture f;
    // Queued twice, once for each of the two commands below.
    f.dialogs.cancelKeyChooser();
    f.dialogs.cancelKeyChooser();
    f.driver.deleteKey();
    f.driver.insertKey();
    QVERIFY(f.runs().isEmpty());
    QVERIFY(f.prompts.records.isEmpty());
    // Both choosers did open, so the missing runs come from the cancels and not from commands that
    // never got that far.
    QCOMPARE(f.dialogs.keyChooserCaptions.size(), 2);
}

void TestPgpCommands::refreshKeyListRoutes_data() {
    QTest::addColumn<QString>("pifName");
    QTest::addColumn<bool>("commandInterpreter");
    QTest::addColumn<QStringList>("run");  // "KEYS" for the key list's path
    QTest::newRow("launcher, output caught")
        << u"nmpgp.pif"_s << false << QStringList{u"nmpgp.pif"_s, u"-kv"_s};
    QTest::newRow("auto-closing launcher")
        << u"nmpgpx.pif"_s << false << QStringList{u"nmpgpx.pif"_s, u"-kv"_s};
    // Has the same launcher name as the first row; only COMSPEC, set in the test, selects this
    // route. The redirection is part of the command here, so the list's path appears among the
    // arguments.
    QTest::newRow("command interpreter")
        << u"nmpgp.pif"_s << true
        << QStringList{u"command.com"_s, u"/C"_s, u"PGP"_s, u"-KV"_s, u">KEYS"_s};
}

void TestPgpCommands::refreshKeyListRoutes() {
    QFETCH(QString, pifName);
    QFETCH(bool, commandInterpreter);
    QFETCH(QStringList, run);
    PgpFixture f;
    f.writeFile(f.keyList(), "stale\n");
    f.state.PifName = pifName;
    if (commandInterpreter) {
        const QString interpreter = f.dir.filePath(u"command.com"_s);
        QFile::copy(f.pgpFolder + u"/nmpgp.pif"_s, interpreter);
        qputenv("COMSPEC", interpreter.toUtf8());
    }
    f.driver.RefreshKeyList();

    // The rows are made before the fixture exists, so the real path can only be filled in here.
    run.replaceInStrings(u"KEYS"_s, f.keyList());
    QCOMPARE(f.runs(), QList<QStringList>{run});
    QCOMPARE(f.runner.windowStyles, QList<int>{MinimisedWindowStyle});
    QCOMPARE(f.readFile(f.keyList()), standInListing());
    QVERIFY(f.prompts.records.isEmpty());
}

void TestPgpCommands::refreshKeepsListWhenPgpFails() {
    PgpFixture f;
    qputenv("FAKE_PGP_MODE", "silent");
    f.driver.RefreshKeyList();
    // The fixture starts with a complete list. A failed listing must not empty it, or encryption
    // would no longer find its user IDs.
    QCOMPARE(f.readFile(f.keyList()), standInListing());
    QCOMPARE(
        f.prompts.messageTexts(),
        QStringList{
            u"PGP key listing error in the key routine.  Could not complete this operation."_s});
    // The exact directory content also rules out a temporary file left behind by the failed run.
    QVERIFY(QDir(f.programFolder).entryList(QDir::Files) == QStringList{u"PUBKEYS.OUT"_s});
}

void TestPgpCommands::windowsPgpKeyList() {
    PgpFixture f;
    f.state.ViaCryptFlag = u"true"_s;
    // vpgpqw.exe is started by its bare name, found on the search path.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", f.pgpFolder.toUtf8() + ':' + path);
    f.driver.RefreshKeyList();
    // The first-run variant starts the same program but shows a different text, which is checked
    // below.
    f.driver.RefreshKeyListFirstRun();
    qputenv("PATH", path);

    QCOMPARE(f.runs(),
             (QList<QStringList>{{u"vpgpqw.exe"_s, u"-kv"_s}, {u"vpgpqw.exe"_s, u"-kv"_s}}));
    QCOMPARE(f.runner.commandLines.first(), u"vpgpqw.exe -kv"_s);
    QCOMPARE(f.runner.windowStyles.first(), NormalWindowStyle);
    const QStringList texts = f.prompts.messageTexts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.first(),
             u"In order for Nimbrel to work correctly, you will need to manually copy the keys "
             "shown in the next dialog box, and paste them in the PUBKEYS.OUT file, replacing the "
             "contents of the old file."_s);
    QVERIFY(texts.last().contains(u"PUBKEYS.OUT"_s) && texts.last() != texts.first());
    QCOMPARE(f.prompts.records.first().icon, PromptIcon::Exclamation);

    // Encryption with Windows PGP starts vpgpqw.exe in the PGP folder.
    f.message.setBodyText(Body);
    f.driver.encryptCommand();
    // Takes the part before the first space as the program, which works only while the fixture's
    // folder has no space in its path.
    QCOMPARE(f.runner.commandLines.last().section(u' ', 0, 0), f.pgpFolder + u"/vpgpqw.exe"_s);
}

void TestPgpCommands::keyListUserIds_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("userIds");
    // The user ID starts at index 30. The 512-bit row has one more space before the shorter size,
    // which keeps it at the same column.
    QTest::newRow("1024-bit key") << u"pub  1024/1A2B3C4D 1995/02/01 Bob Smith <bob@example.org>"_s
                                  << QStringList{Bob};
    QTest::newRow("512-bit key") << u"pub   512/5E6F7A8B 1994/11/20 Own User <own@example.net>"_s
                                 << QStringList{Own};
    // Only lines beginning with "pub" count, so a key contributes its first user ID and the
    // continuation lines are passed over.
    QTest::newRow("further user ID")
        << u"                              Bob at work <b@w>"_s << QStringList{};
    QTest::newRow("heading") << u"Type bits/keyID    Date       User ID"_s << QStringList{};
    QTest::newRow("secret key") << u"sec  1024/1A2B3C4D 1995/02/01 Bob"_s << QStringList{};
    // The line ends long before the user ID column, and what comes back is the line itself rather
    // than an empty entry.
    QTest::newRow("short pub line") << u"pub"_s << QStringList{u"pub"_s};
}

void TestPgpCommands::keyListUserIds() {
    QFETCH(QString, line);
    QFETCH(QStringList, userIds);
    // The leading :: is needed because the plain name would find this test slot, which is called
    // the same as the function under test.
    QCOMPARE(::keyListUserIds({line}), userIds);
}

void TestPgpCommands::keyListFoundInAnyCase() {
    PgpFixture f;
    // Leaves the lower-case file as the only key list, so a lookup by the exact upper-case name
    // would find nothing on a case-sensitive file system.
    QFile::remove(f.keyList());
    const QString lower = f.writeFile(f.programFolder + u"/pubkeys.out"_s, standInListing());
    QCOMPARE(keyListFilePath(f.programFolder), lower);
    f.message.setBodyText(Body);
    f.driver.encryptCommand();
    QVERIFY(f.dialogs.shown.isEmpty());  // Bob was found in the lower-case file
    QCOMPARE(f.runs().size(), 1);
    f.driver.RefreshKeyList();
    // The refresh has to write to the file it found. Writing under the usual name would leave two
    // lists in the folder.
    QCOMPARE(QDir(f.programFolder).entryList(QDir::Files), QStringList{u"pubkeys.out"_s});
}

// Runs on a QCoreApplication, so no display is needed. The moc file has to be included after the
// class, because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPgpCommands)
#include "test_pgp_commands.moc"
