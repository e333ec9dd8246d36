/*
 * Drives the PGP driver's encrypt, decrypt and key-ring commands with a launcher in a temporary
 * folder, and checks which arguments arrived, what became of the message body and which dialogs
 * appeared. Each test builds its own PgpFixture, sets check marks and state on it, calls the
 * driver and then reads back the recorded runs. Dialog answers have to be set up before the
 * command, because the command asks for them before it returns. Table-driven tests take their rows
 * from the function with the _data suffix.
 */
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "tests/support/PgpFixture.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Bob = u"Bob Smith <bob@example.org>"_s;
const QString Body = u"Meet me at noon.\r\nBring the map.\r\n"_s;

}  // namespace

class TestPgpEncrypt : public QObject {
    Q_OBJECT
  private slots:
    void messageCommandLines_data();
    void messageCommandLines();
    void fileCommandLines_data();
    void fileCommandLines();
    void tempFileBase_data();
    void tempFileBase();
    void recipientMissingFromKeyList();
    void encryptToSelfQuoting_data();
    void encryptToSelfQuoting();
    void multipleKeysPassedAsTyped();
    void obscurityDropsAndRestoresArmour();
    void stageFailures_data();
    void stageFailures();
    void hostileUserIdIsOneArgument();
    void os2PauseFollowsRuns();
    void secondRunWaitsItsTurn();
};

// The option word is built from the marks: c takes the place of e for conventional encryption, m
// is added for eyes only and s is appended for signing.
void TestPgpEncrypt::messageCommandLines_data() {
    QTest::addColumn<bool>("sign");
    QTest::addColumn<bool>("eyes");
    QTest::addColumn<bool>("conventional");
    QTest::addColumn<QString>("options");
    QTest::newRow("encrypt") << false << false << false << u"-eatw"_s;
    QTest::newRow("eyes only") << false << true << false << u"-eatmw"_s;
    QTest::newRow("conventional") << false << false << true << u"-catw"_s;
    // With both marks set, eyes only wins: the word keeps its e and gains the m, so conventional
    // encryption is not used.
    QTest::newRow("eyes before conventional") << false << true << true << u"-eatmw"_s;
    QTest::newRow("sign") << true << false << false << u"-eatws"_s;
    QTest::newRow("sign eyes only") << true << true << false << u"-eatmws"_s;
    QTest::newRow("sign conventional") << true << false << true << u"-catws"_s;
}

void TestPgpEncrypt::messageCommandLines() {
    QFETCH(bool, sign);
    QFETCH(bool, eyes);
    QFETCH(bool, conventional);
    QFETCH(QString, options);
    PgpFixture f;
    f.message.setBodyText(Body);
    f.message.setChecked(u"PGPEyes"_s, eyes);
    f.message.setChecked(u"PGPConvent"_s, conventional);
    f.state.PgpWindowStyle = MinimisedWindowStyle;
    sign ? f.driver.encryptAndSignCommand() : f.driver.encryptCommand();

    const QString out = f.pgpFolder + u"/nimbrel.out"_s;
    QCOMPARE(f.runs(), (QList<QStringList>{{u"nmpgp.pif"_s, options, out, Bob}}));
    // The composed text has quotes around the user ID, while the run above received the ID without
    // them. Checking both shows that the quoting is right and that it is taken off again before
    // PGP sees the argument.
    QCOMPARE(f.runner.commandLines.first(),
             f.pgpFolder + u"/nmpgp.pif "_s + options + u" "_s + out + u" \""_s + Bob + u"\""_s);
    QCOMPARE(f.runner.windowStyles, QList<int>{MinimisedWindowStyle});
    // Conventional encryption still looked the recipient up, and found it.
    QCOMPARE(f.dialogs.shown.size(), 0);
    QVERIFY(f.message.bodyText().startsWith(
        u"-----BEGIN PGP MESSAGE-----\r\nVersion: 2.6.2\r\n\r\n"_s));
    QVERIFY(f.message.bodyText().endsWith(u"-----END PGP MESSAGE-----\r\n"_s));
    // The encrypted text is one line break longer than the body: Body already ends in CRLF and a
    // second CRLF follows it.
    QCOMPARE(PgpFixture::dearmoured(f.message.bodyText()), (Body + u"\r\n"_s).toUtf8());
    // The armour now lives in the message body, so the file it was read from must be gone.
    QVERIFY(!QFile::exists(f.pgpFolder + u"/nimbrel.asc"_s));
    QVERIFY(f.noPlaintextLeft());
    QVERIFY(f.prompts.records.isEmpty());
}

