/*
 * Runs PgpDriver and ChainBuilder against a real gpg and checks what they produce with separate
 * gpg calls of the test's own. The keys are made once, in GnuPG homes below a temporary directory:
 * one for the user, one per remailer and one for a test that needs another sender. Every test then
 * gets a new state, message, driver and set of scripted dialogs, while the user's key ring lives
 * on from test to test. Commands take their input from the PlainMessage and leave their result in
 * its body and status line. Afterwards no temporary file and no unexpected prompt may remain.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "core/pgp/KeyListReader.h"
#include "core/pgp/PgpDriver.h"
#include "core/pgp/PgpFiles.h"
#include "core/remailers/ChainBuilder.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "platform/ChildProcess.h"
#include "platform/Clipboard.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

// The driver against the real front end: the launchers start nimbrel-pgp, which works on a
// throwaway GnuPG home holding keys made here.
class TestPgpGnupg : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    // Has to stay ahead of the tests that add keys. Qt Test runs the slots in the order declared
    // here, and this one expects exactly five user IDs in the ring, while
    // hostileUserIdsStayWhole() and signatureOfSinceExpiredKey() leave keys behind.
    void keyListHoldsTheRing();
    void messageRoundTrip();
    void everyTextByteSurvives();
    void clearSignatureVerifies();
    void addInsertAndRemoveKey();
    void hostileUserIdsStayWhole();
    void failedKeyRunSaysSoOnTheStatusLine_data();
    void failedKeyRunSaysSoOnTheStatusLine();
    void failureSaysWhy();
    void signatureVerdicts();
    void statusTellsOfThisMessageOnly_data();
    void statusTellsOfThisMessageOnly();
    void eyesOnlyStaysOutOfFilesAndBody();
    void encryptedChainPeelsToRecipient();
    void textModeLiteralPacket_data();
    void textModeLiteralPacket();
    void signatureOfSinceExpiredKey();

  private:
    // What one gpg run gave. The exit code keeps its -1 when gpg could not be started, and is set
    // to -1 when it crashed, so neither case passes for a success.
    struct Result {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    // Runs gpg on a home; the test's own direct use, not the driver's.
    static Result gpg(const QString& home, const QStringList& arguments,
                      const QByteArray& input = QByteArray());
    // A new GnuPG home of that name, whose agent is stopped at the end.
    QString newHome(const QString& name);
    // The helpers that check with QVERIFY2 must return void, since the macro leaves the function
    // with a plain return. It leaves the helper alone; the calling test goes on with the failure
    // recorded.
    void makeKey(const QString& home, const QString& userId);
    void copyPublicKey(const QString& from, const QString& to, const QString& userId);
    // One user ID per key of the user's ring, as gpg itself lists them: the yardstick for the key
    // list the driver writes.
    QStringList ringUserIds() const;
    QByteArray fileBytes(const QString& path) const;
    // The key ID of the encryption subkey of the first key that userId names.
    QString encryptionSubkeyId(const QString& userId) const;
    // The key IDs an armoured message is encrypted to.
    QStringList recipientKeyIds(const QString& armoured) const;
    // The stand-in Type I remailer at address: decrypts an "Encrypted: PGP" part with the
    // address's own key, obeys a "::" block and passes the rest on.
    struct Delivery {
        // The next stop, or a text in angle brackets that says what went wrong. Such a text is no
        // key of m_remailerHomes, so it ends the delivery loop and shows up in the final
        // comparison.
        QString address;
        QString body;
    };
    Delivery remail(const QString& address, const QString& body);

    QTemporaryDir m_root{QStringLiteral("/tmp/nmpgp-XXXXXX")};  // short: agent sockets live here
    QString m_home;                                             // the user's GnuPG home
    QStringList m_homes;  // every home whose agent is stopped at the end
    // From a hop's address to the home with its secret key. An address found here counts as a
    // remailer; any other is where the chain ends.
    QHash<QString, QString> m_remailerHomes;
    // Holds copies of the two launchers and is given to the driver as PgpPath.
    QString m_pgpFolder;
    // Where the key list file is written, apart from the launchers.
    QString m_programFolder;

    std::unique_ptr<AppState> m_state;
    std::unique_ptr<PlainMessage> m_message;
    std::unique_ptr<ScriptedEngineDialogs> m_dialogs;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    MemoryClipboard m_clipboard;
    SystemChildProcessRunner m_runner;
    // Declared after the objects it is built from, so it is destroyed before them.
    std::unique_ptr<PgpDriver> m_driver;
};

namespace {

// The user's own key, named by OwnKeyId. Its secret part is in the user's home, and so is Bob's,
// which lets the driver decrypt there what it has just encrypted to Bob.
const QString Alice = u"Alice Own <alice@example.org>"_s;
const QString Bob = u"Bob Smith <bob@example.org>"_s;
// In chain order: the route a message takes is compared with this list as it stands.
const QStringList Hops{u"hop1@remail.example"_s, u"hop2@remail.example"_s,
                       u"hop3@remail.example"_s};

// Goes by way of LF so that line ends that are CRLF already do not become CR CR LF: "a\r\nb\n"
// turns into "a\nb\n" and then "a\r\nb\r\n".
QString toCrlf(QString text) {
    text.replace(u"\r\n"_s, u"\n"_s);
    return text.replace(u"\n"_s, u"\r\n"_s);
}

}  // namespace

TestPgpGnupg::Result TestPgpGnupg::gpg(const QString& home, const QStringList& arguments,
                                       const QByteArray& input) {
    QProcess process;
    // The home is named outright, so these runs do not depend on GNUPGHOME. The batch, yes and
    // loopback options keep gpg from stopping to ask something no one would answer.
    process.start(u"gpg"_s, QStringList{u"--homedir"_s, home, u"--batch"_s, u"--yes"_s,
                                        u"--pinentry-mode"_s, u"loopback"_s} +
                                arguments);
    Result result;
    if (!process.waitForStarted()) {
        // Callers print err when a check fails, so it needs a text here too.
        result.err = "gpg cannot be started";
        return result;
    }
    process.write(input);
    // Commands such as --import and --verify read standard input to its end. Without the close,
    // gpg would go on waiting for more until the timeout of two minutes.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    // The exit code means nothing after a crash, so it is replaced by -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString TestPgpGnupg::newHome(const QString& name) {
    QString home = m_root.filePath(name);
    QDir().mkpath(home);
    // Open to the owner alone, as gpg expects of a home; it warns about looser permissions.
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Noted before gpg first uses the home, so that cleanupTestCase() also reaches the agent of a
    // home whose key could not be made.
    m_homes.append(home);
    return home;
}

void TestPgpGnupg::makeKey(const QString& home, const QString& userId) {
    // The algorithm and usage defaults give a signing primary key with an encryption subkey.
    // encryptionSubkeyId() looks for that subkey, and messages are encrypted to it.
    const Result made = gpg(home, {u"--passphrase"_s, u""_s, u"--quick-gen-key"_s, userId,
                                   u"future-default"_s, u"default"_s, u"never"_s});
    QVERIFY2(made.exitCode == 0, made.err.constData());
}

void TestPgpGnupg::copyPublicKey(const QString& from, const QString& to, const QString& userId) {
    const Result exported = gpg(from, {u"--armor"_s, u"--export"_s, userId});
    // An export that matches no key gives empty output, so the output is checked as well as the
    // exit code.
    QVERIFY2(exported.exitCode == 0 && !exported.out.isEmpty(), exported.err.constData());
    const Result imported = gpg(to, {u"--import"_s}, exported.out);
    QVERIFY2(imported.exitCode == 0, imported.err.constData());
}

QStringList TestPgpGnupg::ringUserIds() const {
    QStringList ids;
    const Result listed = gpg(m_home, {u"--with-colons"_s, u"--list-keys"_s});
    // Other record types leave this alone. For the records pub, fpr, uid, uid the first uid still
    // sees "pub" and is taken; the second sees "uid" and is passed over.
    QString lastRecord;
    for (const QString& line : QString::fromUtf8(listed.out).split(u'\n')) {
        const QStringList fields = line.split(u':');
        // The first user ID of each key is the one a "pub" line of the listing names.
        if (fields.first() == u"uid"_s && lastRecord != u"uid"_s) {
            // In gpg's colon format the tenth field is the user ID. A colon inside it is written
            // as \x3a, since a bare one would split the field, and has to be turned back here.
            ids.append(fields.value(9).replace(u"\\x3a"_s, u":"_s));
        }
        if (fields.first() == u"pub"_s || fields.first() == u"uid"_s) {
            lastRecord = fields.first();
        }
    }
    return ids;
}

// A file that is missing or cannot be opened reads as empty, so a key list that was not written
// looks like one without keys.
QByteArray TestPgpGnupg::fileBytes(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestPgpGnupg::initTestCase() {
    QVERIFY(m_root.isValid());
    const QString pgp = qEnvironmentVariable("NIMBREL_PGP");
    QVERIFY2(QFileInfo(pgp).isExecutable(), "NIMBREL_PGP must name the built nimbrel-pgp");
    QVERIFY2(gpg(m_root.path(), {u"--version"_s}).exitCode == 0, "gpg is needed");

    m_home = newHome(u"g"_s);
    // The launched programs inherit this, which puts nimbrel-pgp on the same ring that the test
    // inspects with --homedir.
    qputenv("GNUPGHOME", m_home.toUtf8());
    qputenv("NIMBREL_PGP_BATCH", "1");
    qunsetenv("COMSPEC");
    makeKey(m_home, Alice);
    makeKey(m_home, Bob);
    // Each remailer keeps its secret key in a home of its own; the user has its public key.
    for (int i = 0; i < Hops.size(); ++i) {
        const QString home = newHome(u"r"_s + QString::number(i + 1));
        m_remailerHomes.insert(Hops.at(i), home);
        makeKey(home, u"Remailer "_s + QString::number(i + 1) + u" <"_s + Hops.at(i) + u">"_s);
        copyPublicKey(home, m_home, Hops.at(i));
    }

    m_pgpFolder = m_root.filePath(u"pgp"_s);
    m_programFolder = m_root.filePath(u"home"_s);
    QDir().mkpath(m_pgpFolder);
    QDir().mkpath(m_programFolder);
    const QString data = qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/data/"_s;
    for (const QString& launcher : {u"nmpgp.pif"_s, u"nmpgpx.pif"_s}) {
        // QFile::copy does not overwrite, which is no hindrance in a folder made just now.
        QVERIFY(QFile::copy(data + launcher, m_pgpFolder + u"/"_s + launcher));
    }
}

// Runs before every test and every data row, so settings, prompts and queued answers do not carry
// over. The key ring does.
void TestPgpGnupg::init() {
    m_state = std::make_unique<AppState>();
    m_state->PgpPath = m_pgpFolder;
    m_state->ProgramDirectory = m_programFolder;
    // The base name of the temporary files; the error text in failureSaysWhy() shows it as
    // nimbrel.asc.
    m_state->PgpTempFile = u"nimbrel"_s;
    m_state->ViaCryptFlag = u"false"_s;
    // The user ID is stored together with its double quotes.
    m_state->OwnKeyId = u"\""_s + Alice + u"\""_s;
    m_message = std::make_unique<PlainMessage>();
    m_dialogs = std::make_unique<ScriptedEngineDialogs>(*m_state);
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_driver = std::make_unique<PgpDriver>(*m_state, *m_message, *m_dialogs, *m_prompts,
                                           m_clipboard, m_runner);
    // Writes the list from the ring as it is now. Recipients are looked up in that file, and
    // earlier tests may have changed both the ring and the file.
    m_driver->RefreshKeyList();
    QVERIFY(m_prompts->records.isEmpty());
}

// Runs after every test and data row. A test that expects a prompt must clear m_prompts->records
// itself once it has checked it, or the last comparison here fails.
void TestPgpGnupg::cleanup() {
    const PgpTempFiles files(*m_state);
    QVERIFY2(!QFile::exists(files.out()), "the plaintext T.out is gone");
    QVERIFY2(!QFile::exists(files.base), "the decrypted T is gone");
    QVERIFY(!QFile::exists(files.asc()));
    QCOMPARE(m_prompts->messageTexts(), QStringList());
}

void TestPgpGnupg::cleanupTestCase() {
    for (const QString& home : std::as_const(m_homes)) {
        // gpg starts an agent for a home that stays running after gpg has ended, so each one is
        // told to stop by name of its home.
        QProcess::execute(u"gpgconf"_s, {u"--homedir"_s, home, u"--kill"_s, u"gpg-agent"_s});
    }
}

void TestPgpGnupg::keyListHoldsTheRing() {
    const QStringList listed =
        keyListUserIds(QString::fromUtf8(fileBytes(keyListFilePath(m_programFolder))).split(u'\n'));
    QStringList expected = ringUserIds();
    // Alice, Bob and the three hops: five keys. The count guards against two listings that agree
    // because both are empty or short.
    QCOMPARE(expected.size(), 2 + Hops.size());
    QStringList sortedListed = listed;
    // Both sides are sorted because the order of the keys is not what is being tested.
    sortedListed.sort();
    expected.sort();
    QCOMPARE(sortedListed, expected);
}

void TestPgpGnupg::messageRoundTrip() {
    const QString body = u"Dear Bob,\r\n\r\nthe package is under the mat.\r\n"_s;
    m_message->setBodyText(body);
    m_message->setToText(Bob);
    m_driver->encryptCommand();
    // Kept for the last part, which decrypts it after the obscured message has taken its place in
    // the body.
    const QString armoured = m_message->bodyText();
    QVERIFY2(armoured.startsWith(u"-----BEGIN PGP MESSAGE-----\r\n"_s), qPrintable(armoured));
    QVERIFY(!armoured.contains(u"package"_s));
    QVERIFY(m_dialogs->shown.isEmpty());  // Bob was found in the key list

    // Obscurity on both sides: the armour lines are dropped and put back.
    m_state->ObscurityOn = 1;
    // The command before has replaced the body with its result, so the plain text is put back. Bob
    // is still in To:.
    m_message->setBodyText(body);
    m_driver->encryptCommand();
    QVERIFY(!m_message->bodyText().contains(u"-----"_s));
    m_driver->decryptCommand();
    // The round trip adds one line break: a body ending in "mat.\r\n" comes back ending in
    // "mat.\r\n\r\n".
    QCOMPARE(m_message->bodyText(), body + u"\r\n"_s);

    m_state->ObscurityOn = 0;
    // This message was made with its armour lines in place, so it is read with obscurity off
    // again.
    m_message->setBodyText(armoured);
    m_driver->decryptCommand();
    QCOMPARE(m_message->bodyText(), body + u"\r\n"_s);
}

void TestPgpGnupg::everyTextByteSurvives() {
    // Every byte value but NUL and the line breaks, in lines of 78, up to 30,000 characters.
    QString body;
    // Cycles through 1 to 255 without 10 and 13, which is 253 values. As 253 is 3 times 78 plus
    // 19, a value moves on by 19 columns with each cycle, and after 78 cycles it has stood in
    // every column. Blanks at a line's end and dashes at its start are thus covered too.
    int value = 1;
    int column = 0;
    while (body.size() < 30000 - 2) {
        if (value == '\n' || value == '\r') {
            ++value;
            continue;
        }
        body += QChar(value);
        value = value == 255 ? 1 : value + 1;
        if (++column == 78) {
            body += u"\r\n"_s;
            column = 0;
        }
    }
    body += u"\r\n"_s;
    m_message->setBodyText(body);
    m_message->setToText(Bob);
    m_driver->encryptCommand();
    QVERIFY(m_message->bodyText().startsWith(u"-----BEGIN PGP MESSAGE-----"_s));
    m_driver->decryptCommand();
    QCOMPARE(m_message->bodyText(), body + u"\r\n"_s);
}

void TestPgpGnupg::clearSignatureVerifies() {
    const QString body = u"I, Alice, wrote this.\r\nEvery word.\r\n"_s;
    m_message->setBodyText(body);
    m_driver->clearSignCommand();
    const QString signedText = m_message->bodyText();
    QVERIFY2(signedText.startsWith(u"-----BEGIN PGP SIGNED MESSAGE-----"_s),
             qPrintable(signedText));
    QVERIFY(signedText.contains(u"I, Alice, wrote this."_s));

    const Result good = gpg(m_home, {u"--verify"_s}, signedText.toUtf8());
    QVERIFY2(good.exitCode == 0, good.err.constData());
    QVERIFY(good.err.contains("Alice Own"));
    QString forged = signedText;
    // One changed letter, from "word" to "wort", is enough: the signature covers the text, so gpg
    // must now exit with something other than 0.
    forged.replace(u"Every word."_s, u"Every wort."_s);
    QVERIFY(gpg(m_home, {u"--verify"_s}, forged.toUtf8()).exitCode != 0);
}

void TestPgpGnupg::addInsertAndRemoveKey() {
    const QString dave = u"Dave Newman <dave@example.net>"_s;
    // Dave's key is made in a home of its own, so the user's ring gets just the public part. A key
    // with a secret part would not be removed by deleteKey().
    const QString daveHome = newHome(u"d"_s);
    makeKey(daveHome, dave);
    const Result exported = gpg(daveHome, {u"--armor"_s, u"--export"_s, dave});
    QVERIFY(exported.exitCode == 0);

    m_message->setBodyText(toCrlf(QString::fromUtf8(exported.out)));
    m_driver->addKeyFromMessage();
    QVERIFY(gpg(m_home, {u"--list-keys"_s, u"dave@example.net"_s}).exitCode == 0);
    // Reads the file anew on each call, and so sees what adding and removing have just done to it.
    const auto listedIds = [this] {
        return keyListUserIds(
            QString::fromUtf8(fileBytes(keyListFilePath(m_programFolder))).split(u'\n'));
    };
    QVERIFY(listedIds().contains(dave));

    m_message->setBodyText(u"My friend's key:\r\n\r\nCheers\r\n"_s);
    // "My friend's key:" has 16 characters and its line break 2, so the caret stands at the start
    // of the empty line. The key block must land there, with "\r\n\r\nCheers" following its last
    // line.
    m_message->setCaretPosition(18);
    m_dialogs->answerKeyChooser(dave);
    m_driver->insertKey();
    const QString body = m_message->bodyText();
    QVERIFY(body.startsWith(u"My friend's key:\r\n-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n"_s));
    QVERIFY(body.endsWith(u"-----END PGP PUBLIC KEY BLOCK-----\r\n\r\nCheers\r\n"_s));
    // insertKey() puts the block on the clipboard as well; gpg then reads that copy to show that
    // it really is Dave's key.
    QVERIFY(body.contains(m_clipboard.text()));
    const Result shown =
        gpg(m_home, {u"--show-keys"_s, u"--with-colons"_s}, m_clipboard.text().toUtf8());
    QVERIFY2(shown.out.contains("dave@example.net"), shown.err.constData());

    m_dialogs->answerKeyChooser(dave);
    m_driver->deleteKey();
    QVERIFY(gpg(m_home, {u"--list-keys"_s, u"dave@example.net"_s}).exitCode != 0);
    QVERIFY(!listedIds().contains(dave));
    // Bob still being there shows that the removal took Dave's key and not the whole list.
    QVERIFY(listedIds().contains(Bob));
}

QString TestPgpGnupg::encryptionSubkeyId(const QString& userId) const {
    const Result listed = gpg(m_home, {u"--with-colons"_s, u"--list-keys"_s, u"*"_s + userId});
    for (const QString& line : QString::fromUtf8(listed.out).split(u'\n')) {
        const QStringList fields = line.split(u':');
        // In a "sub" record the field at index 11 holds the capabilities, where "e" stands for
        // encryption, and the one at index 4 the key ID. Without a match the result is an empty
        // string.
        if (fields.first() == u"sub"_s && fields.value(11).contains(u'e')) {
            return fields.value(4);
        }
    }
    return QString();
}

QStringList TestPgpGnupg::recipientKeyIds(const QString& armoured) const {
    QStringList ids;
    const Result packets = gpg(m_home, {u"--list-packets"_s}, armoured.toUtf8());
    // A message holds one such packet per recipient, so comparing the result with a list of one ID
    // also shows that nobody else can open it. The 16 hex digits are the same long form that
    // encryptionSubkeyId() returns.
    static const QRegularExpression encryptedTo(u":pubkey enc packet: .* keyid ([0-9A-F]{16})"_s);
    for (const QString& line : QString::fromUtf8(packets.out).split(u'\n')) {
        if (const QRegularExpressionMatch match = encryptedTo.match(line); match.hasMatch()) {
            ids.append(match.captured(1));
        }
    }
    return ids;
}

void TestPgpGnupg::hostileUserIdsStayWhole() {
    // A user ID that closes its quotes and names an output file, and one whose line break
    // would forge a listing line for a friend's key.
    const QString conf = m_root.filePath(u"important.conf"_s);
    // Creates the file empty. Its size staying 0 is the later proof that no command took the name
    // for an output file.
    QVERIFY(QFile(conf).open(QIODevice::WriteOnly));
    const QString mallory = u"Mallory <m@example.org>\" -o "_s + conf + u" \"m@example.org"_s;
    const QString forged = u"pub  1024/DEADBEEF 2020/01/01 Friend <friend@example.org>"_s;
    const QString evil = u"Evil <evil@example.org>\n"_s + forged;
    // Neither key is taken out again, so both are in the ring for the tests that follow.
    makeKey(m_home, mallory);
    makeKey(m_home, evil);
    m_driver->RefreshKeyList();

    const QStringList listing =
        QString::fromUtf8(fileBytes(keyListFilePath(m_programFolder))).split(u'\n');
    QVERIFY(!listing.contains(forged));
    const QStringList entries = keyListUserIds(listing);
    // In the listing the line break appears as a backslash and an "n", which keeps the whole user
    // ID on one line.
    const QString evilEntry = u"Evil <evil@example.org>\\n"_s + forged;
    QVERIFY2(entries.contains(evilEntry), qPrintable(listing.join(u'\n')));
    QVERIFY(entries.contains(mallory));
    QVERIFY(!entries.contains(u"Friend <friend@example.org>"_s));

    // Typed into To: (and found in the list as it stands): one user ID, and no file written.
    m_message->setToText(mallory);
    m_message->setBodyText(u"for Mallory\r\n"_s);
    m_driver->encryptCommand();
    QCOMPARE(QFileInfo(conf).size(), 0);
    // The tail of the user ID must not have become a file name either.
    QVERIFY(!QFile::exists(m_root.filePath(u"m@example.org"_s)));
    QCOMPARE(recipientKeyIds(m_message->bodyText()), QStringList{encryptionSubkeyId(mallory)});

    // The chooser's entry for the line-break key names that key, and only it.
    m_message->setToText(u"someone@nowhere.example"_s);
    m_message->setBodyText(u"for the entry chosen\r\n"_s);
    m_dialogs->answerKeyChooser(evilEntry);
    m_driver->encryptCommand();
    QCOMPARE(recipientKeyIds(m_message->bodyText()),
             QStringList{encryptionSubkeyId(u"evil@example.org"_s)});
    // Without this the comparison above would prove little: it shows that the two keys have
    // different subkeys, and it fails if both lookups come back empty.
    QVERIFY(encryptionSubkeyId(u"evil@example.org"_s) != encryptionSubkeyId(Bob));

    // The key-ring commands take the same entries whole.
    m_message->setBodyText(QString());
    m_dialogs->answerKeyChooser(mallory);
    m_driver->insertKey();
    QVERIFY(m_message->bodyText().startsWith(u"-----BEGIN PGP PUBLIC KEY BLOCK-----"_s));
    m_dialogs->answerKeyChooser(mallory);
    m_driver->deleteKey();  // a key with a secret part is not removed, and says so
    QCOMPARE(QFileInfo(conf).size(), 0);
    m_prompts->records.clear();
}

void TestPgpGnupg::failedKeyRunSaysSoOnTheStatusLine_data() {
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("remove a key with a secret part")
        << true << u"PGP could not remove the key (exit status 1).  PGP: "_s;
    QTest::newRow("add keys from a text without any")
        << false << u"PGP could not add the keys (exit status 1).  PGP: "_s;
}

void TestPgpGnupg::failedKeyRunSaysSoOnTheStatusLine() {
    QFETCH(bool, remove);
    QFETCH(QString, sentence);
    // With the file gone beforehand, finding Alice in it afterwards proves that the failed run
    // wrote it again.
    QFile::remove(keyListFilePath(m_programFolder));
    m_message->setStatusText(QString());
    if (remove) {
        m_dialogs->answerKeyChooser(Alice);
        m_driver->deleteKey();
    } else {
        m_message->setBodyText(u"No key in here.\r\n"_s);
        m_driver->addKeyFromMessage();
    }
    QVERIFY2(m_message->statusText().startsWith(sentence), qPrintable(m_message->statusText()));
    // What follows the sentence is PGP's own explanation. Its wording is left open, but there must
    // be some.
    QVERIFY(m_message->statusText().size() > sentence.size());
    // The key list was made again all the same, and the next command clears the note.
    QVERIFY(
        keyListUserIds(QString::fromUtf8(fileBytes(keyListFilePath(m_programFolder))).split(u'\n'))
            .contains(Alice));
    m_driver->RefreshKeyList();
    // The note belongs to the failed run alone and must not outlast the next command.
    QCOMPARE(m_message->statusText(), QString());
}

void TestPgpGnupg::failureSaysWhy() {
    // The key list names a key the ring does not have.
    QFile list(keyListFilePath(m_programFolder));
    QVERIFY(list.open(QIODevice::Append));
    list.write("pub  1024/0BADC0DE 2020/01/01 Zed Gone <zed@gone.example>\n");
    list.close();
    m_message->setToText(u"zed@gone.example"_s);
    m_message->setBodyText(u"never sent\r\n"_s);
    m_driver->encryptCommand();
    // A failed encryption leaves the text as the user wrote it.
    QCOMPARE(m_message->bodyText(), u"never sent\r\n"_s);
    QCOMPARE(m_prompts->messageTexts(),
             QStringList{u"File not found error in the encrypt routine.  Couldn't open "
                         "nimbrel.asc for input.\n\nPGP: Key not found for user ID "
                         "\"zed@gone.example\"."_s});
    m_prompts->records.clear();
    // Takes the made-up line out of the list file again.
    m_driver->RefreshKeyList();
}

void TestPgpGnupg::signatureVerdicts() {
    const QString text = u"I, Alice, wrote this.\r\nEvery word.\r\n"_s;
    m_message->setBodyText(text);
    m_driver->clearSignCommand();
    const QString signedText = m_message->bodyText();

    // The decrypt command also reads clear-signed text: it checks the signature, puts its verdict
    // on the status line and leaves the bare text in the body.
    m_driver->decryptCommand();
    QCOMPARE(m_message->statusText(), u"Good signature from "_s + Alice);
    QCOMPARE(m_message->bodyText(), text + u"\r\n"_s);
    QVERIFY(m_prompts->records.isEmpty());

    // Tampered: the body stays as it was and a warning names the problem and the signer's key.
    QString forged = signedText;
    forged.replace(u"Every word."_s, u"Every wort."_s);
    m_message->setBodyText(forged);
    m_driver->decryptCommand();
    QCOMPARE(m_message->bodyText(), forged);
    QCOMPARE(m_message->statusText(), QString());
    const QStringList warnings = m_prompts->messageTexts();
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(u"Bad signature from user \""_s + Alice),
             qPrintable(warnings.first()));
    const Result listed = gpg(m_home, {u"--with-colons"_s, u"--list-keys"_s, Alice});
    // Of a line like "pub:u:255:22:0123456789ABCDEF:" the first section keeps what follows "pub:",
    // and field 3 of that is the key ID. The warning shows its last eight digits, here 89ABCDEF.
    const QString keyId = QString::fromUtf8(listed.out).section(u"pub:"_s, 1).section(u':', 3, 3);
    QVERIFY2(warnings.first().contains(u"key ID "_s + keyId.right(8)),
             qPrintable(warnings.first()));
    QCOMPARE(m_prompts->records.first().icon, PromptIcon::Exclamation);
    m_prompts->records.clear();
}

void TestPgpGnupg::statusTellsOfThisMessageOnly_data() {
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("sign");
    QTest::addColumn<QString>("status");
    const QString latin1 = u"The text is not UTF-8; it is shown as Latin-1 (ISO 8859-1)."_s;
    QTest::newRow("unsigned") << QByteArray("No signature here.\n") << false << QString();
    // The literals are split before the "e" because a hex escape takes in all hex digits that
    // follow: "\x9fe" would be read as one number.
    QTest::newRow("UTF-8") << QByteArray(
                                  "Gr\xc3\xbc\xc3\x9f"
                                  "e aus K\xc3\xb6ln\n")
                           << false << QString();
    QTest::newRow("Latin-1") << QByteArray(
                                    "Gr\xfc\xdf"
                                    "e aus K\xf6ln\n")
                             << false << latin1;
    // Both notes apply here, and the status line joins them with two blanks, the verdict first.
    QTest::newRow("Latin-1, signed")
        << QByteArray(
               "Gr\xfc\xdf"
               "e aus K\xf6ln, \xa9 Alice\n")
        << true << u"Good signature from "_s + Alice + u"  "_s + latin1;
}

void TestPgpGnupg::statusTellsOfThisMessageOnly() {
    QFETCH(QByteArray, plain);
    QFETCH(bool, sign);
    QFETCH(QString, status);
    // The verdict on a message read before.
    m_message->setBodyText(u"Signed before.\r\n"_s);
    // Leaves "Good signature" on the status line on purpose, so that a verdict carried over to the
    // next message would be noticed.
    m_driver->clearSignCommand();
    m_driver->decryptCommand();
    QCOMPARE(m_message->statusText(), u"Good signature from "_s + Alice);

    // A message from another program, in its own charset.
    QStringList arguments{u"--armor"_s, u"--recipient"_s, Alice, u"--encrypt"_s};
    if (sign) {
        arguments += {u"--local-user"_s, Alice, u"--sign"_s};
    }
    const Result encrypted = gpg(m_home, arguments, plain);
    QVERIFY2(encrypted.exitCode == 0, encrypted.err.constData());
    m_message->setBodyText(toCrlf(QString::fromLatin1(encrypted.out)));
    m_driver->decryptCommand();
    QCOMPARE(m_message->statusText(), status);
    // The rows are built so that an empty status goes with text read as UTF-8 and any other with
    // Latin-1. A signed UTF-8 row would break this rule and need a column of its own.
    const bool utf8 = status.isEmpty();
    // No extra line break here, unlike with messages the driver encrypted itself: it is added on
    // encrypting, not on decrypting.
    QCOMPARE(m_message->bodyText(),
             toCrlf(utf8 ? QString::fromUtf8(plain) : QString::fromLatin1(plain)));
}

void TestPgpGnupg::eyesOnlyStaysOutOfFilesAndBody() {
    const QString body = u"Burn after reading.\r\n"_s;
    m_message->setToText(Alice);
    m_message->setBodyText(body);
    m_message->setChecked(u"PGPEyes"_s, true);
    m_driver->encryptCommand();
    // Unchecked before decrypting, so that it is the message's own mark, the file name _CONSOLE,
    // that sends the text to the eyes-only dialog.
    m_message->setChecked(u"PGPEyes"_s, false);
    const QString armoured = m_message->bodyText();
    QVERIFY(armoured.startsWith(u"-----BEGIN PGP MESSAGE-----"_s));
    QVERIFY(
        gpg(m_home, {u"--list-packets"_s}, armoured.toUtf8()).out.contains("name=\"_CONSOLE\""));

    m_driver->decryptCommand();
    QCOMPARE(m_dialogs->eyesOnlyTexts, QStringList{u"Burn after reading.\n\n"_s});
    // The plain text went to the dialog alone; the body still holds the encrypted message.
    QCOMPARE(m_message->bodyText(), armoured);

    // One from another program, in Latin-1: shown as such, and the status line says so.
    const Result latin1 = gpg(
        m_home,
        {u"--armor"_s, u"--recipient"_s, Alice, u"--set-filename"_s, u"_CONSOLE"_s, u"--encrypt"_s},
        "Br\xfbler apr\xe8s lecture.\n");
    QVERIFY2(latin1.exitCode == 0, latin1.err.constData());
    m_message->setBodyText(toCrlf(QString::fromLatin1(latin1.out)));
    m_driver->decryptCommand();
    QCOMPARE(m_dialogs->eyesOnlyTexts.last(), u"Br\u00fbler apr\u00e8s lecture.\n"_s);
    QCOMPARE(m_message->statusText(),
             u"The text is not UTF-8; it is shown as Latin-1 (ISO 8859-1)."_s);
    // cleanup() checks that neither T.out nor T is left.
}

TestPgpGnupg::Delivery TestPgpGnupg::remail(const QString& address, const QString& body) {
    // A Type I remailer as it runs on a Unix host: the mail arrives with LF line ends, an
    // "Encrypted: PGP" part is opened by its own gpg, and the lines gpg writes are read as they
    // come, with nothing tidied up.
    QString text = body;
    // A "::" line (blanks after it are allowed) begins a block of remailer headers.
    const auto opensBlock = [](const QString& t) {
        return t.section(u'\n', 0, 0).trimmed() == u"::"_s;
    };
    // The second line is compared untrimmed, so a CR at its end would leave the part unopened, as
    // the real remailer would.
    if (opensBlock(text) && text.section(u'\n', 1, 1) == u"Encrypted: PGP"_s) {
        const qsizetype begin = text.indexOf(u"-----BEGIN PGP MESSAGE-----"_s);
        const QString endLine = u"-----END PGP MESSAGE-----"_s;
        // Cuts from the first armour line through the last, leaving out the header block in front
        // and whatever follows.
        const qsizetype end = text.indexOf(endLine, begin) + endLine.size();
        const Result opened = gpg(m_remailerHomes.value(address), {u"--decrypt"_s},
                                  text.mid(begin, end - begin).toUtf8());
        if (opened.exitCode != 0) {
            // gpg's own error text becomes the body, so the failing check in the chain test can
            // show it.
            return {u"<undecryptable at "_s + address + u">"_s, QString::fromUtf8(opened.err)};
        }
        // What was inside may begin with a "::" block of its own. It is obeyed in the same call,
        // so one call stands for all that a hop does.
        text = QString::fromUtf8(opened.out);
    }
    if (!opensBlock(text)) {
        return {address, text};  // nothing to obey: this is the delivered message
    }
    // A "::" block: header lines up to the empty line, then the message to pass on. A header
    // line with a CR at its end names another header, or another address, than it seems to.
    const qsizetype blockEnd = text.indexOf(u"\n\n"_s);
    const QStringList headers = text.left(blockEnd).split(u'\n').mid(1);
    QString next = u"<no Request-Remailing-To at "_s + address + u">"_s;
    for (const QString& header : headers) {
        if (header.startsWith(u"Request-Remailing-To: "_s)) {
            // "Request-Remailing-To: " is 22 characters long with its blank. The rest is taken as
            // it is, so a stray CR would become part of the address.
            next = header.mid(22);
        }
    }
    return {next, text.mid(blockEnd + 2)};
}

void TestPgpGnupg::encryptedChainPeelsToRecipient() {
    const QString body = u"To the editor:\r\nThe mayor took the money.\r\n"_s;
    m_state->RemailerType = CypherpunkType;
    m_message->setToText(u"carol@final.example"_s);
    m_message->setBodyText(body);
    m_message->setChecked(u"RemailersPGP"_s, true);
    m_message->addSelectorItem(u"chain"_s);
    m_message->selectSelectorItem(0);
    QStringList chain;
    for (const QString& hop : Hops) {
        chain.append(hop.leftJustified(33) + u"12:00  99.9%"_s);
    }
    m_dialogs->answerChainEditor(chain);
    ChainBuilder builder(*m_state, *m_message, *m_dialogs, *m_prompts, *m_driver);
    builder.BuildRemailerChain();

    QCOMPARE(m_message->toText(), Hops.first());
    // The mail system stores the message with its own line ends.
    Delivery delivery{m_message->toText(), m_message->bodyText().replace(u"\r\n"_s, u"\n"_s)};
    QStringList route;
    // Three rounds are expected. The limit of ten ends the test if a wrong address keeps sending
    // the message round among the remailers.
    for (int step = 0; step < 10 && m_remailerHomes.contains(delivery.address); ++step) {
        route.append(delivery.address);
        // Each layer is for its hop alone.
        QVERIFY(!delivery.body.contains(u"mayor"_s));
        delivery = remail(delivery.address, delivery.body);
        QVERIFY2(!delivery.body.contains(u'\r') && !delivery.address.contains(u'\r'),
                 qPrintable(delivery.body));
    }
    QCOMPARE(route, Hops);
    QCOMPARE(delivery.address, u"carol@final.example"_s);
    // The editor gets the text with LF line ends and the one line break that encrypting adds.
    QCOMPARE(delivery.body, u"To the editor:\nThe mayor took the money.\n\n"_s);
}

void TestPgpGnupg::textModeLiteralPacket_data() {
    QTest::addColumn<bool>("sign");
    QTest::newRow("encrypt") << false;
    QTest::newRow("encrypt and sign") << true;
}

void TestPgpGnupg::textModeLiteralPacket() {
    QFETCH(bool, sign);
    const QString body = u"::\r\nRequest-Remailing-To: carol@final.example\r\n\r\nHello\r\n"_s;
    m_message->setBodyText(body);
    m_message->setToText(Bob);
    sign ? m_driver->encryptAndSignCommand() : m_driver->encryptCommand();
    const QByteArray armoured = m_message->bodyText().toUtf8();
    QVERIFY2(armoured.startsWith("-----BEGIN PGP MESSAGE-----"), armoured.constData());

    const Result packets = gpg(m_home, {u"--list-packets"_s}, armoured);
    // Bob's secret key is in this home, so gpg can look inside the encryption and print the
    // literal packet. Mode "t" marks it as text, whose line ends the receiving side turns into its
    // own.
    QVERIFY2(packets.out.contains("mode t "), packets.out.constData());
    QVERIFY(!packets.out.contains("mode b "));
    if (sign) {
        // A signature over canonical text.
        QVERIFY2(packets.out.contains("sigclass 0x01"), packets.out.constData());
    }
    const Result opened = gpg(m_home, {u"--decrypt"_s}, armoured);
    QCOMPARE(opened.exitCode, 0);
    // CRLF has become LF throughout, which a remailer on such a host needs to read the header
    // lines. The second line break at the end shows that the added one is inside the encrypted
    // message.
    QCOMPARE(opened.out, QByteArray("::\nRequest-Remailing-To: carol@final.example\n\nHello\n\n"));
    if (sign) {
        QVERIFY2(opened.err.contains("Good signature from \"Alice Own"), opened.err.constData());
    }
}

void TestPgpGnupg::signatureOfSinceExpiredKey() {
    // A key that was valid for one day in 2025, and a message it clear-signed on that day.
    const QString ed = u"Ed Former <ed@example.org>"_s;
    const QString edHome = newHome(u"e"_s);
    // Sets the clock for just the gpg runs that are given this option. The driver later checks the
    // signature by the real time, when the key has long expired.
    const QString then = u"--faked-system-time=20250301T100000"_s;
    // One day from 1 March 2025 makes the key expire on 2 March, the date the status line is
    // expected to name.
    const Result made = gpg(edHome, {then, u"--passphrase"_s, u""_s, u"--quick-gen-key"_s, ed,
                                     u"future-default"_s, u"default"_s, u"1d"_s});
    QVERIFY2(made.exitCode == 0, made.err.constData());
    const QByteArray text = "Valid when I wrote it.\n";
    const Result signedText = gpg(edHome, {then, u"--local-user"_s, ed, u"--clearsign"_s}, text);
    QVERIFY2(signedText.exitCode == 0, signedText.err.constData());
    copyPublicKey(edHome, m_home, ed);
    const Result listed = gpg(m_home, {u"--with-colons"_s, u"--list-keys"_s, ed});
    const QString keyId =
        QString::fromUtf8(listed.out).section(u"pub:"_s, 1).section(u':', 3, 3).right(8);

    m_message->setBodyText(toCrlf(QString::fromUtf8(signedText.out)));
    m_driver->decryptCommand();
    // The text was signed by gpg directly, so it comes back without an added line break.
    QCOMPARE(m_message->bodyText(), u"Valid when I wrote it.\r\n"_s);
    QCOMPARE(m_message->statusText(), u"Good signature from "_s + ed + u"  Warning: Key ID "_s +
                                          keyId +
                                          u" expired on 2025/03/02, after it made this "
                                          "signature."_s);
    // A signature made while the key was valid still counts as good. The expiry is told on the
    // status line and does not raise a prompt.
    QVERIFY(m_prompts->records.isEmpty());
}

// No GUI application is needed, since scripted dialogs, scripted prompts and a clipboard in memory
// stand in for the windows; the tests also run without a display.
QTEST_GUILESS_MAIN(TestPgpGnupg)
#include "test_pgp_gnupg.moc"
