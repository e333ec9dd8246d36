/*
 * Checks consoleAfterRun, which takes a finished run's command line and exit and decides whether
 * the console closes and whether it is raised. Each row builds an exit with ended() and states
 * both answers, which are separate: a run with a warning neither closes the console nor raises it.
 */
#include <QtTest>

#include "core/pgp/PgpConsolePolicy.h"
#include "platform/ChildProcess.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

// Lets ChildExit be used as a test data column. The macro has to stand outside any namespace,
// hence the qualified name.
Q_DECLARE_METATYPE(nimbrel::ChildExit)

namespace {

// Fields not set here keep their defaults.
ChildExit ended(int exitCode, const QStringList& lines = {}, bool crashed = false) {
    ChildExit exit;
    exit.exitCode = exitCode;
    exit.crashed = crashed;
    exit.errorLines = lines;
    return exit;
}

}  // namespace

// What the PGP console does once a run is over.
class TestPgpConsolePolicy : public QObject {
    Q_OBJECT
  private slots:
    void decidesByLauncherAndOutcome_data();
    void decidesByLauncherAndOutcome();
};

void TestPgpConsolePolicy::decidesByLauncherAndOutcome_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<ChildExit>("exit");
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("raise");
    // The two commands differ only in the launcher, nmpgpx.pif or nmpgp.pif, and that alone
    // decides whether a successful run closes the console.
    const QString autoClose = u"/home/u/pgp/nmpgpx.pif -eatw /home/u/pgp/nimbrel.out \"A <a@x>\""_s;
    const QString keepOpen = u"/home/u/pgp/nmpgp.pif -eatw /home/u/pgp/nimbrel.out \"A <a@x>\""_s;
    const QStringList goodSignature{u"nimbrel-pgp: Good signature from user \"A <a@x>\"."_s};
    const QStringList badSignature{
        u"nimbrel-pgp: WARNING: The signature of key ID 1234ABCD cannot be checked."_s};
    QTest::newRow("auto-close, success") << autoClose << ended(0) << true << false;
    QTest::newRow("auto-close, good signature")
        << autoClose << ended(0, goodSignature) << true << false;
    // Exit code 0 is not enough to close: a warning among the lines keeps the text on screen.
    QTest::newRow("auto-close, warning") << autoClose << ended(0, badSignature) << false << false;
    // A good signature whose key has expired since: the reader should see the caution.
    const QStringList expiredKey =
        goodSignature + QStringList{
                            u"nimbrel-pgp: CAUTION: Key ID 1234ABCD expired on "
                            "2026/05/01, after it made this signature."_s};
    QTest::newRow("auto-close, caution") << autoClose << ended(0, expiredKey) << false << false;
    QTest::newRow("auto-close, failure") << autoClose << ended(1) << false << true;
    QTest::newRow("auto-close, killed") << autoClose << ended(-1, {}, true) << false << true;
    QTest::newRow("keep open, success") << keepOpen << ended(0) << false << false;
    QTest::newRow("keep open, failure") << keepOpen << ended(2) << false << true;
    // The launcher is recognised inside quotes, after a path with blanks and in capitals.
    QTest::newRow("quoted path with blanks")
        << u"\"/home/u/my pgp/NMPGPX.PIF\" -kv"_s << ended(0) << true << false;
    QTest::newRow("another program") << u"vpgpqw.exe -kv"_s << ended(0) << false << false;
    // The whole file name has to match, not just its end.
    QTest::newRow("name only ends alike")
        << u"/x/old-nmpgpx.pif -kv"_s << ended(0) << false << false;
}

void TestPgpConsolePolicy::decidesByLauncherAndOutcome() {
    QFETCH(QString, commandLine);
    QFETCH(ChildExit, exit);
    QFETCH(bool, close);
    QFETCH(bool, raise);
    const ConsoleAfterRun after = consoleAfterRun(commandLine, exit);
    QCOMPARE(after.close, close);
    QCOMPARE(after.raise, raise);
}

QTEST_GUILESS_MAIN(TestPgpConsolePolicy)
#include "test_pgp_console_policy.moc"
