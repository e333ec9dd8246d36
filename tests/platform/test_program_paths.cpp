#include "platform/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// Every test runs in a home of its own; the default folders must lie inside it, so that no test
// reads or writes the settings of the user who runs the tests.
class TestProgramPaths : public QObject {
    Q_OBJECT
  private slots:
    void defaultsLieInTheTestsOwnHome();
    void homeOptionNamesOneFolderForBoth();
    void foldersAreTheOwnersAlone();
};

void TestProgramPaths::defaultsLieInTheTestsOwnHome() {
    qunsetenv("NIMBREL_HOME");
    const QString home = qEnvironmentVariable("HOME");
    QVERIFY2(home.endsWith(u"/test-homes/test_program_paths"_s), qPrintable(home));
    QVERIFY(QFileInfo(home).isDir());
    // A new home at each run: nothing left from an earlier one but the three XDG folders.
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({u"cache"_s, u"config"_s, u"data"_s}));

    const ProgramPaths paths = ProgramPaths::fromArguments({u"nimbrel"_s});
    QCOMPARE(paths.programDirectory(), home + u"/data/nimbrel"_s);
    QCOMPARE(paths.settingsFile(u"NIMBREL.INI"_s), home + u"/config/nimbrel/NIMBREL.INI"_s);
}

void TestProgramPaths::homeOptionNamesOneFolderForBoth() {
    const ProgramPaths paths =
        ProgramPaths::fromArguments({u"nimbrel"_s, u"--home"_s, u"/tmp/x"_s});
    QCOMPARE(paths.programDirectory(), u"/tmp/x"_s);
    QCOMPARE(paths.settingsDirectory(), u"/tmp/x"_s);
}

// The settings and data files link the nym to the person: other users may not even list them,
// whether the folders are new or were left open by an older start.
void TestProgramPaths::foldersAreTheOwnersAlone() {
    const mode_t oldMask = ::umask(022);
    QTemporaryDir root;
    const QString older = root.filePath(u"older"_s);
    QVERIFY(QDir().mkpath(older));
    QVERIFY(::chmod(QFile::encodeName(older).constData(), 0755) == 0);
    const ProgramPaths inOlder = ProgramPaths::inHome(older);
    ProgramPaths fresh = ProgramPaths::fromArguments({u"nimbrel"_s});
    QVERIFY(inOlder.ensureExists());
    QVERIFY(fresh.ensureExists());
    ::umask(oldMask);
    for (const QString& folder : {older, fresh.programDirectory(), fresh.settingsDirectory()}) {
        struct stat info {};
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &info) == 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }
}

QTEST_GUILESS_MAIN(TestProgramPaths)
#include "test_program_paths.moc"
