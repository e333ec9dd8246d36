/*
 * Tests seeding of the user's program directory from the shipped data files, and the search for
 * those files. Before each test, init() builds a small shipped folder inside a temporary directory
 * and names a home path that does not exist yet. The tests then call SeedProgramDirectory() on
 * that pair and compare both the returned list of copied names and the bytes or permissions on
 * disk. The last test covers the candidate list and the choice of the first folder that exists.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/commands/ProgramHome.h"
#include "platform/FailureReport.h"

using namespace nimbrel;

namespace {

// A failing QVERIFY returns from this helper alone: the test is marked failed, but its caller goes
// on with the next line.
void writeFile(const QString& path, const QByteArray& content,
               QFileDevice::Permissions permissions = QFileDevice::ReadOwner |
                                                      QFileDevice::WriteOwner) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
    file.close();
    QVERIFY(QFile::setPermissions(path, permissions));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // The marker keeps an absent file apart from an empty one, which reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestProgramHome : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void firstStartCopiesEveryShippedFile();
    void neverOverwritesTheUsersFiles();
    void launchersStayExecutableAndCopiesWritable();
    void unusableProgramDirectoryIsAFailure();
    void shippedDataIsTheFirstExistingCandidate();

  private:
    // Owns the directory that both paths below lie in; replacing it in init() deletes the previous
    // test's files.
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_shipped;
    QString m_home;
};

void TestProgramHome::init() {
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_shipped = m_temp->filePath(QStringLiteral("data"));
    m_home = m_temp->filePath(QStringLiteral("home/nimbrel"));
    QVERIFY(QDir().mkpath(m_shipped + QStringLiteral("/help")));
    writeFile(m_shipped + QStringLiteral("/CPMAILERS.TXT"), "shipped list\r\n");
    writeFile(m_shipped + QStringLiteral("/EMAIL.TXT"), "shipped mailers\r\n");
    writeFile(m_shipped + QStringLiteral("/help/topics.txt"), "help\n");
}

void TestProgramHome::firstStartCopiesEveryShippedFile() {
    const QStringList copied = SeedProgramDirectory(m_home, m_shipped);
    // The comparison depends on order, and a file in a subfolder is reported by its path relative
    // to the shipped folder.
    QCOMPARE(copied, QStringList({QStringLiteral("CPMAILERS.TXT"), QStringLiteral("EMAIL.TXT"),
                                  QStringLiteral("help/topics.txt")}));
    QCOMPARE(readFile(m_home + QStringLiteral("/CPMAILERS.TXT")), QByteArray("shipped list\r\n"));
    QCOMPARE(readFile(m_home + QStringLiteral("/help/topics.txt")), QByteArray("help\n"));
    // The second start finds everything in place.
    QCOMPARE(SeedProgramDirectory(m_home, m_shipped), QStringList());
}

void TestProgramHome::neverOverwritesTheUsersFiles() {
    QVERIFY(QDir().mkpath(m_home));
    writeFile(m_home + QStringLiteral("/CPMAILERS.TXT"), "my fresh list\r\n");
    writeFile(m_home + QStringLiteral("/EMAIL.TXT"), "");  // emptied on purpose: still theirs

    const QStringList copied = SeedProgramDirectory(m_home, m_shipped);
    // Of the three shipped files two already exist, so the list holds just the remaining one.
    QCOMPARE(copied, QStringList({QStringLiteral("help/topics.txt")}));
    QCOMPARE(readFile(m_home + QStringLiteral("/CPMAILERS.TXT")), QByteArray("my fresh list\r\n"));
    QCOMPARE(readFile(m_home + QStringLiteral("/EMAIL.TXT")), QByteArray());
}

void TestProgramHome::launchersStayExecutableAndCopiesWritable() {
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    writeFile(m_shipped + QStringLiteral("/nmpgp.pif"), "#!/bin/sh\n", executable);
    // The source is read-only, so a copy that merely took over its permissions would fail the
    // WriteOwner check below.
    writeFile(m_shipped + QStringLiteral("/RMINFO.TXT"), "caps\n", QFileDevice::ReadOwner);

    SeedProgramDirectory(m_home, m_shipped);
    const auto launcher = QFile::permissions(m_home + QStringLiteral("/nmpgp.pif"));
    QVERIFY(launcher.testFlag(QFileDevice::ExeOwner));
    QVERIFY(launcher.testFlag(QFileDevice::ExeGroup));
    QVERIFY(QFile::permissions(m_home + QStringLiteral("/RMINFO.TXT"))
                .testFlag(QFileDevice::WriteOwner));
}

void TestProgramHome::unusableProgramDirectoryIsAFailure() {
    // A plain file stands where a parent folder would have to be, so the directory cannot be
    // created whatever rights the test runs with.
    const QString blocker = m_temp->filePath(QStringLiteral("file"));
    writeFile(blocker, "not a folder");
    QVERIFY_THROWS_EXCEPTION(RuntimeFailure,
                             SeedProgramDirectory(blocker + QStringLiteral("/nimbrel"), m_shipped));
    // Without shipped data there is nothing to copy, but the directory is still made.
    QCOMPARE(SeedProgramDirectory(m_home, QString()), QStringList());
    QVERIFY(QFileInfo(m_home).isDir());
}

void TestProgramHome::shippedDataIsTheFirstExistingCandidate() {
    const QString prefix = m_temp->filePath(QStringLiteral("usr"));
    QVERIFY(QDir().mkpath(prefix + QStringLiteral("/bin")));
    const QStringList candidates =
        ShippedDataCandidates(prefix + QStringLiteral("/bin"), m_shipped);
    // The installed location is derived from the program's folder: usr/bin leads to
    // usr/share/nimbrel, ahead of the source tree.
    QCOMPARE(candidates.first(), prefix + QStringLiteral("/share/nimbrel"));
    // Not installed: the build falls back to the source tree's folder.
    QCOMPARE(FindShippedData(candidates), m_shipped);
    // Once the installed folder exists it wins, although the fallback is still there.
    QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/nimbrel")));
    QCOMPARE(FindShippedData(candidates), prefix + QStringLiteral("/share/nimbrel"));
    // Neither an empty candidate nor a path that does not exist counts as found, and the result is
    // then an empty string.
    QCOMPARE(FindShippedData({QString(), m_temp->filePath(QStringLiteral("none"))}), QString());
}

QTEST_GUILESS_MAIN(TestProgramHome)
#include "test_program_home.moc"
