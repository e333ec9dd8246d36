// The parts of nimbrel-pgp that need no GnuPG: command lines, file names, armour headers, the
// key listing layout and user ID matching.

#include <QtTest>

#include "core/pgp/KeyListReader.h"
#include "tools/nimbrel-pgp/Armour.h"
#include "tools/nimbrel-pgp/CommandLine.h"
#include "tools/nimbrel-pgp/FileNames.h"
#include "tools/nimbrel-pgp/KeyListing.h"
#include "tools/nimbrel-pgp/KeyRing.h"
#include "tools/nimbrel-pgp/PgpFailure.h"

using namespace nimbrel;

// Feeds literal inputs to the parser, file name, armour, listing and matching functions and
// compares the results with literal expectations. Most slots are table driven: Qt Test calls the
// _data slot, then runs the slot of the same name once per row, which fetches the columns by name.
// Small helpers convert between QString and the std::string that the parser and file name
// functions take. The listing slots share sampleKeys(): one pins the formatted text, another reads
// it back, so writer and reader are held to the same layout. The slots keep no state between them
// and can run in any order.
Q_DECLARE_METATYPE(PgpOperation)

namespace {

// The option switches of a command as letters, in a fixed order, "C" for +clearsig.
QString switchLetters(const PgpCommand& command) {
    QString letters;
    // The table's order decides the result, not the order of typing: "-sta" with "+clearsig=on"
    // comes out as "atsC". An expected value in commandLines_data() must follow this order.
    const std::pair<bool, char> switches[] = {
        {command.encrypt, 'e'},  {command.conventional, 'c'}, {command.armour, 'a'},
        {command.textMode, 't'}, {command.eyesOnly, 'm'},     {command.wipe, 'w'},
        {command.sign, 's'},     {command.clearSign, 'C'},    {command.batchMode, 'B'},
    };
    for (const auto& [on, letter] : switches) {
        if (on) {
            letters += QLatin1Char(letter);
        }
    }
    return letters;
}

QStringList words(const char* text) {
    // Skipping empty parts makes "" an empty list instead of a list with one empty word. The
    // "nothing" row and the rows without operands rely on that; it also means that an empty
    // argument cannot be written in this notation.
    return QString::fromLatin1(text).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

std::vector<std::string> stdWords(const QStringList& words) {
    std::vector<std::string> result;
    for (const QString& word : words) {
        // toStdString() encodes as UTF-8, and qtWords() decodes the same way, so the round trip
        // through the parser loses nothing.
        result.push_back(word.toStdString());
    }
    return result;
}

QStringList qtWords(const std::vector<std::string>& words) {
    // Comparing QStringLists lets QCOMPARE name the first element that differs.
    QStringList result;
    for (const std::string& word : words) {
        result.append(QString::fromStdString(word));
    }
    return result;
}

}  // namespace

// Qt Test finds the slots through the meta-object and pairs a test with its table by the "_data"
// suffix, so the two names must be changed together.
class TestPgpFrontParts : public QObject {
    Q_OBJECT

