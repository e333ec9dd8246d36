/*
 * Exercises reading and writing of INI-style settings files, both through the static ProfileFile
 * calls and through a CachedProfileFile that stays alive between calls. init() gives a test, and
 * each of its data rows, a new folder and a path in it where no file exists yet. Cases then put
 * raw bytes there, call the code and compare the returned value or the exact bytes on disk. The
 * recurring rule is that a write changes its own entry and leaves the rest of the file as it was.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/ProfileFile.h"

#include <sys/stat.h>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// Returns void because QVERIFY and QCOMPARE leave the function with a plain return when they fail.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The file's inode: an atomic rewrite replaces it, leaving the file alone keeps it.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// An unreadable or missing file gives an empty array, the same as an empty file.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestProfileFile : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void reads_data();
    void reads();
    void missingFileReadsDefault();
    void longValueCutToBuffer();
    void writes_data();
    void writes();
    void writtenValueReadsBack();
    void unchangedValueLeavesTheFileUnwritten();
    void unreadableFileIsNeverReplaced();
    void writeIntoMissingFolderFails();
    void binaryAndHugeLinesSurvive();
    void keptFileFollowsChangesOnDisk();
    void keptFileIsUntouchedByAFailedWrite();

  private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only the path is set up; a test that needs existing content has to write it first.
    QString m_ini;
};

void TestProfileFile::init() {
    // The new folder is created before the assignment destroys the old QTemporaryDir, which
    // removes its folder and the previous test's files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_ini = m_dir->filePath(u"NIMBREL.INI"_s);
}

void TestProfileFile::reads_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    const QByteArray pgp = "[PGP Info]\r\nPGPPath=c:\\pgp\r\nKeyID=Alice <a@example.org>\r\n";
    QTest::newRow("plain") << pgp << u"PGP Info"_s << u"PGPPath"_s << u"c:\\pgp"_s;
    QTest::newRow("section and key any case")
        << pgp << u"pgp info"_s << u"KEYID"_s << u"Alice <a@example.org>"_s;
    QTest::newRow("bare LF lines") << QByteArray("[A]\nk=v\nx=y\n") << u"A"_s << u"x"_s << u"y"_s;
    // Blanks and tabs around the name and the value are dropped, but the two spaces inside "v  w"
    // stay.
    QTest::newRow("value and name trimmed")
        << QByteArray("[A]\r\n   k   =   v  w  \t\r\n") << u"A"_s << u"k"_s << u"v  w"_s;
    QTest::newRow("first of duplicate keys")
        << QByteArray("[A]\r\nk=first\r\nk=second\r\n") << u"A"_s << u"k"_s << u"first"_s;
    QTest::newRow("first of duplicate sections")
        << QByteArray("[A]\r\nk=first\r\n[A]\r\nk=second\r\n") << u"A"_s << u"k"_s << u"first"_s;
    QTest::newRow("key of another section")
        << QByteArray("[A]\r\nk=a\r\n[B]\r\nj=b\r\n") << u"B"_s << u"k"_s << QString();
    // An entry above the first header belongs to no section, so asking for it in [A] finds
    // nothing.
    QTest::newRow("key before any section")
        << QByteArray("k=loose\r\n[A]\r\nj=b\r\n") << u"A"_s << u"k"_s << QString();
    QTest::newRow("comment is no key")
        << QByteArray("[A]\r\n;k=commented\r\nk=real\r\n") << u"A"_s << u"k"_s << u"real"_s;
    QTest::newRow("empty value") << QByteArray("[A]\r\nk=\r\n") << u"A"_s << u"k"_s << QString();
    // The line is split at the first equals sign only; later ones belong to the value.
    QTest::newRow("equals inside value")
        << QByteArray("[A]\r\nk=a=b\r\n") << u"A"_s << u"k"_s << u"a=b"_s;
    QTest::newRow("no final line break")
        << QByteArray("[A]\r\nk=last") << u"A"_s << u"k"_s << u"last"_s;
    QTest::newRow("missing section") << pgp << u"Options"_s << u"PGPPath"_s << QString();
    QTest::newRow("empty file") << QByteArray() << u"A"_s << u"k"_s << QString();
}

void TestProfileFile::reads() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    writeBytes(m_ini, content);
    // No default is passed, so a missing key and an empty value both compare equal to QString()
    // here.
    QCOMPARE(ProfileFile::readString(m_ini, section, key), value);
}

void TestProfileFile::missingFileReadsDefault() {
    QCOMPARE(ProfileFile::readString(m_ini, u"A"_s, u"k"_s), QString());
    QCOMPARE(ProfileFile::readString(m_ini, u"A"_s, u"k"_s, u"fallback"_s), u"fallback"_s);
    // Reading must not create the file as a side effect.
    QVERIFY(!QFile::exists(m_ini));
}

void TestProfileFile::longValueCutToBuffer() {
    const QString value(200, u'v');
    QVERIFY(ProfileFile::writeString(m_ini, u"A"_s, u"k"_s, value));
    QCOMPARE(ProfileFile::readString(m_ini, u"A"_s, u"k"_s), value.left(126));
    // A size of 10 returns 9 characters, one fewer than the size; without a size the cut comes at
    // 126. Only the returned value is shortened.
    QCOMPARE(ProfileFile::readString(m_ini, u"A"_s, u"k"_s, QString(), 10), value.left(9));
    // The file itself keeps the whole value.
    QVERIFY(readBytes(m_ini).contains(value.toLatin1()));
}

void TestProfileFile::writes_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Section and key match in any case. The entry is rewritten with the caller's spelling and
    // without the old spaces, while the header, the comment and "k2 = x" keep their bytes.
    QTest::newRow("replaced in place, the rest kept")
        << QByteArray(
               "; my settings\r\n[Options]\r\n  RealName =  Old \r\nk2 = x\r\n\r\n"
               "[Web Info]\r\nURLEnd=~\r\n")
        << u"options"_s << u"realname"_s << u"New Name"_s
        << QByteArray(
               "; my settings\r\n[Options]\r\nrealname=New Name\r\nk2 = x\r\n\r\n"
               "[Web Info]\r\nURLEnd=~\r\n");
    QTest::newRow("only the first duplicate replaced")
        << QByteArray("[A]\r\nk=1\r\nk=2\r\n") << u"A"_s << u"k"_s << u"3"_s
        << QByteArray("[A]\r\nk=3\r\nk=2\r\n");
    QTest::newRow("LF file stays LF") << QByteArray("[A]\nk=1\nj=2\n") << u"A"_s << u"j"_s << u"9"_s
                                      << QByteArray("[A]\nk=1\nj=9\n");
    // The new entry goes directly after k=1, before the blank line, so that line still separates
    // the two sections.
    QTest::newRow("new key after the section's last entry")
        << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n") << u"A"_s << u"n"_s << u"new"_s
        << QByteArray("[A]\r\nk=1\r\nn=new\r\n\r\n[B]\r\nj=2\r\n");
    // A blank line is put between the existing content and the new header; the row for a missing
    // file shows that none is added at the top.
    QTest::newRow("new section at the end")
        << QByteArray("[A]\r\nk=1\r\n") << u"B"_s << u"j"_s << u"2"_s
        << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n");
    QTest::newRow("missing file created")
        << QByteArray() << u"PGP Info"_s << u"PGPTempFile"_s << u"nimbrel"_s
        << QByteArray("[PGP Info]\r\nPGPTempFile=nimbrel\r\n");
    // The unfinished last line gets its line break first; otherwise the new entry would run on as
    // "k=1j=2".
    QTest::newRow("last line without a break") << QByteArray("[A]\r\nk=1") << u"A"_s << u"j"_s
                                               << u"2"_s << QByteArray("[A]\r\nk=1\r\nj=2\r\n");
    // Writing an empty value does not delete the entry; the key stays with nothing after the
    // equals sign.
    QTest::newRow("empty value keeps the key") << QByteArray("[A]\r\nk=1\r\n") << u"A"_s << u"k"_s
                                               << QString() << QByteArray("[A]\r\nk=\r\n");
    // Each CR and each LF becomes one space: the pair after x gives two spaces and the single LF
    // before j gives one, so the text stays on one line as a value.
    QTest::newRow("line break in a value cannot add entries")
        << QByteArray("[A]\r\n") << u"A"_s << u"k"_s << u"x\r\n[Evil]\nj=1"_s
        << QByteArray("[A]\r\nk=x  [Evil] j=1\r\n");
    // The replaced line keeps its own CRLF although its neighbours end in LF, so the line end is
    // not chosen once for the whole file.
    QTest::newRow("mixed line ends each kept")
        << QByteArray("[A]\nk=1\r\nj=2\n") << u"A"_s << u"k"_s << u"5"_s
        << QByteArray("[A]\nk=5\r\nj=2\n");
}

void TestProfileFile::writes() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // An empty "before" leaves the file missing instead of creating an empty one.
    if (!before.isEmpty()) {
        writeBytes(m_ini, before);
    }
    QVERIFY(ProfileFile::writeString(m_ini, section, key, value));
    QCOMPARE(readBytes(m_ini), after);
}

void TestProfileFile::writtenValueReadsBack() {
    // Quotes, semicolon, equals sign and brackets have meaning elsewhere in such files; inside a
    // value they must come back unchanged, as must the non-ASCII letters.
    const QString text = u"Grüße, \"quoted\" ; = [x]"_s;
    QVERIFY(ProfileFile::writeString(m_ini, u"NYMSRV"_s, u"fullNym"_s, text));
    // The second write goes to the same section, so the read below also shows that it kept the
    // first entry.
    QVERIFY(ProfileFile::writeString(m_ini, u"NYMSRV"_s, u"nym"_s, u"anon"_s));
    QCOMPARE(ProfileFile::readString(m_ini, u"NYMSRV"_s, u"fullNym"_s), text);
    QCOMPARE(ProfileFile::readString(m_ini, u"nymsrv"_s, u"NYM"_s), u"anon"_s);
}

void TestProfileFile::unchangedValueLeavesTheFileUnwritten() {
    // Header5 is already in the form a write produces, while Header6 has spaces around its equals
    // sign. Both values read as empty, so only the stored bytes differ.
    writeBytes(m_ini, "[Mailer Info]\r\nHeader5=\r\nHeader6 = \r\n");
    const ino_t before = inodeOf(m_ini);
    // inodeOf() returns 0 on failure; without this check two failed calls would look like an
    // untouched file.
    QVERIFY(before != 0);

    QVERIFY(ProfileFile::writeString(m_ini, u"Mailer Info"_s, u"Header5"_s, QString()));
    QCOMPARE(inodeOf(m_ini), before);

    // Another spelling of the same value is rewritten in the stored form.
    QVERIFY(ProfileFile::writeString(m_ini, u"Mailer Info"_s, u"Header6"_s, QString()));
    QVERIFY(inodeOf(m_ini) != before);
    QCOMPARE(readBytes(m_ini), QByteArray("[Mailer Info]\r\nHeader5=\r\nHeader6=\r\n"));
}

// Tests run as root, where permission bits do not stop reading; a folder in the file's place
// cannot be read as a file by anyone.
void TestProfileFile::unreadableFileIsNeverReplaced() {
    QVERIFY(QDir().mkdir(m_ini));
    const QString inside = QDir(m_ini).filePath(u"keep.txt"_s);
    writeBytes(inside, "precious");

    QCOMPARE(ProfileFile::readString(m_ini, u"A"_s, u"k"_s, u"dflt"_s), u"dflt"_s);
    // The write has to fail because the existing content cannot be read, and replacing it would
    // lose what is there.
    QVERIFY(!ProfileFile::writeString(m_ini, u"A"_s, u"k"_s, u"v"_s));
    QVERIFY(QFileInfo(m_ini).isDir());
    QCOMPARE(readBytes(inside), QByteArray("precious"));
}

void TestProfileFile::writeIntoMissingFolderFails() {
    const QString path = m_dir->filePath(u"no/such/folder/NIMBREL.INI"_s);
    // A write creates a missing file but not the folders leading to it.
    QVERIFY(!ProfileFile::writeString(path, u"A"_s, u"k"_s, u"v"_s));
    QVERIFY(!QFile::exists(path));
}

void TestProfileFile::binaryAndHugeLinesSurvive() {
    QByteArray binary;
    for (int i = 0; i < 256; ++i) {
        // A line feed would split the line in two. The other byte values, including NUL and a lone
        // CR, must survive in the middle of a line.
        if (i != '\n') {
            binary.append(char(i));
        }
    }
    const QByteArray huge(100000, 'h');
    const QByteArray hugeKey = "big=" + QByteArray(100000, 'b');
    // The last line opens a bracket and never closes it. It still ends section [A]: the new entry
    // is expected after the "big" line and before this one.
    const QByteArray before = "[A]\r\n" + binary + "\r\n" + huge + "\r\n" + hugeKey + "\r\n" + "[" +
                              QByteArray(100000, 's') + "\r\n";
    writeBytes(m_ini, before);

    QCOMPARE(ProfileFile::readString(m_ini, u"A"_s, u"big"_s), QString(126, u'b'));
    QCOMPARE(ProfileFile::readString(m_ini, u"A"_s, u"none"_s), QString());
    QVERIFY(ProfileFile::writeString(m_ini, u"A"_s, u"k"_s, u"v"_s));
    // Every byte the program did not write is still there, unchanged.
    QCOMPARE(readBytes(m_ini), "[A]\r\n" + binary + "\r\n" + huge + "\r\n" + hugeKey +
                                   "\r\nk=v\r\n[" + QByteArray(100000, 's') + "\r\n");
}

// What the kept file answers is always what the file on disk holds: a write goes through at
// once, and a change by someone else (a hand edit while the program runs) is read again and
// kept by the next write.
void TestProfileFile::keptFileFollowsChangesOnDisk() {
    writeBytes(m_ini, "[A]\r\nk=1\r\n");
    CachedProfileFile kept(m_ini);
    // This first read fills the kept copy, so the write and the reads after it work against a file
    // already loaded.
    QCOMPARE(kept.readString(u"a"_s, u"K"_s), u"1"_s);
    QVERIFY(kept.writeString(u"A"_s, u"j"_s, u"2"_s));
    QCOMPARE(readBytes(m_ini), QByteArray("[A]\r\nk=1\r\nj=2\r\n"));
    QCOMPARE(kept.readString(u"A"_s, u"j"_s), u"2"_s);

    // The file changes behind the object's back; a stale copy would still answer "1" below.
    writeBytes(m_ini, "[A]\r\nk=hand\r\nj=2\r\n; a note\r\n");
    QCOMPARE(kept.readString(u"A"_s, u"k"_s), u"hand"_s);
    // Writing from a stale copy would lose the hand edit and the note, so the full content is
    // compared afterwards.
    QVERIFY(kept.writeString(u"B"_s, u"n"_s, u"3"_s));
    QCOMPARE(readBytes(m_ini),
             QByteArray("[A]\r\nk=hand\r\nj=2\r\n; a note\r\n\r\n[B]\r\nn=3\r\n"));

    QVERIFY(QFile::remove(m_ini));
    // A removed file must be noticed too: the default comes back, not the last known value.
    QCOMPARE(kept.readString(u"A"_s, u"k"_s, u"gone"_s), u"gone"_s);
}

void TestProfileFile::keptFileIsUntouchedByAFailedWrite() {
    QVERIFY(QDir().mkdir(m_ini));  // a folder in its place: it can be neither read nor replaced
    CachedProfileFile kept(m_ini);
    QVERIFY(!kept.writeString(u"A"_s, u"k"_s, u"v"_s));
    // The refused value must not linger in memory; otherwise this read would answer "v" although
    // nothing reached the disk.
    QCOMPARE(kept.readString(u"A"_s, u"k"_s), QString());
    QVERIFY(QDir().rmdir(m_ini));
    // With a real file in place of the folder, the same object has to read it afresh, so the
    // earlier failure is not remembered.
    writeBytes(m_ini, "[A]\r\nk=old\r\n");
    QCOMPARE(kept.readString(u"A"_s, u"k"_s), u"old"_s);
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "test_profile_file.moc"
