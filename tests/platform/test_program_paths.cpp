#include "platform/ProgramPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

// Every test runs in a home of its own; the default folders must lie inside it, so that no test
// reads or writes the settings of the user who runs the tests.
class TestProgramPaths : public QObject {
    Q_OBJECT
  private slots:
    void defaultsLieInTheTestsOwnHome();
    void homeOptionNamesOneFolderForBoth();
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

QTEST_GUILESS_MAIN(TestProgramPaths)
#include "test_program_paths.moc"
