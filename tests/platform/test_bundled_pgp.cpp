// Where the bundled PGP launchers and nimbrel-pgp are found.

#include <QtTest>

#include "platform/BundledPgp.h"

using namespace nimbrel;

namespace {

// Opening for writing empties an existing file, so the same path can be made again. The execute
// bits are added to the permissions already there, and a failure at any step returns false.
bool makeFile(const QString& path, bool executable) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n") < 0) {
        return false;
    }
    file.close();
    return !executable ||
           file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

}  // namespace

class TestBundledPgp : public QObject {
    Q_OBJECT

  private slots:
    void seededProgramDirectoryComesFirst();
    void installedShareFolderIsACandidate();
    void buildTreeFallsBackToTheSourceData();
    void programBesideOrInTheBuildTree();
};

// A home folder that holds nmpgp.pif wins over the source tree's data folder, which is the
// fallback tested below.
void TestBundledPgp::seededProgramDirectoryComesFirst() {
    QTemporaryDir home;
    QVERIFY(makeFile(home.filePath(QStringLiteral("nmpgp.pif")), true));
    QCOMPARE(bundledPgpDirectory(home.path()), home.path());
}

void TestBundledPgp::installedShareFolderIsACandidate() {
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/nimbrel")));
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    QTemporaryDir emptyHome;
    const QStringList candidates =
        bundledPgpCandidates(emptyHome.path(), prefix.filePath(QStringLiteral("bin")));
    // The second candidate is the share folder next to bin, as in prefix/bin and
    // prefix/share/nimbrel. A list that is too short gives an empty string here and fails the
    // comparison.
    QCOMPARE(candidates.value(1), prefix.filePath(QStringLiteral("share/nimbrel")));
    // Without the launchers there the source tree's data/ is next.
    QCOMPARE(firstFolderWithLaunchers(candidates.mid(1, 1)), QString());
    QVERIFY(makeFile(prefix.filePath(QStringLiteral("share/nimbrel/nmpgp.pif")), true));
    // The search now covers the whole list: the empty home folder at index 0 is passed over
    // because it has no launcher.
    QCOMPARE(firstFolderWithLaunchers(candidates),
             prefix.filePath(QStringLiteral("share/nimbrel")));
}

void TestBundledPgp::buildTreeFallsBackToTheSourceData() {
    QTemporaryDir emptyHome;
    const QString sourceData = qEnvironmentVariable("NIMBREL_SOURCE_DIR") + QStringLiteral("/data");
    // The path is normalized before comparing, so a redundant separator or dot in
    // NIMBREL_SOURCE_DIR does not matter.
    QCOMPARE(bundledPgpDirectory(emptyHome.path()), QDir::cleanPath(sourceData));
    QVERIFY(QFileInfo(bundledPgpDirectory(emptyHome.path()) + QStringLiteral("/nmpgpx.pif"))
                .isExecutable());
}

// The folders imitate a build tree, with app and tools side by side. The cases build on each
// other: no program, one without execute permission, the same one made executable, and finally one
// beside the application, which takes precedence.
void TestBundledPgp::programBesideOrInTheBuildTree() {
    QTemporaryDir tree;
    const QString app = tree.filePath(QStringLiteral("app"));
    QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("app")));
    QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("tools/nimbrel-pgp")));
    QCOMPARE(bundledPgpProgram(app), QString());
    const QString built = tree.filePath(QStringLiteral("tools/nimbrel-pgp/nimbrel-pgp"));
    QVERIFY(makeFile(built, false));
    QCOMPARE(bundledPgpProgram(app), QString());  // not executable
    QVERIFY(makeFile(built, true));
    QCOMPARE(bundledPgpProgram(app), built);
    QVERIFY(makeFile(app + QStringLiteral("/nimbrel-pgp"), true));
    QCOMPARE(bundledPgpProgram(app), app + QStringLiteral("/nimbrel-pgp"));
}

QTEST_GUILESS_MAIN(TestBundledPgp)
#include "test_bundled_pgp.moc"
