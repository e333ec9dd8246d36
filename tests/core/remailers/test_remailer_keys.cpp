// The remailers' key ring: read by real gpg in a throwaway home, marked against the listed
// remailers, fetched with the statistics from a server of the tests on loopback, and the chosen
// keys added to the user's ring through the launchers and nimbrel-pgp, which then list it into
// PUBKEYS.OUT.

#include "core/pgp/KeyListReader.h"
#include "core/pgp/PgpDriver.h"
#include "core/remailers/RemailerKeyRing.h"
#include "core/remailers/RemailerKeys.h"
#include "core/remailers/RemailerList.h"
#include "core/remailers/StatisticsSources.h"
#include "core/remailers/StatisticsUpdate.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "platform/ChildProcess.h"
#include "tests/support/GnupgHome.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/RemailerKeyRingFixture.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

using Ring = RemailerKeyRingFixture;

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the caller and not here.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The pointer leads into the vector handed in and holds as long as that vector lives unchanged. It
// is null when no key has the fingerprint.
const RingKey* keyWith(const std::vector<RingKey>& keys, const QString& fingerprint) {
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const RingKey& key) {
        return key.fingerprint == fingerprint;
    });
    return found == keys.end() ? nullptr : &*found;
}

}  // namespace

// The published ring is made once for the whole run, while the user's GnuPG home, the state and
// the objects working on them are made anew for each test. The tests move from pure parsing,
// through gpg reading the ring, to the full path of fetching, marking and adding keys.
class TestRemailerKeys : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void userIdAddresses_data();
    void userIdAddresses();
    void listedAddresses();
    void colonListing();
    void ringIsReadByGnupg();
    void partlyReadableRingWarns();
    void unreadableRings_data();
    void unreadableRings();
    void withoutGnupgSaysSo();
    void updateAddsTheListedKeys();
    void failedAddSaysWhy();

  private:
    QStringList keyListIds() const;

    // Made in initTestCase(). Its fingerprints are looked up by user ID, and the tests only read
    // them and the ring.
    RemailerKeyRingFixture m_published;

    // Declared in the order in which they are needed. Members are destroyed in reverse, so m_keys
    // goes before the driver it was given, and the driver before the state, message, dialogs and
    // prompts.
    std::unique_ptr<GnupgHome> m_user;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<PlainMessage> m_message;
    std::unique_ptr<ScriptedEngineDialogs> m_dialogs;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // The tests run without a GUI application, so there is no system clipboard to hand to the
    // driver.
    MemoryClipboard m_clipboard;
    SystemChildProcessRunner m_runner;
    std::unique_ptr<PgpDriver> m_pgp;
    std::unique_ptr<RemailerKeys> m_keys;
};

void TestRemailerKeys::initTestCase() {
    // A check that fails in initTestCase() keeps the test methods from running, so a missing
    // program is reported once, with its reason.
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_PGP")).isExecutable(),
             "NIMBREL_PGP must name the built nimbrel-pgp");
    // make() returns a description of the problem; an empty string means that the ring is ready.
    const QString problem = m_published.make();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // These change the environment of the test process itself and stay in force for all tests, as
    // they are not undone.
    qputenv("NIMBREL_PGP_BATCH", "1");
    qunsetenv("COMSPEC");
}

// Gives each test an empty key ring of its own, so what one test adds cannot satisfy or upset the
// next.
void TestRemailerKeys::init() {
    m_user = std::make_unique<GnupgHome>();
    QVERIFY(m_user->isValid());
    // gpg finds its home through this variable. It has to be set before a test starts a program,
    // or the keys would go to the ring of whoever runs the tests.
    qputenv("GNUPGHOME", m_user->path().toUtf8());
    const QString programFolder = m_user->path() + u"/home"_s;
    QVERIFY(QDir().mkpath(programFolder));
    m_state = std::make_unique<AppState>();
    m_state->PgpPath = m_published.pgpFolder.path();
    m_state->ProgramDirectory = programFolder;
    m_state->PgpTempFile = u"nimbrel"_s;
    // The flag is kept as text, so it takes the word "false" and not a bool.
    m_state->ViaCryptFlag = u"false"_s;
    m_message = std::make_unique<PlainMessage>();
    m_dialogs = std::make_unique<ScriptedEngineDialogs>(*m_state);
    m_prompts = std::make_unique<ScriptedPrompts>();
    // The driver takes references to the objects made above, and RemailerKeys takes the driver, so
    // this order must be kept; dereferencing a pointer not yet filled would be undefined.
    m_pgp = std::make_unique<PgpDriver>(*m_state, *m_message, *m_dialogs, *m_prompts, m_clipboard,
                                        m_runner);
    m_keys = std::make_unique<RemailerKeys>(*m_state, m_runner, *m_pgp);
}

