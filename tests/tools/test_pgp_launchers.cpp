// nimbrel-pgp run through the launchers nmpgp.pif and nmpgpx.pif, as the program runs it,
// against real GnuPG in a throwaway home.

#include <sys/stat.h>

#include <QtTest>
#include <memory>

#include "core/pgp/KeyListReader.h"
#include "tests/support/GnupgHome.h"
#include "tests/support/SmallDisk.h"

using namespace nimbrel;

namespace {

// Runs the PGP command-line program, for the most part through its launchers, and checks exit
// codes, messages and files, with gpg as an independent witness for keys, packets and signatures.
// initTestCase() builds one key ring holding Alice and Bob and exports Carol's public key from
// another ring. The tests share that ring, so one that adds Carol has to take her out again, while
// init() gives each test a work folder of its own. Batch runs go through pgp(), which collects a
// PgpRun; tests of terminal behaviour use startInTerminal() and waitForText().
struct PgpRun {
    // Stays -1 when the run timed out or crashed, a value that no test expects.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QString launcherPath(const QString& name) {
    // With NIMBREL_SOURCE_DIR unset this gives "/data/...", which initTestCase() catches by
    // checking that both launchers are executable.
    return qEnvironmentVariable("NIMBREL_SOURCE_DIR") + QStringLiteral("/data/") + name;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that can't be opened reads as empty, so a missing output shows up as a failed
    // comparison in the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data) {
    QFile file(path);
    // Opening with WriteOnly alone empties an existing file first. A short write counts as failure
    // too.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

int fileMode(const QString& path) {
    struct stat status {};
    // The mask drops the file type and keeps the permission bits: a regular file with st_mode
    // 0100600 gives 0600. A missing file gives -1, which equals no mode.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0
               ? static_cast<int>(status.st_mode & 07777)
               : -1;
}

// A message body as the program writes it: CRLF lines, tabs, non-ASCII text.
QByteArray sampleBody() {
    // The BEGIN line near the end has no END line to match; text that merely looks like armour has
    // to come through a round trip unchanged.
    return QByteArrayLiteral(
        "::\r\nRequest-Remailing-To: final@example.org\r\n\r\n"
        "Tab\there, Umlaut \xc3\xa4, and a \"quoted\" word.\r\n"
        "-----BEGIN PGP MESSAGE-----\r\nnot really armour\r\n");
}

// The sample body as the receiving PGP writes a message made in text mode: with the line ends
// of this system.
QByteArray sampleBodyAsText() {
    return sampleBody().replace("\r\n", "\n");
}

// Starts a command inside a pseudo terminal (script(1)), as in a user's terminal window.
std::unique_ptr<QProcess> startInTerminal(const QStringList& command,
                                          const QProcessEnvironment& environment) {
    // script hands the command to a shell as one string, so each word is put in single quotes and
    // a quote inside it is written as '\''. The word it's becomes 'it'\''s'. The loop takes copies
    // because replace() changes the word in place.
    QStringList quoted;
    for (QString word : command) {
        quoted.append(QLatin1Char('\'') + word.replace(QLatin1String("'"), QLatin1String("'\\''")) +
                      QLatin1Char('\''));
    }
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // -e passes on the command's own exit code, which the tests compare, and -q keeps script's
    // start and end messages out of the output. The typescript file goes to /dev/null, as the
    // tests read the terminal through the pipe.
    process->start(QStringLiteral("script"),
                   {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                    quoted.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
    return process;
}

// Reads the terminal's output until it shows text; false when the command ends first.
bool waitForText(QProcess& process, const QByteArray& text, QByteArray& seen) {
    // The text can arrive split over two reads, so everything collected so far is searched each
    // time. After a failure seen still holds what was shown, which the callers print.
    while (!seen.contains(text)) {
        // This is false after a minute of silence as well as at the end of the command. The limit
        // starts anew with each piece of output.
        if (!process.waitForReadyRead(60000)) {
            return false;
        }
        seen += process.readAll();
    }
    return true;
}

// A final newline yields an empty last element: "a\nb\n" becomes "a", "b" and "". Carriage returns
// are kept.
QStringList lines(const QByteArray& text) {
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

}  // namespace

// Qt Test runs the tests in the order of their declaration, with init() before each function and
// each data row. The key ring outlives them all: keyCommands() and
// asksOnTheTerminalBeforeRemoving() therefore end by removing Carol, since the tests that look at
// a whole listing expect exactly two keys.
class TestPgpLaunchers : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void encryptThenDecrypt_data();
    void encryptThenDecrypt();
    void remailerLayerNamesNoProgram_data();
    void remailerLayerNamesNoProgram();
    void eyesOnlyIsShownNotSaved();
    void conventionalEncryption();
    void clearSignature();
    void keyListingIsReadBack_data();
    void keyListingIsReadBack();
    void keyCommands();
    void keyListingToAFullDiskFails();
    void unknownUserIdFails_data();
    void unknownUserIdFails();
    void obscurityRoundTrip();
    void decryptNeverOverwritesItsInput();
    void launchersEndWithoutTerminal_data();
    void launchersEndWithoutTerminal();
    void launcherFindsTheProgram();
    void handsOverWhatItDoesNotDoItself();
    void keepsItsTerminalOpenUntilEnter();
    void autoCloseLauncherEndsInATerminal();
    void asksOnTheTerminalBeforeRemoving();

  private:
    // Runs a launcher (a name in data/ or a path) in the work folder, in batch mode.
    PgpRun pgp(const QStringList& arguments, const QString& launcher,
               const QProcessEnvironment& environment) const;
    // The short form for ordinary runs: the launcher that doesn't wait for Enter, and the batch
    // environment without a pass phrase.
    PgpRun pgp(const QStringList& arguments,
               const QString& launcher = QStringLiteral("nmpgpx.pif")) const {
        return pgp(arguments, launcher, pgpEnvironment());
    }
    QProcessEnvironment pgpEnvironment() const;
    QProcessEnvironment withPassphraseFile(const QString& name, const QByteArray& phrase) const;
    // The path is good for the running test only, as init() replaces the folder.
    QString work(const QString& name) const { return m_work->filePath(name); }
    // The first user ID of every key, in the order gpg lists them.
    QStringList gpgFirstUserIds() const;

    // Made once in initTestCase() and shared; changes to the ring carry over from test to test.
    std::unique_ptr<GnupgHome> m_home;
    // Assigning a new folder in init() deletes the previous one with its files.
    std::unique_ptr<QTemporaryDir> m_work;
    // The last eight characters of what makeKey() returned serve as the short key ID, on the
    // command line and in listings.
    QString m_alice;        // ed25519: a key size of three digits
    QString m_bob;          // rsa1024, two user IDs
    QByteArray m_carolKey;  // a public key from another ring, as a key received by mail
};

void TestPgpLaunchers::initTestCase() {
    ::umask(022);  // output files must be 0600 even where new files are world-readable
    // These checks come first, so that a missing tool or build is reported as such and not as a
    // string of failed encryptions.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gpg")).isEmpty(), "gpg not found");
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_PGP")).isExecutable(),
             "NIMBREL_PGP does not name the built nimbrel-pgp");
    QVERIFY(QFileInfo(launcherPath(QStringLiteral("nmpgp.pif"))).isExecutable());
    QVERIFY(QFileInfo(launcherPath(QStringLiteral("nmpgpx.pif"))).isExecutable());
    m_home = std::make_unique<GnupgHome>();
    QVERIFY(m_home->isValid());
    m_alice = m_home->makeKey(QStringLiteral("Alice Anders <alice@example.org>"),
                              QStringLiteral("future-default"));
    QVERIFY(!m_alice.isEmpty());
    m_bob =
        m_home->makeKey(QStringLiteral("Bob Brown <bob@example.net>"), QStringLiteral("rsa1024"));
    QVERIFY(!m_bob.isEmpty());
    // The second user ID lets a test find Bob by an ID that is not his first, and gives the
    // listing a key that takes two lines.
    QVERIFY(m_home->addUserId(m_bob, QStringLiteral("Bob B. <bob@other.example>")));
    // This ring ends with the function. Only the armoured export is kept, so the shared ring
    // doesn't know Carol until a test adds her.
    GnupgHome other;
    QVERIFY(
        !other.makeKey(QStringLiteral("Carol Clark <carol@example.com>"), QStringLiteral("rsa1024"))
             .isEmpty());
    QCOMPARE(
        other.gpg({QStringLiteral("--armor"), QStringLiteral("--export"), QStringLiteral("carol")},
                  &m_carolKey),
        0);
}

void TestPgpLaunchers::init() {
    // The tests reuse names such as nimbrel.out and nimbrel.asc; in a common folder the output of
    // one test or row could pass for that of the next.
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
}

void TestPgpLaunchers::remailerLayerNamesNoProgram_data() {
    QTest::addColumn<QString>("userId");
    QTest::newRow("an address") << QStringLiteral("<alice@example.org>");
    QTest::newRow("a name looked up in the ring") << QStringLiteral("BOB BROWN");
}

// With the remailer-layer variable set the armour has no header line and the literal packet no
// file name; -eatw does the rest as always (text mode, the input wiped).
void TestPgpLaunchers::remailerLayerNamesNoProgram() {
    QFETCH(QString, userId);
    const QString input = work(QStringLiteral("nimbrel.out"));
    QVERIFY(writeAll(input, sampleBody()));
    QProcessEnvironment environment = pgpEnvironment();
    environment.insert(QStringLiteral("NIMBREL_PGP_REMAILER_LAYER"), QStringLiteral("1"));
    const PgpRun encrypted =
        pgp({QStringLiteral("-eatw"), input, userId}, QStringLiteral("nmpgpx.pif"), environment);
    QVERIFY2(encrypted.exitCode == 0, encrypted.err.constData());
    QVERIFY(!QFile::exists(input));
    const QString output = work(QStringLiteral("nimbrel.asc"));
    const QByteArray armour = readAll(output);
    // Two newlines right after the BEGIN line mean an empty header block. Base64 has no colon, so
    // a ": " anywhere could only come from a header such as "Version: ".
    QVERIFY2(armour.startsWith("-----BEGIN PGP MESSAGE-----\n\n") && !armour.contains(": "),
             armour.constData());
    QByteArray packets;
    // gpg decrypts with the ring's secret key while it lists, which is what makes the literal
    // packet inside visible. "mode t" marks text, and the empty name shows that no file name was
    // stored.
    m_home->gpg({QStringLiteral("--list-packets"), output}, &packets);
    QVERIFY2(packets.contains("mode t") && packets.contains("name=\"\""), packets.constData());

    const PgpRun decrypted = pgp({output});
    QVERIFY2(decrypted.exitCode == 0, decrypted.err.constData());
    // The result is called nimbrel although the packet names no file: the name comes from
    // nimbrel.asc without its extension.
    QCOMPARE(readAll(work(QStringLiteral("nimbrel"))), sampleBodyAsText());
}

void TestPgpLaunchers::cleanupTestCase() {
    m_home.reset();
}

QProcessEnvironment TestPgpLaunchers::pgpEnvironment() const {
    QProcessEnvironment environment = m_home->environment();
    // Batch mode keeps the program from asking. In conventionalEncryption() a missing pass phrase
    // is then an error, and in keyCommands() -kr removes a key without its (y/N) question.
    environment.insert(QStringLiteral("NIMBREL_PGP_BATCH"), QStringLiteral("1"));
    return environment;
}

QProcessEnvironment TestPgpLaunchers::withPassphraseFile(const QString& name,
                                                         const QByteArray& phrase) const {
    QProcessEnvironment environment = pgpEnvironment();
    // If the file can't be written the variable is left out, and a test can tell by looking for it
    // in the result.
    if (writeAll(work(name), phrase + '\n')) {
        environment.insert(QStringLiteral("NIMBREL_PGP_PASSPHRASE_FILE"), work(name));
    }
    return environment;
}

PgpRun TestPgpLaunchers::pgp(const QStringList& arguments, const QString& launcher,
                             const QProcessEnvironment& environment) const {
    QProcess process;
    process.setProcessEnvironment(environment);
    // Relative names end up in the test's folder, including the owned-marker file that a shell
    // would create in unknownUserIdFails().
    process.setWorkingDirectory(m_work->path());
    // A slash marks a path that is used as it stands, such as a copy made by a test; a bare name
    // like nmpgp.pif is looked up in data/.
    process.start(launcher.contains(QLatin1Char('/')) ? launcher : launcherPath(launcher),
                  arguments);
    // A program that tries to read an answer gets end of file at once instead of holding the test
    // up until the time limit.
    process.closeWriteChannel();
    PgpRun run;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    // The output is collected after a failed or timed-out run too, so that the test can show it.
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QStringList TestPgpLaunchers::gpgFirstUserIds() const {
    QByteArray listing;
    m_home->gpg({QStringLiteral("--with-colons"), QStringLiteral("--list-keys")}, &listing);
    QStringList userIds;
    bool wantUserId = false;
    for (const QByteArray& line : listing.split('\n')) {
        // A pub line arms the flag and the first uid line after it clears it, so further IDs of
        // the same key are passed over. The sequence pub, uid A, pub, uid B1, uid B2 gives A and
        // B1.
        if (line.startsWith("pub:")) {
            wantUserId = true;
        } else if (wantUserId && line.startsWith("uid:")) {
            // Field 10, with gpg's \x3a escapes for colons (none in these IDs).
            userIds.append(QString::fromUtf8(line.split(':').value(9)));
            wantUserId = false;
        }
    }
    return userIds;
}

void TestPgpLaunchers::encryptThenDecrypt_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("userIds");  // each names another key
    QTest::addColumn<bool>("wiped");
    QTest::addColumn<bool>("signedToo");
    QTest::addColumn<QString>("outputName");
    // In these rows w goes with a wiped input, s with a signature, and a with an .asc file instead
    // of .pgp. The letter t has no column: the test looks for it in the options to choose the
    // expected line ends.
    QTest::newRow("-eatw to two keys")
        << "-eatw"
        << QStringList{QStringLiteral("<alice@example.org>"), QStringLiteral("BOB BROWN")} << true
        << false << "nimbrel.asc";
    // "bob@other" is just a piece of Bob's second user ID, so both a partial match and a match
    // beyond the first ID are needed.
    QTest::newRow("-eatws, second user ID")
        << "-eatws" << QStringList{QStringLiteral("bob@other")} << true << true << "nimbrel.asc";
    QTest::newRow("-eat keeps the input, key ID")
        << "-eat" << QStringList{QStringLiteral("0x") + m_alice.right(8)} << false << false
        << "nimbrel.asc";
    // With neither a nor t the message is binary and the CRLF line ends must survive the round
    // trip.
    QTest::newRow("-e writes binary .pgp")
        << "-e" << QStringList{QStringLiteral("Bob Brown <bob@example.net>")} << false << false
        << "nimbrel.pgp";
}

void TestPgpLaunchers::encryptThenDecrypt() {
    QFETCH(QString, options);
    QFETCH(QStringList, userIds);
    QFETCH(bool, wiped);
    QFETCH(bool, signedToo);
    QFETCH(QString, outputName);

    QVERIFY(writeAll(work(QStringLiteral("nimbrel.out")), sampleBody()));
    const PgpRun encrypted =
        pgp(QStringList{options, work(QStringLiteral("nimbrel.out"))} + userIds);
    QVERIFY2(encrypted.exitCode == 0, encrypted.err.constData());
    const QString output = work(outputName);
    // Under the umask of 022 a file created in the ordinary way would be 0644, so 0600 shows that
    // the program restricts it itself.
    QCOMPARE(fileMode(output), 0600);
    QCOMPARE(QFile::exists(work(QStringLiteral("nimbrel.out"))), !wiped);
    if (outputName.endsWith(QLatin1String(".asc"))) {
        const QStringList armour = lines(readAll(output));
        QCOMPARE(armour.at(0), QStringLiteral("-----BEGIN PGP MESSAGE-----"));
        QVERIFY(armour.at(1).startsWith(QLatin1String("Version: ")));
        QCOMPARE(armour.at(2), QString());
        QVERIFY(armour.contains(QStringLiteral("-----END PGP MESSAGE-----")));
    }
    QByteArray packets;
    m_home->gpg({QStringLiteral("--list-packets"), output}, &packets);
    // There is one such packet for each recipient key: the row with Alice and Bob needs two, the
    // others one.
    QCOMPARE(packets.count(":pubkey enc packet:"), userIds.size());

    const PgpRun decrypted = pgp({output});
    QVERIFY2(decrypted.exitCode == 0, decrypted.err.constData());
    QCOMPARE(readAll(work(QStringLiteral("nimbrel"))),
             options.contains(u't') ? sampleBodyAsText() : sampleBody());
    QCOMPARE(fileMode(work(QStringLiteral("nimbrel"))), 0600);
    // The comparison works both ways: the signature line must be there for -eatws and must be
    // absent from the other rows. No signer is named, and Alice's key is expected to sign.
    QCOMPARE(decrypted.err.contains("Good signature from user \"Alice Anders"), signedToo);
}

void TestPgpLaunchers::eyesOnlyIsShownNotSaved() {
    QVERIFY(writeAll(work(QStringLiteral("eyes.out")), sampleBody()));
    const PgpRun encrypted = pgp({QStringLiteral("-eatmw"), work(QStringLiteral("eyes.out")),
                                  QStringLiteral("bob@example.net")});
    QVERIFY2(encrypted.exitCode == 0, encrypted.err.constData());
    const PgpRun shown = pgp({work(QStringLiteral("eyes.asc"))});
    QCOMPARE(shown.exitCode, 0);
    // The m in -eatmw is what changes the outcome: the text goes to standard output, and the file
    // that decryption otherwise leaves must not appear.
    QVERIFY(shown.out.contains(sampleBodyAsText()));
    QVERIFY(!QFile::exists(work(QStringLiteral("eyes"))));
}

void TestPgpLaunchers::conventionalEncryption() {
    const QString input = work(QStringLiteral("nimbrel.out"));
    QVERIFY(writeAll(input, sampleBody()));
    const QProcessEnvironment rightPhrase =
        withPassphraseFile(QStringLiteral("right"), "correct horse");
    const QProcessEnvironment wrongPhrase =
        withPassphraseFile(QStringLiteral("wrong"), "battery staple");
    QVERIFY(rightPhrase.contains(QStringLiteral("NIMBREL_PGP_PASSPHRASE_FILE")));

    // Batch mode without a pass phrase fails and leaves the input alone.
    const PgpRun refused = pgp({QStringLiteral("-catw"), input, QStringLiteral("anyone")});
    QVERIFY(refused.exitCode != 0);
    QVERIFY(refused.err.contains("pass phrase"));
    QVERIFY(QFile::exists(input));
    QVERIFY(!QFile::exists(work(QStringLiteral("nimbrel.asc"))));

    // The user ID the program appends is not needed and not looked up.
    const PgpRun encrypted = pgp({QStringLiteral("-catw"), input, QStringLiteral("anyone")},
                                 QStringLiteral("nmpgp.pif"), rightPhrase);
    QVERIFY2(encrypted.exitCode == 0, encrypted.err.constData());
    QVERIFY(!QFile::exists(input));
    QByteArray packets;
    // Listing the packets makes gpg want the pass phrase. Cancelling the question keeps it from
    // waiting for one and still shows the outer packets; its exit code is left unchecked for that
    // reason.
    m_home->gpg({QStringLiteral("--list-packets"), QStringLiteral("--pinentry-mode"),
                 QStringLiteral("cancel"), work(QStringLiteral("nimbrel.asc"))},
                &packets);
    QVERIFY(packets.contains(":symkey enc packet:"));
    // With no public-key packet present, the message depends on the pass phrase alone and "anyone"
    // was not used as a recipient.
    QVERIFY(!packets.contains(":pubkey enc packet:"));

    // The wrong phrase is tried first: as long as no good run has written nimbrel, its absence
    // proves that the failed one left no output.
    const PgpRun wrong =
        pgp({work(QStringLiteral("nimbrel.asc"))}, QStringLiteral("nmpgpx.pif"), wrongPhrase);
    QVERIFY(wrong.exitCode != 0);
    QVERIFY(!QFile::exists(work(QStringLiteral("nimbrel"))));
    const PgpRun right =
        pgp({work(QStringLiteral("nimbrel.asc"))}, QStringLiteral("nmpgpx.pif"), rightPhrase);
    QVERIFY2(right.exitCode == 0, right.err.constData());
    QCOMPARE(readAll(work(QStringLiteral("nimbrel"))), sampleBodyAsText());
}

void TestPgpLaunchers::clearSignature() {
    const QString input = work(QStringLiteral("nimbrel.out"));
    // -sta has no w, so this input is still there for the run with the unknown signer at the end.
    QVERIFY(writeAll(input, "Signed text.\r\nSecond line.\r\n"));
    const PgpRun signedRun = pgp({QStringLiteral("-sta"), QStringLiteral("+clearsig=on"), input,
                                  QStringLiteral("-u"), QStringLiteral("Alice Anders")});
    QVERIFY2(signedRun.exitCode == 0, signedRun.err.constData());
    const QString signedFile = work(QStringLiteral("nimbrel.asc"));
    QCOMPARE(fileMode(signedFile), 0600);
    const QByteArray text = readAll(signedFile);
    QVERIFY(text.startsWith("-----BEGIN PGP SIGNED MESSAGE-----"));
    QVERIFY(text.contains("Signed text."));
    // gpg checks the signature on its own, so the program is not the only judge of what it wrote.
    QCOMPARE(m_home->gpg({QStringLiteral("--verify"), signedFile}), 0);

    QByteArray tampered = text;
    // One letter changes, x to s, and the length stays the same, so only the signature can give
    // the change away.
    tampered.replace("Signed text.", "Signed test.");
    QVERIFY(writeAll(work(QStringLiteral("tampered.asc")), tampered));
    // gpg has to reject the altered copy first; then the program's failure below is known to be
    // about the signature.
    QVERIFY(m_home->gpg({QStringLiteral("--verify"), work(QStringLiteral("tampered.asc"))}) != 0);
    const PgpRun checked = pgp({work(QStringLiteral("tampered.asc"))});
    QVERIFY(checked.exitCode != 0);
    QVERIFY(checked.err.contains("Bad signature"));

    const PgpRun noSigner = pgp({QStringLiteral("-sta"), QStringLiteral("+clearsig=on"), input,
                                 QStringLiteral("-u"), QStringLiteral("Nobody Known")});
    QVERIFY(noSigner.exitCode != 0);
    QVERIFY(noSigner.err.contains("Key not found for user ID \"Nobody Known\""));
}

void TestPgpLaunchers::keyListingIsReadBack_data() {
    QTest::addColumn<QString>("command");
    // Both spellings have to produce the same listing.
    QTest::newRow("-kv") << "-kv";
    QTest::newRow("-KV") << "-KV";
}

// The program catches the listing in a file; on a full disk the run must fail, or a cut
// listing would replace the whole one.
void TestPgpLaunchers::keyListingToAFullDiskFails() {
    SmallDisk disk;
    NIMBREL_REQUIRE_SMALL_DISK(disk);
    // The disk is filled before the program starts, so the listing finds no room for its output.
    QVERIFY(disk.fill());
    QProcess process;
    process.setProcessEnvironment(pgpEnvironment());
    process.setStandardOutputFile(disk.filePath(QStringLiteral("PUBKEYS.OUT")));
    // pgp() reads standard output through a pipe, which can't run out of disk space, so this run
    // is set up by hand with a file as its output.
    process.start(qEnvironmentVariable("NIMBREL_PGP"), {QStringLiteral("-kv")});
    QVERIFY(process.waitForFinished(60000));
    // The exit code means something only after a normal end; a crash must not count as the
    // expected failure.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Buffered output may meet the full disk only when it is flushed at the end, so the program
    // has to check that step as well for this to hold.
    QVERIFY(process.exitCode() != 0);
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(errors.contains("Can't write standard output"), errors.constData());
}

void TestPgpLaunchers::keyListingIsReadBack() {
    QFETCH(QString, command);
    const PgpRun listing = pgp({command});
    QCOMPARE(listing.exitCode, 0);
    const QStringList listed = lines(listing.out);
    QVERIFY(listed.at(0).startsWith(QStringLiteral("Key ring: '") + m_home->path()));
    QCOMPARE(listed.at(1), QStringLiteral("Type bits/keyID    Date       User ID"));
    const QStringList expected = gpgFirstUserIds();
    QCOMPARE(expected.size(), 2);
    // keyListUserIds() reads the program's listing and gpg's own listing supplies the expected
    // IDs, so the writer and the reader of the format are tested together.
    QCOMPARE(keyListUserIds(listed), expected);

    // The keys were made in initTestCase(), so their creation date is today's, in UTC.
    const QString date = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy/MM/dd"));
    // The key size is padded to keep the columns straight: three spaces before 255 and two before
    // 1024 both put the slash at column 9, counted from 0.
    QVERIFY(listed.contains(QStringLiteral("pub   255/%1 %2 Alice Anders <alice@example.org>")
                                .arg(m_alice.right(8), date)));
    // Either of Bob's IDs may come first, so the pattern leaves the rest of the name open and
    // otherBobId is worked out from gpg's order.
    const qsizetype bob = listed.indexOf(
        QRegularExpression(QStringLiteral("pub  1024/%1 %2 Bob .*").arg(m_bob.right(8), date)));
    QVERIFY2(bob > 0, listing.out.constData());
    const QString otherBobId = expected.at(1).startsWith(QLatin1String("Bob B."))
                                   ? QStringLiteral("Bob Brown <bob@example.net>")
                                   : QStringLiteral("Bob B. <bob@other.example>");
    // Further user IDs stand under the first one. "pub   255/" takes 10 characters, the key ID 8,
    // a space 1, the date 10 and another space 1, which makes 30, also the column of "User ID" in
    // the heading.
    QCOMPARE(listed.at(bob + 1), QString(30, QLatin1Char(' ')) + otherBobId);
    // Keys are counted, not user IDs: the ring has three IDs on two keys.
    QVERIFY(listed.contains(QStringLiteral("2 matching keys found.")));
}

void TestPgpLaunchers::keyCommands() {
    QVERIFY(writeAll(work(QStringLiteral("nymkey.txt")), m_carolKey));
    // gpg is asked instead of the program; it returns a non-zero code when no key matches.
    const auto carolInRing = [this] {
        return m_home->gpg({QStringLiteral("--list-keys"), QStringLiteral("carol@example.com")}) ==
               0;
    };

    const PgpRun added = pgp({QStringLiteral("-ka"), work(QStringLiteral("nymkey.txt"))});
    QVERIFY2(added.exitCode == 0, added.err.constData());
    QVERIFY(carolInRing());

    const PgpRun extracted =
        pgp({QStringLiteral("-kxa"), QStringLiteral("Carol Clark <carol@example.com>"),
             work(QStringLiteral("carol"))});
    QVERIFY2(extracted.exitCode == 0, extracted.err.constData());
    // The output name was given as "carol", and the program adds the extension.
    const QString keyFile = work(QStringLiteral("carol.asc"));
    QCOMPARE(fileMode(keyFile), 0600);
    const QStringList armour = lines(readAll(keyFile));
    QCOMPARE(armour.at(0), QStringLiteral("-----BEGIN PGP PUBLIC KEY BLOCK-----"));
    QVERIFY(armour.at(1).startsWith(QLatin1String("Version: ")));
    QCOMPARE(armour.at(2), QString());

    // Carol has to go before the extracted file is offered below, or that step could not show that
    // it added her.
    const PgpRun removed =
        pgp({QStringLiteral("-kr"), QStringLiteral("Carol Clark <carol@example.com>")});
    QVERIFY2(removed.exitCode == 0, removed.err.constData());
    QVERIFY(!carolInRing());

    // A file of keys given to decrypt: added without a terminal to ask on, and said so.
    const PgpRun offered = pgp({keyFile});
    QVERIFY2(offered.exitCode == 0, offered.err.constData());
    QVERIFY(offered.out.contains("adding them to your key ring"));
    QVERIFY(carolInRing());

    // Alice's key has a secret part, so even batch mode must refuse to remove it; gpg then
    // confirms that the secret key is still there.
    const PgpRun ownKey = pgp({QStringLiteral("-kr"), QStringLiteral("alice")});
    QVERIFY(ownKey.exitCode != 0);
    QVERIFY(ownKey.err.contains("secret"));
    QCOMPARE(m_home->gpg({QStringLiteral("--list-secret-keys"), m_alice}), 0);

    QVERIFY(writeAll(work(QStringLiteral("nokeys.txt")), "just text\n"));
    const PgpRun noKeys = pgp({QStringLiteral("-ka"), work(QStringLiteral("nokeys.txt"))});
    QVERIFY(noKeys.exitCode != 0);
    QVERIFY(noKeys.err.contains("No keys found"));
    const PgpRun unknown = pgp({QStringLiteral("-kr"), QStringLiteral("nobody@nowhere")});
    QVERIFY(unknown.exitCode != 0);

    // Brings the ring back to Alice and Bob for the tests that follow. A piece of the address is
    // enough to name the key.
    QCOMPARE(pgp({QStringLiteral("-kr"), QStringLiteral("carol@")}).exitCode, 0);
    QVERIFY(!carolInRing());
}

void TestPgpLaunchers::unknownUserIdFails_data() {
    QTest::addColumn<QString>("userId");
    QTest::newRow("no such key") << "nobody@nowhere.example";
    // An empty ID must be refused by name like any other, and not be skipped or taken to match
    // every key.
    QTest::newRow("empty user ID") << "";
    // A text that a shell would run; the marker file must never appear.
    QTest::newRow("shell text") << "x\" ; touch owned-marker ; \"";
    // This text would break out of single quotes, the row above out of double quotes, so either
    // way of passing arguments through a shell would be noticed.
    QTest::newRow("shell text, single quotes") << "x' ; touch owned-marker ; '";
}

void TestPgpLaunchers::unknownUserIdFails() {
    QFETCH(QString, userId);
    const QString input = work(QStringLiteral("nimbrel.out"));
    QVERIFY(writeAll(input, sampleBody()));
    // Bob is a good recipient and comes first, so the failure shows that one unknown ID stops the
    // whole run instead of leaving that reader out.
    const PgpRun run = pgp({QStringLiteral("-eatw"), input, QStringLiteral("bob"), userId});
    QVERIFY(run.exitCode != 0);
    QVERIFY2(
        run.err.contains(QStringLiteral("Key not found for user ID \"%1\".").arg(userId).toUtf8()),
        run.err.constData());
    QVERIFY(!QFile::exists(work(QStringLiteral("nimbrel.asc"))));
    // The w option may wipe the input only after success; here the text would otherwise be lost
    // with no encrypted copy.
    QCOMPARE(readAll(input), sampleBody());
    QVERIFY(!QFile::exists(work(QStringLiteral("owned-marker"))));
}

void TestPgpLaunchers::obscurityRoundTrip() {
    const QString input = work(QStringLiteral("nimbrel.out"));
    QVERIFY(writeAll(input, sampleBody()));
    const PgpRun encrypted = pgp({QStringLiteral("-eatw"), input, QStringLiteral("bob")});
    QVERIFY2(encrypted.exitCode == 0, encrypted.err.constData());

    // Obscurity keeps the armour without its first three lines and its END line ...
    QStringList armour = lines(readAll(work(QStringLiteral("nimbrel.asc"))));
    QCOMPARE(armour.mid(0, 3),
             QStringList({QStringLiteral("-----BEGIN PGP MESSAGE-----"),
                          QString::fromLatin1("Version: Nimbrel-PGP 2.5b (GnuPG)"), QString()}));
    // What is left starts with the base64 data, as the three lines compared above are the BEGIN
    // line, the version and the empty line.
    armour = armour.mid(3);
    armour.removeAll(QStringLiteral("-----END PGP MESSAGE-----"));
    QVERIFY(!armour.join(QString()).contains(QLatin1String("PGP MESSAGE")));
    // ... and puts them back with a version it no longer knows before decrypting.
    while (!armour.isEmpty() && armour.last().isEmpty()) {
        // The final newline leaves an empty element at the end of the list; kept, it would put
        // blank lines between the data and the new END line.
        armour.removeLast();
    }
    const QByteArray restored = "-----BEGIN PGP MESSAGE-----\r\nVersion: unknown\r\n\r\n" +
                                armour.join(QStringLiteral("\r\n")).toLatin1() +
                                "\r\n-----END PGP MESSAGE-----\r\n\r\n";
    QVERIFY(writeAll(input, restored));
    // The armour now sits in nimbrel.out, so the program has to recognise it by content rather
    // than by an .asc extension, and still derives the name nimbrel.
    const PgpRun decrypted = pgp({input});
    QVERIFY2(decrypted.exitCode == 0, decrypted.err.constData());
    QCOMPARE(readAll(work(QStringLiteral("nimbrel"))), sampleBodyAsText());
}

void TestPgpLaunchers::decryptNeverOverwritesItsInput() {
    // Without an extension the decrypted name would be the input's own.
    const QString input = work(QStringLiteral("message"));
    QVERIFY(writeAll(input, sampleBody()));
    QCOMPARE(pgp({QStringLiteral("-eat"), input, QStringLiteral("bob"), QStringLiteral("-o"),
                  input + QStringLiteral(".asc")})
                 .exitCode,
             0);
    // -eat keeps its input, and QFile::rename() doesn't replace an existing file, so the plain
    // text has to go before the encrypted file can take its name.
    QVERIFY(QFile::remove(input));
    QVERIFY(QFile::rename(input + QStringLiteral(".asc"), input));
    const QByteArray cipherText = readAll(input);
    const PgpRun refused = pgp({input});
    QVERIFY(refused.exitCode != 0);
    QVERIFY(refused.err.contains("would overwrite the input file"));
    QCOMPARE(readAll(input), cipherText);
    // The same input decrypts once another output name is given, which shows that the name alone
    // was the reason for the refusal.
    const PgpRun named = pgp({input, QStringLiteral("-o"), work(QStringLiteral("plain.txt"))});
    QVERIFY2(named.exitCode == 0, named.err.constData());
    QCOMPARE(readAll(work(QStringLiteral("plain.txt"))), sampleBodyAsText());
}

void TestPgpLaunchers::launchersEndWithoutTerminal_data() {
    QTest::addColumn<QString>("launcher");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // The launchers must hand on the program's own exit code: 0 for success, 1 for a failed
    // command and 2 for a call without arguments.
    QTest::newRow("nmpgp.pif, success") << "nmpgp.pif" << QStringList{QStringLiteral("-kv")} << 0;
    QTest::newRow("nmpgpx.pif, success") << "nmpgpx.pif" << QStringList{QStringLiteral("-kv")} << 0;
    QTest::newRow("nmpgp.pif, failure")
        << "nmpgp.pif" << QStringList{QStringLiteral("-kr"), QStringLiteral("nobody@nowhere")} << 1;
    QTest::newRow("nmpgpx.pif, usage") << "nmpgpx.pif" << QStringList{} << 2;
}

void TestPgpLaunchers::launchersEndWithoutTerminal() {
    QFETCH(QString, launcher);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const PgpRun run = pgp(arguments, launcher);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(!run.out.contains("Press Enter"));
    // Standard error must be empty exactly when the run succeeds: a stray warning fails the test,
    // and so does a failure that gives no reason.
    QCOMPARE(run.exitCode == 0, run.err.isEmpty());
}

void TestPgpLaunchers::launcherFindsTheProgram() {
    // An installed PGP directory: the launchers with nimbrel-pgp beside them, no NIMBREL_PGP.
    for (const QString& name : {QStringLiteral("nmpgp.pif"), QStringLiteral("nmpgpx.pif")}) {
        // QFile::copy() takes the permissions along, so the copies can be run.
        QVERIFY(QFile::copy(launcherPath(name), work(name)));
    }
    // A link can be removed again below without touching the built program.
    QVERIFY(QFile::link(qEnvironmentVariable("NIMBREL_PGP"), work(QStringLiteral("nimbrel-pgp"))));
    QProcessEnvironment bare = pgpEnvironment();
    // The short PATH and the missing NIMBREL_PGP leave the launcher's own folder as the place
    // where the program is to be found, even if the caller's PATH leads to another copy.
    bare.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    bare.remove(QStringLiteral("NIMBREL_PGP"));
    const PgpRun found = pgp({QStringLiteral("-kv")}, work(QStringLiteral("nmpgp.pif")), bare);
    QCOMPARE(found.exitCode, 0);
    QVERIFY(found.out.contains("2 matching keys found."));

    QVERIFY(QFile::remove(work(QStringLiteral("nimbrel-pgp"))));
    const PgpRun missing = pgp({QStringLiteral("-kv")}, work(QStringLiteral("nmpgpx.pif")), bare);
    // 127 is the shell's usual code for a command that was not found, distinct from the program's
    // own 1 and 2.
    QCOMPARE(missing.exitCode, 127);
    QVERIFY(missing.err.contains("nimbrel-pgp not found"));
}

void TestPgpLaunchers::handsOverWhatItDoesNotDoItself() {
    // nimbrel-pgp itself loads neither Qt nor GPGME: plain encryption, one gpg run, is all it
    // does; the rest goes to nimbrel-pgp-full.
    const QString built = qEnvironmentVariable("NIMBREL_PGP");
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {built});
    QVERIFY(ldd.waitForFinished(60000));
    const QByteArray libraries = ldd.readAllStandardOutput();
    // Without this check an ldd that failed and printed nothing would satisfy the two negative
    // checks below.
    QVERIFY2(libraries.contains("libc.so"), libraries.constData());
    QVERIFY2(!libraries.contains("libQt6") && !libraries.contains("libgpgme"),
             libraries.constData());

