// Which keys nimbrel-pgp encrypts to when a user ID names several, against real GnuPG: the
// first key in ring order that can encrypt, whether gpg finds the keys itself or the ring is
// searched here. gpg's own lookup of a mail address would take the newest key instead.

#include <QtTest>

#include "tests/support/GnupgHome.h"

using namespace nimbrel;

namespace {

const QStringList NoPassphrase{QStringLiteral("--passphrase"), QString(),
                               QStringLiteral("--pinentry-mode"), QStringLiteral("loopback")};

QString field(const QByteArray& line, int index) {
    return QString::fromUtf8(line.split(':').value(index));
}

}  // namespace

class TestPgpRecipients : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void firstUsableKeyInRingOrder_data();
    void firstUsableKeyInRingOrder();

  private:
    // Makes a key as of the given time ("" for now); usage "sign" gives a key that cannot
    // encrypt. Returns its fingerprint.
    QString makeKey(const QString& userId, const QString& usage, const QString& madeAt);
    // The key ID of each key's encryption subkey, by the name that starts its user ID.
    void noteEncryptionSubkeys();

    GnupgHome m_home;
    QTemporaryDir m_work;
    QHash<QString, QString> m_subkeyOf;
    QString m_newFingerprint;
};

QString TestPgpRecipients::makeKey(const QString& userId, const QString& usage,
                                   const QString& madeAt) {
    QStringList arguments = NoPassphrase;
    if (!madeAt.isEmpty()) {
        arguments << QStringLiteral("--faked-system-time") << madeAt;
    }
    const QString algorithm = usage == QLatin1String("sign") ? QStringLiteral("ed25519")
                                                             : QStringLiteral("future-default");
    arguments << QStringLiteral("--quick-gen-key") << userId << algorithm << usage
              << QStringLiteral("never");
    if (m_home.gpg(arguments) != 0) {
        return QString();
    }
    QByteArray listing;
    m_home.gpg({QStringLiteral("--with-colons"), QStringLiteral("--list-keys"),
                QStringLiteral("=") + userId},
               &listing);
    for (const QByteArray& line : listing.split('\n')) {
        if (line.startsWith("fpr:")) {
            return field(line, 9);
        }
    }
    return QString();
}

void TestPgpRecipients::noteEncryptionSubkeys() {
    QByteArray listing;
    m_home.gpg({QStringLiteral("--with-colons"), QStringLiteral("--list-keys")}, &listing);
    // Each key lists its user IDs before its subkeys.
    QString name;
    for (const QByteArray& line : listing.split('\n')) {
        if (line.startsWith("pub:")) {
            name.clear();
        } else if (line.startsWith("uid:") && name.isEmpty()) {
            name = field(line, 9).section(QLatin1Char(' '), 0, 0);
        } else if (line.startsWith("sub:") && field(line, 11).contains(QLatin1Char('e'))) {
            m_subkeyOf.insert(name, field(line, 4));
        }
    }
}

void TestPgpRecipients::initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gpg")).isEmpty(), "gpg not found");
    QVERIFY2(QFileInfo(qEnvironmentVariable("NIMBREL_PGP")).isExecutable(),
             "NIMBREL_PGP does not name the built nimbrel-pgp");
    QVERIFY(m_home.isValid() && m_work.isValid());
    // Ring order: a key that can only sign, a disabled key, an older and a newer usable key, all
    // for the same address; then a name with letters outside ASCII.
    QVERIFY(!makeKey(QStringLiteral("Signer Dup <dup@x.example>"), QStringLiteral("sign"),
                     QStringLiteral("20190101T000000"))
                 .isEmpty());
    const QString disabled = makeKey(QStringLiteral("Disabled Dup <dup@x.example>"),
                                     QStringLiteral("default"), QStringLiteral("20190601T000000"));
    QVERIFY(!disabled.isEmpty());
    QCOMPARE(m_home.gpg({QStringLiteral("--edit-key"), disabled, QStringLiteral("disable"),
                         QStringLiteral("quit")}),
             0);
    QVERIFY(!makeKey(QStringLiteral("Old Dup <dup@x.example>"), QStringLiteral("default"),
                     QStringLiteral("20200101T000000"))
                 .isEmpty());
    m_newFingerprint =
        makeKey(QStringLiteral("New Dup <dup@x.example>"), QStringLiteral("default"), QString());
    QVERIFY(!m_newFingerprint.isEmpty());
    QVERIFY(
        !makeKey(QStringLiteral("Zoë Ünal <zoe@x.example>"), QStringLiteral("default"), QString())
             .isEmpty());
    noteEncryptionSubkeys();
    QCOMPARE(m_subkeyOf.size(), 4);  // Signer has no encryption subkey
}

void TestPgpRecipients::firstUsableKeyInRingOrder_data() {
    QTest::addColumn<QStringList>("userIds");
    QTest::addColumn<QStringList>("keys");  // the names that start the chosen keys' user IDs
    QTest::newRow("mail address") << QStringList{QStringLiteral("dup@x.example")}
                                  << QStringList{QStringLiteral("Old")};
    QTest::newRow("any letter case")
        << QStringList{QStringLiteral("nEW dUP")} << QStringList{QStringLiteral("New")};
    QTest::newRow("name in angle brackets")
        << QStringList{QStringLiteral("<dup@x.example>")} << QStringList{QStringLiteral("Old")};
    QTest::newRow("blank at the end")
        << QStringList{QStringLiteral("New Dup ")} << QStringList{QStringLiteral("New")};
    QTest::newRow("letter case outside ASCII")
        << QStringList{QStringLiteral("ZOË ü")} << QStringList{QStringLiteral("Zoë")};
    QTest::newRow("key ID") << QStringList{QStringLiteral("0x") + m_newFingerprint.right(8)}
                            << QStringList{QStringLiteral("New")};
    QTest::newRow("two user IDs") << QStringList{QStringLiteral("zoe@"), QStringLiteral("Dup")}
                                  << QStringList{QStringLiteral("Zoë"), QStringLiteral("Old")};
}

void TestPgpRecipients::firstUsableKeyInRingOrder() {
    QFETCH(QStringList, userIds);
    QFETCH(QStringList, keys);
    const QString input = m_work.filePath(QStringLiteral("message.txt"));
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("for the chosen keys\n") > 0);
    file.close();

    QProcess pgp;
    QProcessEnvironment environment = m_home.environment();
    environment.insert(QStringLiteral("NIMBREL_PGP_BATCH"), QStringLiteral("1"));
    pgp.setProcessEnvironment(environment);
    pgp.start(qEnvironmentVariable("NIMBREL_PGP"),
              QStringList{QStringLiteral("-eat"), input} + userIds);
    QVERIFY(pgp.waitForFinished(120000));
    QVERIFY2(pgp.exitCode() == 0, pgp.readAllStandardError().constData());

    QByteArray packets;
    m_home.gpg({QStringLiteral("--list-packets"), m_work.filePath(QStringLiteral("message.asc"))},
               &packets);
    QStringList encryptedTo;
    for (const QByteArray& line : packets.split('\n')) {
        if (line.startsWith(":pubkey enc packet:")) {
            encryptedTo.append(QString::fromLatin1(line.mid(line.indexOf("keyid ") + 6)));
        }
    }
    QStringList expected;
    for (const QString& key : keys) {
        expected.append(m_subkeyOf.value(key));
    }
    encryptedTo.sort();
    expected.sort();
    QCOMPARE(encryptedTo, expected);
}

QTEST_GUILESS_MAIN(TestPgpRecipients)
#include "test_pgp_recipients.moc"
