// Start-up of the real program to a usable main window (no splash delay, settings that need no
// first-run dialogs) against a minimal Qt window program, both started as processes under the
// offscreen platform in the same run. The ratio of the two means is the figure of interest.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

void runToCompletion(benchmark::State& state, const QString& program, const QStringList& args) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, args);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            state.SkipWithError("the program did not start and quit cleanly");
            return;
        }
    }
}

// A home whose settings need no forced dialog: a user ID and a mail program are set.
QString prepareHome(const QTemporaryDir& temp) {
    QString home = temp.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    QFile ini(home + QStringLiteral("/NIMBREL.INI"));
    if (ini.open(QIODevice::WriteOnly)) {
        ini.write(
            "[PGP Info]\nKeyID=bench user\nPGPPath=/nonexistent\n"
            "[Mailer Info]\nEmailer=Compose\nHeader1=To:\nHeader2=Subject:\n"
            "[Options]\nAddressBook=\n");
    }
    return home;
}

void BM_NimbrelStartup(benchmark::State& state) {
    QTemporaryDir temp;
    const QString home = prepareHome(temp);
    runToCompletion(state, QStringLiteral(NIMBREL_EXECUTABLE),
                    {QStringLiteral("--home"), home, QStringLiteral("--no-splash"),
                     QStringLiteral("--quit-when-shown")});
}

void BM_MinimalWindowStartup(benchmark::State& state) {
    runToCompletion(state, QStringLiteral(MINIMAL_WINDOW_EXECUTABLE), {});
}

}  // namespace

BENCHMARK(BM_MinimalWindowStartup)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_NimbrelStartup)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