    // A copy alone encrypts, and says plainly that it cannot do the rest.
    QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("bin")));
    const QString alone = work(QStringLiteral("bin/nimbrel-pgp"));
    // A copy, not a link: nimbrel-pgp-full stands beside the built program, and a link could lead
    // back to it.
    QVERIFY(QFile::copy(built, alone));
    QVERIFY(writeAll(work(QStringLiteral("m.out")), sampleBody()));
    // -eat leaves m.out in place, and the last run of this test uses it again.
    PgpRun run = pgp({QStringLiteral("-eat"), work(QStringLiteral("m.out")),
                      QStringLiteral("alice@example.org")},
                     alone, pgpEnvironment());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(readAll(work(QStringLiteral("m.asc"))).startsWith("-----BEGIN PGP MESSAGE-----"));
    run = pgp({QStringLiteral("-kv")}, alone, pgpEnvironment());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("nimbrel-pgp: Can't start nimbrel-pgp-full: "), run.err.constData());
    QVERIFY(run.out.isEmpty());

    // Installed: the full program in libexec/nimbrel beside bin/.
    QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("libexec/nimbrel")));
    QVERIFY(QFile::link(QFileInfo(built).absolutePath() + QStringLiteral("/nimbrel-pgp-full"),
                        work(QStringLiteral("libexec/nimbrel/nimbrel-pgp-full"))));
    // The same command failed above; the link in libexec/nimbrel is all that has changed.
    run = pgp({QStringLiteral("-kv")}, alone, pgpEnvironment());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("2 matching keys found."));
    // A user ID that gpg cannot find by itself is looked up in the ring there too, and the
    // reason of a failure comes from it.
    run = pgp(
        {QStringLiteral("-eat"), work(QStringLiteral("m.out")), QStringLiteral("nobody@nowhere")},
        alone, pgpEnvironment());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("nimbrel-pgp: Key not found for user ID \"nobody@nowhere\"."),
             run.err.constData());
}

