// The wipe's choice between overwriting in the page cache and pushing each pass to the disk,
// seen through a hard link that keeps the data reachable after the name is gone.

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QtTest>

#include "platform/FileWipe.h"

using namespace nimbrel;

namespace {

QByteArray path(const QTemporaryDir& dir, const char* name) {
    return QFile::encodeName(dir.filePath(QLatin1String(name)));
}

// A new file with length bytes of text, written out to the disk first when asked.
bool makeFile(const QByteArray& name, int length, bool writtenOut) {
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const QByteArray text(length, 's');
    const bool made = fd >= 0 && ::write(fd, text.constData(), text.size()) == text.size() &&
                      (!writtenOut || ::fsync(fd) == 0);
    return ::close(fd) == 0 && made;
}

}  // namespace

class TestFileWipe : public QObject {
    Q_OBJECT

  private slots:
    void leavesOnlyBlanks_data();
    void leavesOnlyBlanks();
    void tellsWhetherDataMayBeOnDisk();
    void failuresSayWhy();
};

void TestFileWipe::leavesOnlyBlanks_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("writtenOut");
    QTest::newRow("fresh, one block") << 100 << false;
    QTest::newRow("on the disk, one block") << 100 << true;
    QTest::newRow("on the disk, exactly one block") << 4096 << true;
}

void TestFileWipe::leavesOnlyBlanks() {
    QFETCH(int, length);
    QFETCH(bool, writtenOut);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray file = path(dir, "T");
    const QByteArray link = path(dir, "T.link");
    QVERIFY(makeFile(file, length, writtenOut));
    QCOMPARE(::link(file.constData(), link.constData()), 0);

    QCOMPARE(wipeFile(file.constData()), WipeOutcome::Wiped);

    QVERIFY(!QFile::exists(QFile::decodeName(file)));
    QFile left(QFile::decodeName(link));
    QVERIFY(left.open(QIODevice::ReadOnly));
    QCOMPARE(left.readAll(), QByteArray(qsizetype{length / 4096 + 1} * 4096, ' '));
}

void TestFileWipe::tellsWhetherDataMayBeOnDisk() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray file = path(dir, "T");
    QVERIFY(makeFile(file, 3000, false));
    const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    struct statfs fileSystem {};
    QCOMPARE(::fstatfs(fd, &fileSystem), 0);
    // ext4 delays the allocation of new data; other file systems may answer "perhaps".
    if (fileSystem.f_type == EXT4_SUPER_MAGIC) {
        QVERIFY(!fileDataMayBeOnDisk(fd));
    }
    QCOMPARE(::fsync(fd), 0);
    QVERIFY(fileDataMayBeOnDisk(fd));
    ::close(fd);
    // What cannot be asked counts as on the disk.
    int pipeEnds[2] = {-1, -1};
    QCOMPARE(::pipe(pipeEnds), 0);
    QVERIFY(fileDataMayBeOnDisk(pipeEnds[0]));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

void TestFileWipe::failuresSayWhy() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray gone = path(dir, "gone");
    QCOMPARE(wipeFile(gone.constData()), WipeOutcome::NotFound);
    QVERIFY(!QFile::exists(QFile::decodeName(gone)));  // not created by the attempt
    QCOMPARE(wipeFile(QFile::encodeName(dir.path()).constData()), WipeOutcome::NotFound);
    QCOMPARE(QByteArray(wipeOutcomeDescription(WipeOutcome::NotFound)), "File not found");
    QCOMPARE(QByteArray(wipeOutcomeDescription(WipeOutcome::WriteFailed)), "Device I/O");
    QCOMPARE(QByteArray(wipeOutcomeDescription(WipeOutcome::CannotRemove)), "Permission denied");
}

QTEST_GUILESS_MAIN(TestFileWipe)
#include "test_file_wipe.moc"