// Reads the key list file in the program folder, not the ring itself, so it shows whether the list
// was written after the keys were added. Sorted, because the order of the keys is not part of what
// is tested.
QStringList TestRemailerKeys::keyListIds() const {
    QStringList ids = keyListUserIds(
        QString::fromUtf8(readFile(keyListFilePath(m_state->ProgramDirectory))).split(u'\n'));
    ids.sort();
    return ids;
}

// The address comes back trimmed and in lower case, ready for comparison with the listed ones. An
// ID that gives no clear address yields an empty string rather than a best guess.
void TestRemailerKeys::userIdAddresses_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("address");
    QTest::newRow("name and address") << Ring::Dizum << u"remailer@dizum.example"_s;
    QTest::newRow("bare address") << u" remailer@dizum.example "_s << u"remailer@dizum.example"_s;
    QTest::newRow("upper case") << u"<Remailer@Dizum.EXAMPLE>"_s << u"remailer@dizum.example"_s;
    // The source has a doubled backslash, so the ID holds a backslash and an "n", not a line
    // break. The last bracket pair decides, which keeps the listed address in front from passing
    // for the key's own.
    QTest::newRow("the brackets that end it")
        << u"Dizum <remailer@dizum.example>\\n<mallory@evil.example>"_s
        << u"mallory@evil.example"_s;
    QTest::newRow("address as a name") << Ring::Pretender << u"mallory@evil.example"_s;
    QTest::newRow("blank inside") << u"X <remailer @dizum.example>"_s << QString();
    QTest::newRow("two closing brackets") << u"X <remailer@dizum.example>>"_s << QString();
    // The escape stays as plain characters here, and it makes the whole address invalid instead of
    // being cut off.
    QTest::newRow("escape inside") << u"<remailer@dizum.example\\x1b>"_s << QString();
    QTest::newRow("no bracket opened") << u"remailer@dizum.example>"_s << QString();
    QTest::newRow("no domain dot") << u"<remailer@localhost>"_s << QString();
    QTest::newRow("no address") << u"Just a name"_s << QString();
}

void TestRemailerKeys::userIdAddresses() {
    QFETCH(QString, userId);
    QFETCH(QString, address);
    QCOMPARE(userIdAddress(userId), address);
}

// Addresses come from both kinds of lines: in brackets on a capability line, and in the first
// column of a statistics line. The "a@b" of the Groups line is not taken. Case is folded, as in
// userIdAddress(), so the two can be compared.
void TestRemailerKeys::listedAddresses() {
    const QSet<QString> listed = listedRemailerAddresses(
        {u"$remailer{\"dizum\"} = \"<remailer@Dizum.example> cpunk pgp\";"_s,
         u"remailer@frell.example            5:49  99.5%"_s, u"Groups: (dizum frell) a@b"_s});
    QCOMPARE(listed, (QSet<QString>{u"remailer@dizum.example"_s, u"remailer@frell.example"_s}));
}