void TestPgpLaunchers::keepsItsTerminalOpenUntilEnter() {
    const auto terminal = startInTerminal(
        {launcherPath(QStringLiteral("nmpgp.pif")), QStringLiteral("-kv")}, pgpEnvironment());
    QByteArray seen;
    // The prompt comes although batch mode is on, so it depends on the launcher and the terminal,
    // not on that variable.
    QVERIFY2(waitForText(*terminal, "Press Enter to close", seen), seen.constData());
    QVERIFY(seen.contains("2 matching keys found."));
    QCOMPARE(terminal->state(), QProcess::Running);
    // The Enter key sends a carriage return, which the terminal normally turns into a newline for
    // the program.
    terminal->write("\r");
    QVERIFY(terminal->waitForFinished(60000));
    QCOMPARE(terminal->exitCode(), 0);
}

void TestPgpLaunchers::autoCloseLauncherEndsInATerminal() {
    const auto terminal = startInTerminal(
        {launcherPath(QStringLiteral("nmpgpx.pif")), QStringLiteral("-kv")}, pgpEnvironment());
    // Nothing is typed here, so a launcher that waited for Enter would run into the time limit.
    QVERIFY(terminal->waitForFinished(60000));
    QCOMPARE(terminal->exitCode(), 0);
    const QByteArray seen = terminal->readAll();
    QVERIFY(seen.contains("2 matching keys found."));
    QVERIFY(!seen.contains("Press Enter"));
}