void TestPgpEncrypt::fileCommandLines_data() {
    QTest::addColumn<bool>("sign");
    QTest::addColumn<bool>("eyes");
    QTest::addColumn<bool>("conventional");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("options");
    // In PGP 2.x the letter w wipes the plaintext file after encryption. Message runs have it
    // because their input is a temporary file; these options lack it, so the user's own file
    // stays.
    QTest::newRow("encrypt") << false << false << false << u"Open file to encrypt"_s << u"-eat"_s;
    QTest::newRow("eyes only ignored")
        << false << true << false << u"Open file to encrypt"_s << u"-eat"_s;
    QTest::newRow("conventional") << false << false << true << u"Open file to encrypt"_s
                                  << u"-cat"_s;
    // All three marks are set here, yet signing a file takes neither the c nor the m.
    QTest::newRow("sign is always -eats")
        << true << true << true << u"Open file to encrypt and sign"_s << u"-eats"_s;
}

void TestPgpEncrypt::fileCommandLines() {
    QFETCH(bool, sign);
    QFETCH(bool, eyes);
    QFETCH(bool, conventional);
    QFETCH(QString, title);
    QFETCH(QString, options);
    PgpFixture f;
    const QString file = f.writeFile(f.dir.filePath(u"letter.txt"_s), "a letter\n");
    f.message.setBodyText(Body);
    // This mark turns the same two commands away from the message body and towards a file picked
    // in a dialog.
    f.message.setChecked(u"PGPFile"_s, true);
    f.message.setChecked(u"PGPEyes"_s, eyes);
    f.message.setChecked(u"PGPConvent"_s, conventional);
    // The name stored here is proposed in the dialog, as the request shows further down, and the
    // chosen path then takes its place.
    f.state.DialogFileName = u"last.txt"_s;
    f.prompts.fileAnswers.enqueue(file);
    sign ? f.driver.encryptAndSignCommand() : f.driver.encryptCommand();

    QCOMPARE(f.prompts.records.size(), 1);
    const FileDialogRequest& request = f.prompts.records.first().file;
    QCOMPARE(f.prompts.records.first().kind, ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(request.title, title);
    QCOMPARE(request.filter, u"All Files (*.*)|*.*"_s);
    QCOMPARE(request.filterIndex, 1);
    QCOMPARE(request.fileName, u"last.txt"_s);
    QVERIFY(request.hideReadOnly && request.confirmOverwrite);
    QCOMPARE(f.state.DialogFileName, file);
    // The user ID is one argument, blanks and all.
    QCOMPARE(f.runs(), (QList<QStringList>{{u"nmpgp.pif"_s, options, file, Bob}}));
    // The result lands beside the input under the extension .asc. It is read from disk with bare
    // line feeds, which are changed to CRLF, the line ending that armour has in a message body.
    QCOMPARE(PgpFixture::dearmoured(QString::fromUtf8(f.readFile(f.dir.filePath(u"letter.asc"_s)))
                                        .replace(u"\n"_s, u"\r\n"_s)),
             QByteArray("a letter\n"));
    // A file run leaves the message text as it was.
    QCOMPARE(f.message.bodyText(), Body);
}

void TestPgpEncrypt::tempFileBase_data() {
    QTest::addColumn<QString>("tempFile");  // "DIR" stands for the test's temporary folder
    QTest::addColumn<QString>("base");      // "PGP" for the PGP folder
    QTest::newRow("name in the PGP folder") << u"nimbrel"_s << u"PGP/nimbrel"_s;
    QTest::newRow("other name") << u"scratch"_s << u"PGP/scratch"_s;
    // A bare name is placed in the PGP folder, while a full path is used as it stands.
    QTest::newRow("full path") << u"DIR/tmp/X"_s << u"DIR/tmp/X"_s;
}

void TestPgpEncrypt::tempFileBase() {
    QFETCH(QString, tempFile);
    QFETCH(QString, base);
    PgpFixture f;
    QDir().mkpath(f.dir.filePath(u"tmp"_s));
    // The text is taken by value because replace changes it in place.
    auto resolve = [&](QString text) {
        return text.replace(u"DIR"_s, f.dir.path()).replace(u"PGP"_s, f.pgpFolder);
    };
    f.state.PgpTempFile = resolve(tempFile);
    f.message.setBodyText(Body);
    QVERIFY(f.driver.EncryptMessage(Bob, u"-eatw"_s));

    QCOMPARE(f.runs().size(), 1);
    // A recorded run holds the program, the options, the file and then the user IDs, so index 2 is
    // the file name.
    QCOMPARE(f.runs().first().at(2), resolve(base) + u".out"_s);
    QCOMPARE(PgpFixture::dearmoured(f.message.bodyText()), (Body + u"\r\n"_s).toUtf8());
    QVERIFY(!QFile::exists(resolve(base) + u".asc"_s));
    QVERIFY(f.noPlaintextLeft());
}

void TestPgpEncrypt::recipientMissingFromKeyList() {
    PgpFixture f;
    f.message.setBodyText(Body);
    // The address used below is not in the key list, so the driver opens the key chooser with it
    // as the query; the key chosen there replaces the address as the recipient.
    f.dialogs.answerKeyChooser(u"Own User <own@example.net>"_s);
    f.driver.EncryptMessage(u"carol@nowhere.example"_s, u"-eatw"_s);
    QCOMPARE(f.dialogs.keyQueries, QStringList{u"carol@nowhere.example"_s});
    QCOMPARE(f.runs().first().last(), u"Own User <own@example.net>"_s);

    // Cancel in the chooser: no PGP run, the body as it was.
    PgpFixture g;
    g.message.setBodyText(Body);
    g.dialogs.cancelKeyChooser();
    // The false result tells the caller that nothing was encrypted. The options are the
    // conventional ones here, which shows that this kind of encryption also stops when the
    // recipient is not settled.
    QVERIFY(!g.driver.EncryptMessage(u"carol@nowhere.example"_s, u"-catw"_s));
    QCOMPARE(g.dialogs.timesShown(ScriptedEngineDialogs::Dialog::KeyChooser), 1);
    QVERIFY(g.runs().isEmpty());
    QCOMPARE(g.message.bodyText(), Body);
    QVERIFY(g.prompts.records.isEmpty());
    QVERIFY(g.noPlaintextLeft());
}

void TestPgpEncrypt::encryptToSelfQuoting_data() {
    QTest::addColumn<bool>("file");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("ownKeyId");
    QTest::addColumn<QString>("lastText");     // the command line after the file name
    QTest::addColumn<QStringList>("userIds");  // as PGP receives them
    const QString own = u"\"Own User <own@example.net>\""_s;
    QTest::newRow("message, both bracketed")
        << false << Bob << own << u"\"\"<bob@example.org> <own@example.net>\"\""_s
        << QStringList{u"<bob@example.org>"_s, u"<own@example.net>"_s};
    // Without brackets there is nothing to cut out, so the recipient stays whole.
    QTest::newRow("message, plain recipient")
        << false << u"Bob"_s << own << u"\"\"Bob <own@example.net>\"\""_s
        << QStringList{u"Bob"_s, u"<own@example.net>"_s};
    // An own ID without brackets keeps the quotes it is stored with, which explains the three
    // quotes in a row at the end.
    QTest::newRow("message, plain own ID")
        << false << Bob << u"\"Own\""_s << u"\"\"<bob@example.org> \"Own\"\""_s
        << QStringList{u"<bob@example.org>"_s, u"Own"_s};
    // File runs do not shorten the IDs: both are passed whole, each in its own quotes.
    QTest::newRow("file") << true << Bob << own << u"\""_s + Bob + u"\" "_s + own
                          << QStringList{Bob, u"Own User <own@example.net>"_s};
}

void TestPgpEncrypt::encryptToSelfQuoting() {
    QFETCH(bool, file);
    QFETCH(QString, recipient);
    QFETCH(QString, ownKeyId);
    QFETCH(QString, lastText);
    QFETCH(QStringList, userIds);
    PgpFixture f;
    f.message.setChecked(u"PGPSelf"_s, true);
    f.state.OwnKeyId = ownKeyId;
    f.message.setBodyText(Body);
    const QString input = file ? f.writeFile(f.dir.filePath(u"in.txt"_s), "x") : QString();
    if (file) {
        f.driver.EncryptFile(recipient, u"-eat"_s, input);
    } else {
        QVERIFY(f.driver.EncryptMessage(recipient, u"-eatw"_s));
    }

    const QString fileWord = file ? input : f.pgpFolder + u"/nimbrel.out"_s;
    // Comparing from the file name onwards leaves the program and options out, since they do not
    // depend on the quoting. The command line is printed on failure because the quotes are hard to
    // judge otherwise.
    QVERIFY2(f.runner.commandLines.first().endsWith(fileWord + u" "_s + lastText),
             qPrintable(f.runner.commandLines.first()));
    // Skips the program, the options and the file, which leaves the user IDs.
    QCOMPARE(f.runs().first().mid(3), userIds);
}

void TestPgpEncrypt::multipleKeysPassedAsTyped() {
    PgpFixture f;
    QFile::remove(f.keyList());  // the multiple-keys dialog needs no key list
    f.message.setChecked(u"PGPMultiple"_s, true);
    f.message.setChecked(u"PGPSelf"_s, true);  // the dialog adds the own key itself
    f.message.setBodyText(Body);
    // The quotes group the words, so this answer makes three IDs: Bob Smith, carol and the own
    // key. The own key must come out once although "Encrypt to self" is checked too.
    f.dialogs.answerMultipleKeys(u"\"Bob Smith\" carol \"Own User <own@example.net>\""_s);
    f.driver.encryptCommand();

    QCOMPARE(f.dialogs.timesShown(ScriptedEngineDialogs::Dialog::MultipleKeys), 1);
    QCOMPARE(f.runs().first().mid(3),
             (QStringList{u"Bob Smith"_s, u"carol"_s, u"Own User <own@example.net>"_s}));
    QVERIFY(f.prompts.records.isEmpty());

    // A cancelled dialog starts no run; a fresh fixture keeps the first run out of the count.
    PgpFixture g;
    g.message.setChecked(u"PGPMultiple"_s, true);
    g.message.setBodyText(Body);
    g.dialogs.cancelMultipleKeys();
    g.driver.encryptCommand();
    QVERIFY(g.runs().isEmpty());
    QCOMPARE(g.message.bodyText(), Body);
}

void TestPgpEncrypt::obscurityDropsAndRestoresArmour() {
    PgpFixture f;
    // With obscurity on, the lines that mark a text as PGP armour are taken off after encryption
    // and must be put back before decryption.
    f.state.ObscurityOn = 1;
    f.message.setBodyText(Body);
    f.driver.encryptCommand();
    const QString obscured = f.message.bodyText();
    QVERIFY(!obscured.isEmpty());
    QVERIFY(!obscured.contains(u"-----BEGIN PGP MESSAGE-----"_s));
    QVERIFY(!obscured.contains(u"Version:"_s));
    QVERIFY(!obscured.contains(u"-----END PGP MESSAGE-----"_s));
    // The empty line that separates the armour header from the data has to go as well, or the body
    // would begin with it.
    QVERIFY(!obscured.startsWith(u"\r\n"_s));
    QCOMPARE(PgpFixture::dearmoured(obscured), (Body + u"\r\n"_s).toUtf8());

    f.driver.decryptCommand();
    const QStringList decryptRun = f.runs().last();
    // Decryption passes the file name and no options.
    QCOMPARE(decryptRun.mid(1), QStringList{f.pgpFolder + u"/nimbrel.out"_s});
    // The additional line break from encryption is still there after the round trip.
    QCOMPARE(f.message.bodyText(), Body + u"\r\n"_s);
    QVERIFY(f.prompts.records.isEmpty());
    QVERIFY(f.noPlaintextLeft());
}

// Each message joins three parts: the name of the error, the fixed middle text and a hint for the
// stage that failed. The same error can therefore appear with different hints, as "File not found"
// does for a missing key list, a missing program and a missing result.
void TestPgpEncrypt::stageFailures_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("text");
    const QString tail = u" error in the encrypt routine.  "_s;
    QTest::newRow("stage 1: no key list")
        << u"no key list"_s
        << u"File not found"_s + tail +
               u"Couldn't load PUBKEYS.OUT.  Is it in the same directory as Nimbrel?"_s;
    QTest::newRow("stage 2: PGP folder cannot be written")
        << u"unwritable folder"_s
        << u"Path not found"_s + tail + u"Couldn't create nimbrel.out in the PGP directory."_s;
    QTest::newRow("stage 3: no PGP program")
        << u"no program"_s << u"File not found"_s + tail + u"Error in shelling to PGP."_s;
    QTest::newRow("stage 4: PGP wrote nothing")
        << u"silent"_s << u"File not found"_s + tail + u"Couldn't open nimbrel.asc for input."_s;
    // An armour file left by an earlier run must not be taken for the new result, or the user
    // would send an old message.
    QTest::newRow("stage 4: an old armour file is no result")
        << u"silent with old armour"_s
        << u"File not found"_s + tail + u"Couldn't open nimbrel.asc for input."_s;
    QTest::newRow("stage 4: obscured armour too short")
        << u"short armour"_s
        << u"Input past end of file"_s + tail + u"Couldn't open nimbrel.asc for input."_s;
}