  private slots:
    void commandLines_data();
    void commandLines();
    void badCommandLines_data();
    void badCommandLines();
    void fileNames_data();
    void fileNames();
    void armourGetsOneVersionLine_data();
    void armourGetsOneVersionLine();
    void keyListingLayout();
    void keyListingReadsBackTheUserIds();
    void userIdsAreEscaped_data();
    void userIdsAreEscaped();
    void userIdMatching_data();
    void userIdMatching();
};

void TestPgpFrontParts::commandLines_data() {
    QTest::addColumn<QStringList>("arguments");  // '|' separates the words
    // A column type has to be known to QVariant, which the metatype declaration above takes care
    // of.
    QTest::addColumn<PgpOperation>("operation");
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QStringList>("operands");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("signer");

    // The values must be streamed in the order and with the exact types of the addColumn() calls,
    // or Qt Test stops at run time. Output and signer default to "", the expected value when
    // neither -o nor -u is given.
    const auto row = [](const char* name, const char* args, PgpOperation op, const char* switches,
                        const char* operands, const char* output = "", const char* signer = "") {
        QTest::newRow(name) << words(args) << op << QString::fromLatin1(switches) << words(operands)
                            << QString::fromLatin1(output) << QString::fromLatin1(signer);
    };
    using Op = PgpOperation;
    // The parser does not tell the file from the user IDs: both stay in operands, in the order
    // typed.
    row("-eatw", "-eatw|/p/nimbrel.out|<r@x.org>", Op::EncryptOrSign, "eatw",
        "/p/nimbrel.out|<r@x.org>");
    row("-eatmws several IDs", "-eatmws|f.out|<r@x.org>|<o@y.org>", Op::EncryptOrSign, "eatmws",
        "f.out|<r@x.org>|<o@y.org>");
    row("-catws keeps the ID", "-catws|f.out|bob", Op::EncryptOrSign, "catws", "f.out|bob");
    // Signing without -u leaves the signer empty; the last user ID is a further operand here,
    // although it looks like the user's own.
    row("-eats file", "-eats|/home/me/letter.txt|bob|Own <o@y.org>", Op::EncryptOrSign, "eats",
        "/home/me/letter.txt|bob|Own <o@y.org>");
    // The word after -u moves to the signer and leaves the operands, so "f.out" is the sole
    // operand although it stands before the option.
    row("clear sign", "-sta|+clearsig=on|f.out|-u|Own <o@y.org>", Op::EncryptOrSign, "atsC",
        "f.out", "", "Own <o@y.org>");
    row("upper-case letters", "-EATW|f|id", Op::EncryptOrSign, "eatw", "f|id");
    // With no option at all, a lone file name selects decryption.
    row("bare file decrypts", "/p/nimbrel.out", Op::Decrypt, "", "/p/nimbrel.out");
    // An option may follow the operand it belongs with; "out.txt" becomes the output file and not
    // a second operand.
    row("decrypt with -o", "in.asc|-o|out.txt", Op::Decrypt, "", "in.asc", "out.txt");
    row("-kv", "-kv", Op::ViewKeys, "", "");
    row("-KV as the first run types it", "-KV", Op::ViewKeys, "", "");
    row("-kv with an ID", "-kv|bob", Op::ViewKeys, "", "bob");
    row("-ka", "-ka|/d/nymkey.txt", Op::AddKeys, "", "/d/nymkey.txt");
    row("-kr", "-kr|Bob <b@x.org>", Op::RemoveKey, "", "Bob <b@x.org>");
    // The trailing "a" of the key command is the armour switch, so it shows up in the letters
    // while the operation stays ExtractKey.
    row("-kxa", "-kxa|Bob <b@x.org>|/p/nimbrel.asc", Op::ExtractKey, "a",
        "Bob <b@x.org>|/p/nimbrel.asc");
    // A switch without "=value" counts as on.
    row("+batchmode", "+batchmode|-kv", Op::ViewKeys, "B", "");
    // No arguments are a request for the usage text and do not throw.
    row("nothing", "", Op::Usage, "", "");
    // Quotes, semicolons and spaces inside one argument stay there: the parser neither splits nor
    // strips it, so the text comes out as the second operand unchanged.
    row("an injection text is an operand", "-eatw|f|x\" ; touch /tmp/owned ; \"", Op::EncryptOrSign,
        "eatw", "f|x\" ; touch /tmp/owned ; \"");
}

void TestPgpFrontParts::commandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(PgpOperation, operation);
    QFETCH(QString, switches);
    QFETCH(QStringList, operands);
    QFETCH(QString, output);
    QFETCH(QString, signer);

    const PgpCommand command = parseCommandLine(stdWords(arguments));
    QCOMPARE(command.operation, operation);
    QCOMPARE(switchLetters(command), switches);
    QCOMPARE(qtWords(command.operands), operands);
    QCOMPARE(QString::fromStdString(command.outputFile), output);
    QCOMPARE(QString::fromStdString(command.signingId), signer);
}

void TestPgpFrontParts::badCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown letter") << words("-eatz|f|id");
    // An option that needs a value must not run past the end of the arguments when it comes last.
    QTest::newRow("-o without a name") << words("f|-o");
    QTest::newRow("-u without an ID") << words("-sta|f|-u");
    QTest::newRow("unknown key command") << words("-kq");
    // Both words are valid alone; the combination is what must be refused, since a command has one
    // operation.
    QTest::newRow("key command and encryption") << words("-e|-kv");
    QTest::newRow("two key commands") << words("-kv|-kr|x");
    QTest::newRow("unknown switch") << words("+bogus=on|-kv");
    QTest::newRow("bad switch value") << words("+clearsig=maybe|-sta|f");
}

