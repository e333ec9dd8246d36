/*
 * Checks that replaceFile() swaps a file's content as a whole and returns an empty string on
 * success or a reason on failure. The cases set up a file with writeBytes(), call replaceFile(),
 * then look at the disk again. They cover a shorter replacement, permissions with and without
 * owner-only access, and a disk too full for the new content, where the old state has to survive.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/FileReplace.h"
#include "tests/support/SmallDisk.h"

#include <sys/stat.h>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    // The mask drops the file type and keeps the permission bits; 0 marks a failed stat() and
    // matches none of the expected modes.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

}  // namespace

class TestFileReplace : public QObject {
    Q_OBJECT
  private slots:
    void replacesTheWholeFile();
    void ownerOnlyNarrowsAnOlderFile();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
};

void TestFileReplace::replacesTheWholeFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"letter.txt"_s);
    // The old content is longer than the 7 new bytes, so writing over it without truncation would
    // leave a tail of 'o'.
    QVERIFY(writeBytes(path, QByteArray(5000, 'o')));
    QCOMPARE(replaceFile(path, "short\r\n"), QString());
    QCOMPARE(readBytes(path), QByteArray("short\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"letter.txt"_s});
}

void TestFileReplace::ownerOnlyNarrowsAnOlderFile() {
    QTemporaryDir dir;
    // A known umask makes the plain file's mode predictable: 0666 without the bits of 022 is 0644.
    const mode_t oldMask = ::umask(022);
    const QString older = dir.filePath(u"older.ini"_s);
    const QString fresh = dir.filePath(u"fresh.ini"_s);
    const QString plain = dir.filePath(u"plain.txt"_s);
    QVERIFY(writeBytes(older, "[Options]\r\n"));
    QVERIFY(::chmod(QFile::encodeName(older).constData(), 0644) == 0);
    QCOMPARE(replaceFile(older, "[NYMSRV]\r\nnym=x\r\n", FileAccess::OwnerOnly), QString());
    QCOMPARE(replaceFile(fresh, "[NYMSRV]\r\n", FileAccess::OwnerOnly), QString());
    QCOMPARE(replaceFile(plain, "text\r\n"), QString());
    ::umask(oldMask);
    QCOMPARE(modeOf(older), mode_t(0600));
    QCOMPARE(modeOf(fresh), mode_t(0600));
    QCOMPARE(modeOf(plain), mode_t(0644));  // an ordinary file follows the umask
}

void TestFileReplace::fullDiskKeepsTheOldFile_data() {
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<qsizetype>("newSize");
    QTest::addColumn<qint64>("leaveFree");
    QTest::newRow("8000-byte letter, disk full")
        << QByteArray(8000, 'L') << qsizetype(8000) << qint64(0);
    // With 40000 bytes to write and 8192 free, the write can begin but not finish.
    QTest::newRow("small file, a little room left")
        << QByteArray("[Options]\r\nA=1\r\n") << qsizetype(40000) << qint64(8192);
    QTest::newRow("no file yet") << QByteArray() << qsizetype(20000) << qint64(4096);
}

void TestFileReplace::fullDiskKeepsTheOldFile() {
    QFETCH(QByteArray, old);
    QFETCH(qsizetype, newSize);
    QFETCH(qint64, leaveFree);
    SmallDisk disk;
    NIMBREL_REQUIRE_SMALL_DISK(disk);
    const QString path = disk.filePath(u"file.txt"_s);
    if (!old.isEmpty()) {
        QVERIFY(writeBytes(path, old));
    }
    QVERIFY(disk.fill(leaveFree));

    // Both rounds share one full disk, so the second also needs the first to have left nothing
    // behind.
    for (FileAccess access : {FileAccess::Default, FileAccess::OwnerOnly}) {
        const QString reason = replaceFile(path, QByteArray(newSize, 'n'), access);
        QVERIFY2(!reason.isEmpty(), "a write to a full disk reported success");
        QCOMPARE(readBytes(path), old);
        // readBytes() gives an empty array for a missing file and for an empty one; this check
        // tells them apart.
        QCOMPARE(QFile::exists(path), !old.isEmpty());
        QCOMPARE(disk.entries(), old.isEmpty() ? QStringList() : QStringList{u"file.txt"_s});
    }
}

QTEST_GUILESS_MAIN(TestFileReplace)
#include "test_file_replace.moc"