void TestRemailerKeys::colonListing() {
    // Builds one key as gpg's colon format lists it, with the last 16 digits of the fingerprint as
    // the key ID. The subkey brings an fpr record of its own, which must not replace that of the
    // primary key.
    const auto key = [](const char* validity, const char* caps, const QByteArray& fingerprint,
                        const QByteArray& uids) {
        return "pub:" + QByteArray(validity) + ":255:22:" + fingerprint.right(16) +
               ":1:::-:::" + caps + ":::::ed25519:::0:\nfpr:::::::::" + fingerprint + ":\n" + uids +
               "sub:-:255:18:1111222233334444:1:::::e::::::cv25519::\n"
               "fpr:::::::::9999999999999999999999991111222233334444:\n";
    };
    const QByteArray good = "uid:-::::1::H::Good <remailer@dizum.example>::::::::::0:\n";
    // One usable key, then five that each fail for a different reason. The leading tru record
    // describes the trust database and must not count as a key.
    const QByteArray listing =
        "tru::1:1:1:3:1:5\n" + key("-", "scESC", "AAAA000000000000000000000000000000000001", good) +
        key("r", "sc", "AAAA000000000000000000000000000000000002", good) +
        key("e", "sc", "AAAA000000000000000000000000000000000003", good) +
        key("-", "scSC", "AAAA000000000000000000000000000000000004", good) +
        key("-", "scESC", "AAAA000000000000000000000000000000000005",
            "uid:r::::1::H::Old <remailer@dizum.example>::::::::::0:\n"
            "uid:-::::1::H::Colon\\x3a name <other@x.example>::::::::::0:\n") +
        key("-", "scESC", "NOT-HEX", good);
    const std::vector<RingKey> keys =
        readColonListing(listing, QSet<QString>{u"remailer@dizum.example"_s});
    QCOMPARE(keys.size(), std::size_t(6));
    QCOMPARE(keys.at(0).fingerprint, u"AAAA000000000000000000000000000000000001"_s);
    QCOMPARE(keys.at(0).keyId, u"0000000000000001"_s);
    QCOMPARE(keys.at(0).remailer, u"remailer@dizum.example"_s);
    QVERIFY(keys.at(0).offered());
    const QStringList reasons{keys.at(1).reason, keys.at(2).reason, keys.at(3).reason,
                              keys.at(4).reason, keys.at(5).reason};
    QCOMPARE(reasons, (QStringList{u"revoked"_s, u"expired"_s, u"cannot encrypt"_s,
                                   u"names no listed remailer"_s, u"not valid"_s}));
    // gpg writes a colon inside a field as \x3a, since a bare one would end the field; the reader
    // turns it back.
    QCOMPARE(keys.at(4).userIds.last(), u"Colon: name <other@x.example>"_s);
}

void TestRemailerKeys::ringIsReadByGnupg() {
    FetchedKeyRing ring(m_runner);
    const QString problem = ring.read(
        m_published.ring, QSet<QString>{u"remailer@dizum.example"_s, u"remailer@frell.example"_s});
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(ring.warning().isEmpty(), qPrintable(ring.warning()));
    // Keys that are not offered are still reported, with a reason, so the count covers the whole
    // ring and not just the two listed remailers.
    QCOMPARE(ring.keys().size(), std::size_t(5));
    for (auto it = m_published.fingerprints.cbegin(); it != m_published.fingerprints.cend(); ++it) {
        const RingKey* key = keyWith(ring.keys(), it.value());
        QVERIFY2(key, qPrintable(it.key()));
        QCOMPARE(key->keyId, it.value().right(16));
        const bool listed = it.key() == Ring::Dizum || it.key() == Ring::Frell;
        QCOMPARE(key->offered(), listed);
        // Only an offered key carries a block to import; for the others it must be empty.
        QCOMPARE(key->block.isEmpty(), !listed);
        if (!listed) {
            QCOMPARE(key->reason, u"names no listed remailer"_s);
            QVERIFY(key->remailer.isEmpty());
        }
        for (const QString& userId : key->userIds) {
            QVERIFY2(!userId.contains(u'\n'), qPrintable(userId));
        }
    }
    // The text contains a listed address, but the ID ends with another one, so the loop above has
    // found this key not offered. The line break stays escaped, which keeps the ID on one line.
    QCOMPARE(keyWith(ring.keys(), m_published.fingerprints.value(Ring::Lookalike))->userIds,
             QStringList{u"Dizum Remailer <remailer@dizum.example>\\n<mallory@evil.example>"_s});
    const RingKey* frell = keyWith(ring.keys(), m_published.fingerprints.value(Ring::Frell));
    QCOMPARE(frell->remailer, u"remailer@frell.example"_s);
    QCOMPARE(frell->userIds.size(), 2);

    // What would be added is the key with the remailer's user ID alone, as gpg reads it.
    QTemporaryFile blockFile;
    QVERIFY(blockFile.open());
    blockFile.write(frell->block);
    // Closing writes the buffered bytes out before gpg opens the file by name. The file itself
    // remains until blockFile is destroyed.
    blockFile.close();
    QByteArray shown;
    // --show-keys lists the keys in a file without importing them, so no ring changes.
    QCOMPARE(m_published.publisher.gpg({u"--with-colons"_s, u"--show-keys"_s, blockFile.fileName()},
                                       &shown),
             0);
    QVERIFY2(shown.contains(Ring::Frell.toUtf8()), shown.constData());
    QVERIFY2(!shown.contains("alice@bank.example"), shown.constData());
    QCOMPARE(ring.blocksOf({frell->fingerprint}), frell->block);
    // All or nothing: one fingerprint that is not offered leaves the whole result empty, even with
    // frell's valid one beside it.
    QVERIFY(ring.blocksOf({frell->fingerprint, m_published.fingerprints.value(Ring::Unlisted)})
                .isEmpty());
}