void TestPgpFrontParts::badCommandLines() {
    QFETCH(QStringList, arguments);
    try {
        parseCommandLine(stdWords(arguments));
        // Reached when the parser did not throw. QFAIL leaves the slot, and an exception of
        // another type is not caught here and fails the test too.
        QFAIL("accepted");
    } catch (const PgpFailure& failure) {
        // The exit code sets a mistyped command apart from a failed operation, and the message has
        // to give the user something to read.
        QCOMPARE(failure.exitCode(), PgpFailure::UsageError);
        QVERIFY(!failure.message().empty());
    }
}

void TestPgpFrontParts::fileNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("armoured");   // replaceExtension(path, ".asc")
    QTest::addColumn<QString>("decrypted");  // withoutExtension(path)
    QTest::addColumn<QString>("keyFile");    // withDefaultExtension(path, ".asc")
    // The row that separates the two .asc functions: replaceExtension() swaps ".out" for ".asc",
    // while withDefaultExtension() leaves a name alone that already has an extension.
    QTest::newRow("temp file") << "/p/nimbrel.out"
                               << "/p/nimbrel.asc"
                               << "/p/nimbrel"
                               << "/p/nimbrel.out";
    QTest::newRow("armoured input") << "m.asc"
                                    << "m.asc"
                                    << "m"
                                    << "m.asc";
    QTest::newRow("no extension") << "/p/key"
                                  << "/p/key.asc"
                                  << "/p/key"
                                  << "/p/key.asc";
    // The last dot alone counts, so "a.tar.gz" loses ".gz" and keeps ".tar".
    QTest::newRow("two dots") << "a.tar.gz"
                              << "a.tar.asc"
                              << "a.tar"
                              << "a.tar.gz";
    // A dot before the last slash belongs to the folder. Searching the whole path for a dot would
    // cut this one down to "/d".
    QTest::newRow("dot in a folder") << "/d.d/file"
                                     << "/d.d/file.asc"
                                     << "/d.d/file"
                                     << "/d.d/file.asc";
    // A dot that starts the name is no extension; otherwise removing it would leave just the
    // folder "/h/".
    QTest::newRow("hidden file") << "/h/.note"
                                 << "/h/.note.asc"
                                 << "/h/.note"
                                 << "/h/.note.asc";
}

void TestPgpFrontParts::fileNames() {
    QFETCH(QString, path);
    QFETCH(QString, armoured);
    QFETCH(QString, decrypted);
    QFETCH(QString, keyFile);
    const std::string given = path.toStdString();
    QCOMPARE(QString::fromStdString(replaceExtension(given, ".asc")), armoured);
    QCOMPARE(QString::fromStdString(withoutExtension(given)), decrypted);
    QCOMPARE(QString::fromStdString(withDefaultExtension(given, ".asc")), keyFile);
}

void TestPgpFrontParts::armourGetsOneVersionLine_data() {
    QTest::addColumn<QByteArray>("armour");
    QTest::addColumn<QByteArray>("expected");
    // Taken from the code under test, so these rows check where the line goes and not its wording.
    const QByteArray version = QByteArray::fromStdString(armourVersionLine());
    // The blank line that ends the armour headers must stay: the version goes before it, which
    // gives "\n\n" after the version.
    QTest::newRow("gpg message") << QByteArray(
                                        "-----BEGIN PGP MESSAGE-----\n\nhQEM\n=AbCd\n"
                                        "-----END PGP MESSAGE-----\n")
                                 << "-----BEGIN PGP MESSAGE-----\n" + version +
                                        "\n\nhQEM\n=AbCd\n-----END PGP MESSAGE-----\n";
    // Both old headers go, the Comment as well as the Version, and one new line takes their place.
    QTest::newRow("headers replaced")
        << QByteArray(
               "-----BEGIN PGP PUBLIC KEY BLOCK-----\nVersion: GnuPG v2\nComment: mine\n\n"
               "mQEN\n-----END PGP PUBLIC KEY BLOCK-----\n")
        << "-----BEGIN PGP PUBLIC KEY BLOCK-----\n" + version +
               "\n\nmQEN\n-----END PGP PUBLIC KEY BLOCK-----\n";
    // The version line goes into the inner signature block. The Hash line names the digest for the
    // verifier and stays the first block's one header.
    QTest::newRow("clear signature keeps its Hash line")
        << QByteArray(
               "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\ntext\n"
               "-----BEGIN PGP SIGNATURE-----\n\niHUE\n-----END PGP SIGNATURE-----\n")
        << "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\ntext\n"
           "-----BEGIN PGP SIGNATURE-----\n" +
               version + "\n\niHUE\n-----END PGP SIGNATURE-----\n";
}