void TestPgpLaunchers::asksOnTheTerminalBeforeRemoving() {
    QVERIFY(writeAll(work(QStringLiteral("carol.asc")), m_carolKey));
    QCOMPARE(pgp({QStringLiteral("-ka"), work(QStringLiteral("carol.asc"))}).exitCode, 0);
    QProcessEnvironment interactive = pgpEnvironment();
    // With the batch variable set the question would not be asked.
    interactive.remove(QStringLiteral("NIMBREL_PGP_BATCH"));
    const auto terminal = startInTerminal({launcherPath(QStringLiteral("nmpgpx.pif")),
                                           QStringLiteral("-kr"), QStringLiteral("carol")},
                                          interactive);
    QByteArray seen;
    QVERIFY2(waitForText(*terminal, "Are you sure you want this key removed (y/N)? ", seen),
             seen.constData());
    terminal->write("n\r");
    QVERIFY(terminal->waitForFinished(60000));
    // Saying no is not an error: the exit code is 0, and gpg confirms below that the key is still
    // in the ring.
    QCOMPARE(terminal->exitCode(), 0);
    QVERIFY(seen.contains("Carol Clark"));
    QCOMPARE(m_home->gpg({QStringLiteral("--list-keys"), QStringLiteral("carol@example.com")}), 0);
    // Takes Carol out again, this time in batch mode and so without the question.
    QCOMPARE(pgp({QStringLiteral("-kr"), QStringLiteral("carol")}).exitCode, 0);
}

// The guiless form creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestPgpLaunchers)
#include "test_pgp_launchers.moc"