void TestRemailerKeys::partlyReadableRingWarns() {
    // A key without any user ID, as a careless export leaves it, before frell's key.
    QByteArray stripped;
    // The filter keeps user IDs with a mailbox that no key has, so the export loses every user ID
    // and leaves a key that gpg will not accept.
    QCOMPARE(m_published.publisher.gpg(
                 {u"--armor"_s, u"--export-filter"_s, u"keep-uid=mbox = nobody@nowhere.example"_s,
                  u"--export"_s, m_published.fingerprints.value(Ring::Dizum)},
                 &stripped),
             0);
    QByteArray frell;
    QCOMPARE(
        m_published.publisher.gpg(
            {u"--armor"_s, u"--export"_s, m_published.fingerprints.value(Ring::Frell)}, &frell),
        0);
    FetchedKeyRing ring(m_runner);
    const QString problem = ring.read(stripped + frell, QSet<QString>{u"remailer@frell.example"_s});
    // A ring that can be read in part is a success with a warning: read() returns no problem, and
    // frell's key is still offered.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(ring.keys().size(), std::size_t(1));
    QVERIFY(ring.keys().front().offered());
    QVERIFY2(ring.warning().startsWith(u"GnuPG could not read every key of the ring: "_s) &&
                 ring.warning().contains(u"no user ID"_s),
             qPrintable(ring.warning()));
}

void TestRemailerKeys::unreadableRings_data() {
    QTest::addColumn<QByteArray>("ring");
    QTest::addColumn<QString>("message");
    QTest::newRow("garbled armour")
        << QByteArray(
               "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nnot base64 at all\n"
               "-----END PGP PUBLIC KEY BLOCK-----\n")
        << u"GnuPG found no key in the key ring.  "_s;
    QTest::newRow("empty") << QByteArray() << u"GnuPG found no key in the key ring."_s;
}

void TestRemailerKeys::unreadableRings() {
    QFETCH(QByteArray, ring);
    QFETCH(QString, message);
    FetchedKeyRing fetched(m_runner);
    const QString problem = fetched.read(ring, QSet<QString>{u"remailer@dizum.example"_s});
    // Only the beginning is compared, because gpg's own words may follow and differ between
    // versions.
    QVERIFY2(problem.startsWith(message), qPrintable(problem));
    QVERIFY(fetched.keys().empty());
}

void TestRemailerKeys::withoutGnupgSaysSo() {
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    // With an empty folder as the whole search path, gpg cannot be found.
    qputenv("PATH", emptyPath.path().toUtf8());
    FetchedKeyRing ring(m_runner);
    const QString problem = ring.read(m_published.ring, QSet<QString>{u"remailer@dizum.example"_s});
    // Restored before the checks, since a failing check returns from the method at once and would
    // leave the later tests without gpg.
    qputenv("PATH", path);
    QVERIFY2(problem.startsWith(u"GnuPG (gpg) could not be started to read the remailer keys: "_s),
             qPrintable(problem));
    QVERIFY(ring.keys().empty());
}