void TestPgpFrontParts::armourGetsOneVersionLine() {
    QFETCH(QByteArray, armour);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(withVersionHeader(armour.toStdString())), expected);
    // Already fixed armour stays as it is.
    QCOMPARE(QByteArray::fromStdString(withVersionHeader(expected.toStdString())), expected);
}

namespace {

// The entries cover the layout's edges: a second user ID, a key ID in lower case, sizes of three
// and five digits, and a revoked key (the fourth value). They are filled by position and leave
// secret at its default.
QList<ListedKey> sampleKeys() {
    // 1996-03-01 and 1995-11-20, midnight UTC.
    return {
        {1024,
         QStringLiteral("1234abcd"),
         825638400,
         false,
         {QStringLiteral("First User <first@example.org>"), QStringLiteral("Second ID")}},
        {768,
         QStringLiteral("89ABCDEF"),
         816825600,
         false,
         {QStringLiteral("Short Key <short@example.org>")}},
        {255, QStringLiteral("0000FFFF"), 816825600, true, {QStringLiteral("Gone <g@x.org>")}},
        {16384, QStringLiteral("ABCDEF01"), 816825600, false, {QStringLiteral("Huge Key")}},
    };
}

}  // namespace

void TestPgpFrontParts::keyListingLayout() {
    // Sizes are padded to four places, so 768 gets one more space and 16384 pushes its line one
    // column to the right. Key IDs are upper-cased. Further user IDs are indented by 30 columns,
    // where the first one starts. For a revoked key the mark takes that first place and the user
    // ID moves down a line.
    const QString expected = QStringLiteral(
        "Key ring: '/k/pubring.kbx'\n"
        "Type bits/keyID    Date       User ID\n"
        "pub  1024/1234ABCD 1996/03/01 First User <first@example.org>\n"
        "                              Second ID\n"
        "pub   768/89ABCDEF 1995/11/20 Short Key <short@example.org>\n"
        "pub   255/0000FFFF 1995/11/20 *** KEY REVOKED ***\n"
        "                              Gone <g@x.org>\n"
        "pub  16384/ABCDEF01 1995/11/20 Huge Key\n"
        "4 matching keys found.\n");
    QCOMPARE(formatKeyListing(QStringLiteral("/k/pubring.kbx"), sampleKeys()), expected);
    QCOMPARE(formatKeyListing(QStringLiteral("r"), sampleKeys().mid(0, 1))
                 .split(QLatin1Char('\n'))
                 .at(4),
             QStringLiteral("1 matching key found."));
}

void TestPgpFrontParts::keyListingReadsBackTheUserIds() {
    const QStringList lines =
        formatKeyListing(QStringLiteral("/k/pubring.kbx"), sampleKeys()).split(QLatin1Char('\n'));
    const QStringList userIds({QStringLiteral("First User <first@example.org>"),
                               QStringLiteral("Short Key <short@example.org>"),
                               QStringLiteral("*** KEY REVOKED ***"), QStringLiteral("Huge Key")});
    QCOMPARE(keyListUserIds(lines), userIds);

    // The secret ring's listing has "sec" lines in the same layout, and no "pub" line.
    QList<ListedKey> secretKeys = sampleKeys();
    for (ListedKey& key : secretKeys) {
        key.secret = true;
    }
    const QStringList secretLines =
        formatKeyListing(QStringLiteral("/k/private-keys-v1.d"), secretKeys)
            .split(QLatin1Char('\n'));
    QCOMPARE(secretLines.at(2).left(10), QStringLiteral("sec  1024/"));
    QCOMPARE(keyListUserIds(secretLines, QLatin1String("sec")), userIds);
    // Without the second argument the reader looks for "pub" lines, so a secret listing does not
    // pass as a public one.
    QCOMPARE(keyListUserIds(secretLines), QStringList());
}