void TestPgpEncrypt::stageFailures() {
    QFETCH(QString, fault);
    QFETCH(QString, text);
    PgpFixture f;
    f.message.setBodyText(Body);
    if (fault == u"no key list"_s) {
        QFile::remove(f.keyList());
    } else if (fault == u"unwritable folder"_s) {
        // Below a plain file no folder can exist, whoever runs the test.
        f.state.PgpPath = f.writeFile(f.dir.filePath(u"plain"_s), "") + u"/pgp"_s;
    } else if (fault == u"no program"_s) {
        QFile::remove(f.pgpFolder + u"/nmpgp.pif"_s);
    } else if (fault == u"short armour"_s) {
        f.state.ObscurityOn = 1;
        // The script gets the options as $1 and the file as $2, and ${2%.out}.asc turns
        // nimbrel.out into nimbrel.asc. PGP thus seems to succeed but leaves a single line, fewer
        // than the removal of the armour lines needs to read.
        f.writeFile(f.dir.filePath(u"short"_s),
                    "#!/bin/sh\nprintf 'only one line\\n' > \"${2%.out}.asc\"\n");
        // QFile::copy does not overwrite, so the launcher already there has to be removed first.
        QFile::remove(f.pgpFolder + u"/nmpgp.pif"_s);
        QFile::copy(f.dir.filePath(u"short"_s), f.pgpFolder + u"/nmpgp.pif"_s);
        // Without the execute bit the script could not be started, and the test would fail at
        // stage 3 instead of stage 4.
        QFile::setPermissions(f.pgpFolder + u"/nmpgp.pif"_s,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        // The launcher inherits this process's environment and reads its mode from there.
        qputenv("FAKE_PGP_MODE", "silent");
        if (fault.endsWith(u"old armour"_s)) {
            f.writeFile(f.pgpFolder + u"/nimbrel.asc"_s, "-----BEGIN PGP MESSAGE-----\nold\n");
        }
    }
    f.driver.encryptCommand();

    QCOMPARE(f.prompts.messageTexts(), QStringList{text});
    QCOMPARE(f.prompts.records.first().icon, PromptIcon::Exclamation);
    QCOMPARE(f.prompts.records.first().title, u"Nimbrel"_s);
    // Whichever stage fails, the user keeps the typed text.
    QCOMPARE(f.message.bodyText(), Body);
    QVERIFY(f.noPlaintextLeft());
    // The busy state must end after a failure too, because commands given while the driver is busy
    // are dropped.
    QVERIFY(!f.driver.busy());
}

void TestPgpEncrypt::hostileUserIdIsOneArgument() {
    PgpFixture f;
    // A user ID that closes the quotes around it and adds an option of its own.
    const QString injected = u"Mallory <m@example.org>\" -o "_s +
                             f.dir.filePath(u"important.conf"_s) + u" \"m@example.org"_s;
    // The text comes from the To: field and is also found in the key list.
    f.writeFile(f.keyList(),
                standInListing() + "pub  1024/99999999 1996/01/01 " + injected.toUtf8() + "\n");
    // The encrypt command takes its recipient from To:, so the text enters the same way as one
    // typed by the user.
    f.message.setToText(injected);
    f.message.setBodyText(Body);
    f.driver.encryptCommand();
    // With "Encrypt to self" the recipient's bracketed part is one argument, the own key another.
    f.message.setChecked(u"PGPSelf"_s, true);
    // The first run replaced the body with armour, so the plain text is set again.
    f.message.setBodyText(Body);
    f.driver.encryptCommand();
    // A file's user ID is one argument too.
    f.message.setChecked(u"PGPFile"_s, true);
    f.prompts.fileAnswers.enqueue(f.writeFile(f.dir.filePath(u"in.txt"_s), "x"));
    f.driver.encryptCommand();
    // ... and the key chooser hands it to the key-ring commands.
    f.dialogs.answerKeyChooser(injected);
    f.driver.deleteKey();

    // This file would exist if the -o inside the user ID had been read as an option.
    QVERIFY(!QFile::exists(f.dir.filePath(u"important.conf"_s)));
    const QList<QStringList> runs = f.runs();
    QCOMPARE(runs.size(), 5);  // three encryptions, delete, the key list after it
    const QString own = u"Own User <own@example.net>"_s;
    QCOMPARE(runs.at(0).mid(3), QStringList{injected});
    // The bracketed part is taken from the first < to the end of the text, with the quotes and the
    // -o still inside, and it still arrives as one argument.
    QCOMPARE(runs.at(1).mid(3),
             (QStringList{injected.mid(injected.indexOf(u'<')), u"<own@example.net>"_s}));
    QCOMPARE(runs.at(2).mid(3), (QStringList{injected, own}));
    // Only the program name is skipped here, so that the key-ring option is compared as well.
    QCOMPARE(runs.at(3).mid(1), (QStringList{u"-kr"_s, injected}));
}

void TestPgpEncrypt::os2PauseFollowsRuns() {
    using Dialog = ScriptedEngineDialogs::Dialog;
    PgpFixture f;
    f.message.setBodyText(Body);
    f.state.Os2DelayFlag = u"TRUE"_s;  // only the exact text "true" is on
    f.driver.encryptCommand();
    QCOMPARE(f.dialogs.timesShown(Dialog::Os2Pause), 0);

    f.state.Os2DelayFlag = u"true"_s;
    f.driver.decryptCommand();
    QCOMPARE(f.dialogs.timesShown(Dialog::Os2Pause), 1);
    // The key listing has no pause of its own.
    f.driver.RefreshKeyList();
    QCOMPARE(f.dialogs.timesShown(Dialog::Os2Pause), 1);
    // The third run is the key listing, so the unchanged pause count does not come from a listing
    // that never ran.
    QCOMPARE(f.runs().size(), 3);
}

// A command given while PGP runs is dropped rather than queued: one run is recorded at the end
// although five commands were given.
void TestPgpEncrypt::secondRunWaitsItsTurn() {
    PgpFixture f;
    f.message.setBodyText(Body);
    qputenv("FAKE_PGP_MODE", "sleep:0.8");
    // The spy has to be connected before the command, or it would miss the change to busy.
    QSignalSpy busySpy(&f.driver, &PgpDriver::busyChanged);
    int ticks = 0;
    bool busyDuringRun = false;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        // The third tick comes about 60 ms after the start, well inside the run of 0.8 seconds.
        // The equality makes the block run once.
        if (++ticks == 3) {
            busyDuringRun = f.driver.busy();
            // Chosen while PGP runs: each returns at once, starting nothing.
            f.driver.encryptCommand();
            f.driver.decryptCommand();
            f.driver.RefreshKeyList();
            f.driver.EncryptMessage(Bob, u"-eatw"_s);
        }
    });
    timer.start(20);
    // This call returns after the run has ended, yet timer events are served meanwhile; otherwise
    // the block above could not act during it.
    f.driver.encryptCommand();
    timer.stop();

    QVERIFY(busyDuringRun);
    // At 20 ms a tick, 0.8 seconds allow about 40 ticks; asking for 15 leaves room for a slow
    // machine.
    QVERIFY2(ticks >= 15, "the event loop kept running while PGP ran");
    QCOMPARE(f.runs().size(), 1);
    // One change to busy and one back: the dropped commands must not signal anything.
    QCOMPARE(busySpy.size(), 2);
    QCOMPARE(busySpy.at(0).at(0).toBool(), true);
    QCOMPARE(busySpy.at(1).at(0).toBool(), false);
    QVERIFY(!f.driver.busy());
    QCOMPARE(PgpFixture::dearmoured(f.message.bodyText()), (Body + u"\r\n"_s).toUtf8());
}

// A core application is enough, because the dialogs are scripted and the timer needs just an event
// loop.
QTEST_GUILESS_MAIN(TestPgpEncrypt)
#include "test_pgp_encrypt.moc"