void TestRemailerKeys::updateAddsTheListedKeys() {
    HttpTestServer server;
    server.pages.insert(u"/rlist.txt"_s, {Ring::Published});
    server.pages.insert(u"/pubring.asc"_s, {m_published.ring});
    QVERIFY(server.listen());
    QDir programFolder(m_state->ProgramDirectory);
    // Both files start with an older remailer that the update has to replace. Were the old lists
    // still in force, neither dizum nor frell would be offered further down.
    for (const char* name : {"CPMAILERS.TXT", "RMINFO.TXT"}) {
        QFile file(programFolder.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old\r\nh\r\nr\r\n         old@r.example\r\n");
    }
    LoadRemailerList(*m_state);
    LoadRemailerCaps(*m_state);

    StatisticsUpdate update(*m_state, *m_message);
    // The spy must be connected before start(), or a signal sent early would be lost.
    QSignalSpy finished(&update, &StatisticsUpdate::finished);
    const QString list = server.url(u"/rlist.txt"_s);
    // One page serves for both statistics addresses; the third is the key ring. NoProxy keeps a
    // proxy set on the machine from taking the loopback requests.
    update.start({list, list, server.url(u"/pubring.asc"_s)},
                 QNetworkProxy(QNetworkProxy::NoProxy));
    // wait() runs the event loop, which the transfer needs, for up to 20 seconds. The first
    // argument of the signal tells success, the second holds the message.
    QVERIFY(finished.wait(20000));
    QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(1).toString()));
    QCOMPARE(update.fetchedKeyRing(), m_published.ring);

    // The list of the update decides which keys are offered.
    const QString problem = m_keys->read(update.fetchedKeyRing());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QStringList offered;
    for (const RingKey& key : m_keys->keys()) {
        if (key.offered()) {
            offered.append(key.fingerprint);
        }
    }
    // Both lists are sorted, so the order of the keys in the ring does not matter.
    offered.sort();
    QStringList expected{m_published.fingerprints.value(Ring::Dizum),
                         m_published.fingerprints.value(Ring::Frell)};
    expected.sort();
    QCOMPARE(offered, expected);

    const RemailerKeys::Outcome outcome = m_keys->add(offered);
    QVERIFY2(outcome.added, qPrintable(outcome.message));
    QCOMPARE(outcome.message, u"Remailer keys added to your key ring: 2."_s);
    // frell's key was published with two user IDs, but just the remailer's own reaches the user's
    // ring.
    QCOMPARE(sortedUserIds(*m_user), (QStringList{Ring::Dizum, Ring::Frell}));
    QCOMPARE(keyListIds(), (QStringList{Ring::Dizum, Ring::Frell}));
    // The whole addition must run without asking the user anything.
    QVERIFY(m_prompts->records.isEmpty());

    // Nothing chosen, nothing added.
    QCOMPARE(m_keys->add({}).added, false);
}

void TestRemailerKeys::failedAddSaysWhy() {
    QVERIFY(m_keys->read(m_published.ring).isEmpty());  // nothing listed: nothing offered
    QVERIFY(std::none_of(m_keys->keys().begin(), m_keys->keys().end(),
                         [](const RingKey& key) { return key.offered(); }));
    // A key that was read but not offered is refused, even when its fingerprint is given outright.
    QVERIFY(!m_keys->add({m_published.fingerprints.value(Ring::Unlisted)}).added);

    m_state->RemailerCaps = QStringList{u"<remailer@dizum.example> cpunk pgp"_s};
    // Read again because keys are marked against the listed remailers during read(); changing the
    // state alone would not offer dizum's key.
    QVERIFY(m_keys->read(m_published.ring).isEmpty());
    // A GnuPG home that is a file cannot take a key.
    const QString notAHome = m_user->path() + u"/file"_s;
    QFile file(notAHome);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("GNUPGHOME", notAHome.toUtf8());
    const RemailerKeys::Outcome outcome =
        m_keys->add({m_published.fingerprints.value(Ring::Dizum)});
    // Put back before the checks, which leave the method when they fail.
    qputenv("GNUPGHOME", m_user->path().toUtf8());
    QVERIFY(!outcome.added);
    QVERIFY2(outcome.message.startsWith(
                 u"The remailer keys could not be added to your key ring.  PGP could not add "
                 "the keys."_s),
             qPrintable(outcome.message));
    // With what the front end said.
    QVERIFY2(outcome.message.contains(u"\n\nPGP: "_s), qPrintable(outcome.message));
    // The failed attempt must not have put anything into the user's real ring for this test.
    QCOMPARE(sortedUserIds(*m_user), QStringList());
}

// Qt Test gets a QCoreApplication here, whose event loop serves the sockets and signals of the
// update test.
QTEST_GUILESS_MAIN(TestRemailerKeys)
#include "test_remailer_keys.moc"