void TestPgpFrontParts::userIdsAreEscaped_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("Bob <b@x>") << QStringLiteral("Bob <b@x>");
    // Printed raw, the second half would start a line of its own and be read back as another key,
    // with a key ID its owner chose.
    QTest::newRow("line break forging a line")
        << QStringLiteral("Evil <e@x>\npub  1024/DEADBEEF 2020/01/01 Friend <f@x>")
        << QStringLiteral("Evil <e@x>\\npub  1024/DEADBEEF 2020/01/01 Friend <f@x>");
    QTest::newRow("gpg's named escapes")
        << QStringLiteral("a\rb\fc\vd\be") << QStringLiteral("a\\rb\\fc\\vd\\be");
    // Tab has no named escape here and becomes \x09. The backslash is escaped too, so a user ID
    // that contains the text "\n" differs from one with a real line break.
    QTest::newRow("other controls, DEL and backslash")
        << QString::fromUtf8("t\ta\\b\x1b\x7f") << QStringLiteral("t\\x09a\\x5cb\\x1b\\x7f");
    // Escapes are written per UTF-8 byte and not per character: U+0085 gives two of them, U+2028
    // three.
    QTest::newRow("C1 and line separator as UTF-8 bytes")
        << QString::fromUtf8("a\u0085b\u2028c") << QStringLiteral("a\\xc2\\x85b\\xe2\\x80\\xa8c");
    QTest::newRow("printable non-ASCII stays")
        << QString::fromUtf8("J\u00fcrgen \u00e9") << QString::fromUtf8("J\u00fcrgen \u00e9");
}

void TestPgpFrontParts::userIdsAreEscaped() {
    QFETCH(QString, userId);
    QFETCH(QString, shown);
    QCOMPARE(escapedUserId(userId), shown);
    // One line in the listing, read back as the escaped user ID, which names the key.
    ListedKey key{1024, QStringLiteral("1234ABCD"), 826329600, false, {userId, userId}};
    // The same user ID is given twice to cover both places: the key line and the indented line.
    // More than two lines would mean that a control character got through as a line break.
    const QStringList lines = keyListingLines(key);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(keyListUserIds(lines), QStringList{shown});
    // The ring holds the raw text, but a user copies the shown one, so the escaped form has to
    // select the key as well. With no fingerprints the match can rest on the user ID alone.
    QVERIFY(keyMatches({userId}, {}, shown));
}

void TestPgpFrontParts::userIdMatching_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("matches");
    QTest::newRow("whole user ID") << "Bob Brown <bob@example.net>" << true;
    QTest::newRow("part, other case") << "BOB@EXAMPLE" << true;
    QTest::newRow("second user ID") << "bob@other" << true;
    QTest::newRow("bracketed address") << "<bob@example.net>" << true;
    // Eight digits are compared with the end of a fingerprint, without regard to case: the first
    // one below ends in 89ABCDEF.
    QTest::newRow("key ID") << "0x89abcdef" << true;
    QTest::newRow("long key ID") << "0x0123456789ABCDEF" << true;
    QTest::newRow("subkey ID") << "0x55556666" << true;
    // These digits do occur inside the first fingerprint, so a plain substring search would
    // wrongly accept them.
    QTest::newRow("part of a key ID is no key ID") << "0x6789AB" << false;
    QTest::newRow("another address") << "alice@example.net" << false;
    // An empty text is contained in any string, so it needs a refusal of its own; otherwise it
    // would select whatever key comes first.
    QTest::newRow("empty") << "" << false;
}

void TestPgpFrontParts::userIdMatching() {
    QFETCH(QString, id);
    QFETCH(bool, matches);
    const QStringList userIds{QStringLiteral("Bob Brown <bob@example.net>"),
                              QStringLiteral("Bob B. <bob@other.example>")};
    // The second fingerprint stands for a subkey; the "subkey ID" row matches its last eight
    // digits.
    const QStringList fingerprints{QStringLiteral("AAAABBBBCCCCDDDD111122220123456789ABCDEF"),
                                   QStringLiteral("1111222233334444555566667777888855556666")};
    QCOMPARE(keyMatches(userIds, fingerprints, id), matches);
}

// No application object is created, so nothing here may depend on one. The moc include that
// follows is needed because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestPgpFrontParts)
#include "test_pgp_front_parts.moc"
