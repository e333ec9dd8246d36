/*
 * Checks the small text helpers against tables of input and result, and the file helpers against
 * real files in temporary directories. The wipe test calls the system's link function directly, so
 * it needs a file system with hard links.
 */
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/text/TextHelpers.h"
#include "platform/FailureReport.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

class TestTextHelpers : public QObject {
    Q_OBJECT
  private slots:
    void firstWord_data();
    void firstWord();
    void firstToken_data();
    void firstToken();
    void countChar_data();
    void countChar();
    void fileExists();
    void wipeFileBlanksRoundedUpLength_data();
    void wipeFileBlanksRoundedUpLength();
    void wipeFileOfMissingPathFails();
};

// The word ends at the first blank, so text that starts with a blank has an empty first word. A
// tab does not end a word.
void TestTextHelpers::firstWord_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::newRow("two words") << u"remailer@example.net  0:05 99.9%"_s
                               << u"remailer@example.net"_s;
    QTest::newRow("no blank") << u"alone"_s << u"alone"_s;
    QTest::newRow("leading blank") << u" late"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("tab is no blank") << u"a\tb c"_s << u"a\tb"_s;
}

void TestTextHelpers::firstWord() {
    QFETCH(QString, text);
    QFETCH(QString, word);
    QCOMPARE(FirstWord(text), word);
}

// The column textAfter holds what the caller's own text must look like after the call, because
// FirstToken cuts trailing blanks from it in place.
void TestTextHelpers::firstToken_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("before first delimiter")
        << u"a@x.org,b@y.org,c@z.org"_s << u","_s << u"a@x.org"_s << u"a@x.org,b@y.org,c@z.org"_s;
    QTest::newRow("trailing blanks, no delimiter")
        << u"a@x.org   "_s << u","_s << u"a@x.org"_s << u"a@x.org"_s;
    // The order of the steps shows here: "a b" is left after the cut, and then the search for a
    // blank finds the one after a. Leading blanks are kept, as the last row shows.
    QTest::newRow("trailing blanks cut before search")
        << u"a b   "_s << u" "_s << u"a"_s << u"a b"_s;
    QTest::newRow("only blanks") << u"    "_s << u","_s << QString() << QString();
    QTest::newRow("empty") << QString() << u","_s << QString() << QString();
    QTest::newRow("starts with delimiter") << u",b"_s << u","_s << QString() << u",b"_s;
    QTest::newRow("leading blanks kept") << u"  a,b"_s << u","_s << u"  a"_s << u"  a,b"_s;
}

void TestTextHelpers::firstToken() {
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QString, token);
    QFETCH(QString, textAfter);
    QCOMPARE(FirstToken(text, delimiter), token);
    // FirstToken leaves the token in the text. A caller that wants the next one has to remove it.
    QCOMPARE(text, textAfter);
}

void TestTextHelpers::countChar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("c");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QString() << QChar(u',') << 0;
    QTest::newRow("commas") << u"a,b, c,"_s << QChar(u',') << 3;
    QTest::newRow("blanks") << u" a b "_s << QChar(u' ') << 3;
    QTest::newRow("case matters") << u"aAa"_s << QChar(u'A') << 1;
    QTest::newRow("none") << u"abc"_s << QChar(u'.') << 0;
}

void TestTextHelpers::countChar() {
    QFETCH(QString, text);
    QFETCH(QChar, c);
    QFETCH(int, count);
    QCOMPARE(CountChar(text, c), count);
}

void TestTextHelpers::fileExists() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString empty = dir.filePath(u"empty.txt"_s);
    QFile file(empty);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // A file of length zero counts as existing.
    QVERIFY(FileExists(empty));
    QVERIFY(!FileExists(dir.filePath(u"missing.txt"_s)));
    QVERIFY(!FileExists(dir.path()));  // a folder is not a file
    QVERIFY(!FileExists(QString()));
    QVERIFY(!FileExists(dir.filePath(u"missing/deeper/x.txt"_s)));
}

// The blanked length is the next multiple of 4096 above the file's length: 5000 gives 8192. A
// length that is already a multiple gains a whole block, so 4096 also gives 8192 and an empty file
// gets 4096.
void TestTextHelpers::wipeFileBlanksRoundedUpLength_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("wipedLength");
    QTest::newRow("empty") << 0 << 4096;
    QTest::newRow("5000 bytes") << 5000 << 8192;
    QTest::newRow("exactly one block") << 4096 << 8192;
    QTest::newRow("one byte") << 1 << 4096;
}

// A hard link keeps the file's data reachable after WipeFile removed the name, so the test sees
// what was left on the disk.
void TestTextHelpers::wipeFileBlanksRoundedUpLength() {
    QFETCH(int, length);
    QFETCH(int, wipedLength);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"T"_s);
    // Both names lie in the same directory because a hard link cannot cross file systems.
    const QString link = dir.filePath(u"T.link"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(length, 's'));
    file.close();
    // The link has to exist before the wipe. Afterwards there is no name left to link from.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);

    WipeFile(path);

    QVERIFY(!QFile::exists(path));
    QFile left(link);
    QVERIFY(left.open(QIODevice::ReadOnly));
    // Checks the length and the content together. Had the wipe written a new file in place of
    // overwriting the old one, the link would still show the s bytes.
    QCOMPARE(left.readAll(), QByteArray(wipedLength, ' '));
}

void TestTextHelpers::wipeFileOfMissingPathFails() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"gone"_s);
    // A missing file is an error for the caller to handle, and not a wipe that is already done.
    QVERIFY_THROWS_EXCEPTION(RuntimeFailure, WipeFile(path));
    QVERIFY(!QFile::exists(path));  // not created by the attempt
    // A folder is refused in the same way and stays where it is.
    QVERIFY_THROWS_EXCEPTION(RuntimeFailure, WipeFile(dir.path()));
    QVERIFY(QFileInfo(dir.path()).isDir());
}

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "test_text_helpers.moc"
