// The settings writer stopped between its steps, as a crash or a power cut may stop it: the
// new text is written to an unnamed file, pushed to the disk, given a name beside the settings
// file and renamed over it. The writer runs in a child process that stops itself with SIGSTOP
// at each step in turn; the file is checked while it is stopped, and again once it has been
// killed with SIGKILL or let go on: at every point it is the old file or the new one, whole.
//
// The steps are found by standing in for the system calls that end them (fsync, linkat,
// rename): this executable's own definitions take the place of the C library's, for the
// program's code and for Qt's alike.

#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "tests/support/ScriptedPrompts.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

enum class Step { None, Written, Flushed, Linked, Renamed };

// Set in the child only: where it stops itself.
Step stopAt = Step::None;

// Once: a step may end with more than one call (the first link fails while the file exists).
void stopHere(Step step) {
    if (step == stopAt) {
        stopAt = Step::None;
        ::raise(SIGSTOP);
    }
}

template <typename Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
    stopHere(Step::Written);
    return next<int(int)>("fsync")(fd);
}

// Named apart from the C library's declarations, whose parameter names differ, and bound to
// the library's symbol names by their assembler labels.
int standInLinkat(int fromDir, const char* from, int toDir, const char* to,
                  int flags) __asm__("linkat");
int standInRename(const char* from, const char* to) __asm__("rename");

int standInLinkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    stopHere(Step::Flushed);
    return next<int(int, const char*, int, const char*, int)>("linkat")(fromDir, from, toDir, to,
                                                                        flags);
}

int standInRename(const char* from, const char* to) {
    stopHere(Step::Linked);
    const int result = next<int(const char*, const char*)>("rename")(from, to);
    stopHere(Step::Renamed);
    return result;
}
}

class TestSettingsWriteSteps : public QObject {
    Q_OBJECT
  private slots:
    void stoppedBetweenSteps_data();
    void stoppedBetweenSteps();
};

void TestSettingsWriteSteps::stoppedBetweenSteps_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("newWhileStopped");  // what the file holds from this step on
    QTest::addColumn<bool>("killed");           // SIGKILL while stopped, or let go on

    const struct {
        const char* name;
        Step step;
        bool renamed;
    } steps[] = {{"written, not flushed", Step::Written, false},
                 {"flushed, not named", Step::Flushed, false},
                 {"named beside, not renamed", Step::Linked, false},
                 {"renamed", Step::Renamed, true}};
    for (const auto& s : steps) {
        QTest::addRow("%s, then killed", s.name) << int(s.step) << s.renamed << true;
        QTest::addRow("%s, then let go on", s.name) << int(s.step) << s.renamed << false;
    }
}

void TestSettingsWriteSteps::stoppedBetweenSteps() {
    QFETCH(int, step);
    QFETCH(bool, newWhileStopped);
    QFETCH(bool, killed);

    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    AppState state;
    state.SettingsFilePath = directory.filePath(state.SettingsFileName);
    // An old file of some size, so that a half-written new one could not pass for it.
    QByteArray old = "[Options]\r\nEmailAddress=old@example.org\r\n[Padding]\r\n";
    for (int i = 0; i < 2000; ++i) {
        old += "Key" + QByteArray::number(i) + "=value of some length\r\n";
    }
    {
        QFile file(state.SettingsFilePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    const auto settingsText = [&state] {
        QFile file(state.SettingsFilePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        stopAt = Step(step);
        ScriptedPrompts prompts;
        SettingsStore settings(state, prompts);
        settings.WriteSetting(u"Options"_s, u"EmailAddress"_s, u"new@example.org"_s);
        ::_exit(prompts.records.isEmpty() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, WUNTRACED), child);
    QVERIFY2(WIFSTOPPED(status), "the writer ended without reaching the step");

    QByteArray expected = old;
    if (newWhileStopped) {
        expected.replace("old@example.org", "new@example.org");
    }
    QCOMPARE(settingsText(), expected);

    ::kill(child, killed ? SIGKILL : SIGCONT);
    QCOMPARE(::waitpid(child, &status, 0), child);
    if (killed) {
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    } else {
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        expected = old;
        expected.replace("old@example.org", "new@example.org");
    }
    QCOMPARE(settingsText(), expected);

    // A finished write leaves nothing beside the file; a killed one at most its named copy,
    // which the next write does not mistake for the settings.
    const QStringList left = QDir(directory.path()).entryList(QDir::Files);
    if (!killed || Step(step) != Step::Linked) {
        QCOMPARE(left, QStringList{state.SettingsFileName});
    } else {
        QCOMPARE(left.size(), 2);
    }
}

QTEST_GUILESS_MAIN(TestSettingsWriteSteps)
#include "test_settings_write_steps.moc"
