// Start-up of the real program to a usable main window (no splash window, settings that need no
// first-run dialogs) against a minimal Qt window program, both started as processes on the same
// display in the same run, by turns, so that a change in the machine's load falls on both.
// The counters are medians over the iterations: "nimbrel_ms", "minimal_ms" and "ratio".
//
// BM_Startup/offscreen runs both under the offscreen platform; BM_Startup/x11 on a private Xvfb
// with openbox, where the window is really mapped and managed. BM_StartupLargeSettings starts
// the program with a settings file of 19 MB (other programs' sections) from which every default
// is missing, so that start-up reads it all and writes the defaults back.
//
// NIMBREL_BENCH_PROGRAM names another build of nimbrel to start instead of this build's, so that
// two versions can be measured by turns on the same machine.
#include <benchmark/benchmark.h>

#include "bench/ByTurns.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/XvfbServer.h"

using namespace nimbrel;

namespace {

constexpr qsizetype LargeSettingsBytes = qsizetype{19} * 1024 * 1024;

// Seconds from the start of the process to its end; a negative number when it failed.
double runOnce(const QProcessEnvironment& environment, const QString& program,
               const QStringList& args) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return -1;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Settings that need no forced dialog: a user ID and a mail program are set, and nothing else.
const QByteArray SparseSettings =
    "[PGP Info]\nKeyID=bench user\nPGPPath=/nonexistent\n"
    "[Mailer Info]\nEmailer=Compose\nHeader1=To:\nHeader2=Subject:\n"
    "[Options]\nAddressBook=\n";

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QString prepareHome(const QTemporaryDir& temp, const QByteArray& settings) {
    QString home = temp.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    writeFile(home + QStringLiteral("/NIMBREL.INI"), settings);
    return home;
}

QString nimbrelProgram() {
    const QString other = qEnvironmentVariable("NIMBREL_BENCH_PROGRAM");
    return other.isEmpty() ? QStringLiteral(NIMBREL_EXECUTABLE) : other;
}

QStringList nimbrelArguments(const QString& home) {
    return {QStringLiteral("--home"), home, QStringLiteral("--no-splash"),
            QStringLiteral("--quit-when-shown")};
}

QProcessEnvironment offscreenEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// state.range(0): 0 offscreen, 1 a private X server with a window manager.
void BM_Startup(benchmark::State& state) {
    QTemporaryDir temp;
    const QString home = prepareHome(temp, SparseSettings);
    std::unique_ptr<XvfbServer> display;
    QProcessEnvironment environment = offscreenEnvironment();
    if (state.range(0) == 1) {
        display = std::make_unique<XvfbServer>(true);
        if (!display->error().isEmpty()) {
            state.SkipWithError(qPrintable(display->error()));
            return;
        }
        environment = display->environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    // One start of each first, so that neither finds the other's files cold.
    runOnce(environment, nimbrelProgram(), nimbrelArguments(home));
    runOnce(environment, QStringLiteral(MINIMAL_WINDOW_EXECUTABLE), {});
    std::vector<double> nimbrel;
    std::vector<double> minimal;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        const double minimalSeconds =
            runOnce(environment, QStringLiteral(MINIMAL_WINDOW_EXECUTABLE), {});
        const double nimbrelSeconds =
            runOnce(environment, nimbrelProgram(), nimbrelArguments(home));
        if (minimalSeconds < 0 || nimbrelSeconds < 0) {
            state.SkipWithError("a program did not start and quit cleanly");
            return;
        }
        state.SetIterationTime(nimbrelSeconds);
        nimbrel.push_back(nimbrelSeconds);
        minimal.push_back(minimalSeconds);
    }
    reportByTurns(state, "nimbrel", nimbrel, "minimal", minimal, 1000);
}

QByteArray largeSettings() {
    QByteArray others;
    others.reserve(LargeSettingsBytes + 4096);
    for (int section = 0; others.size() < LargeSettingsBytes; ++section) {
        others += "[Other program " + QByteArray::number(section) + "]\n";
        for (int key = 0; key < 40; ++key) {
            others += "Entry" + QByteArray::number(key) + "=a value that another program keeps\n";
        }
    }
    return others + SparseSettings;
}

void BM_StartupLargeSettings(benchmark::State& state) {
    QTemporaryDir temp;
    const QByteArray settings = largeSettings();
    const QString home = prepareHome(temp, settings);
    const QString file = home + QStringLiteral("/NIMBREL.INI");
    const QProcessEnvironment environment = offscreenEnvironment();
    std::vector<double> times;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        state.PauseTiming();
        const bool written = writeFile(file, settings);  // the defaults are missing again
        state.ResumeTiming();
        const double seconds =
            written ? runOnce(environment, nimbrelProgram(), nimbrelArguments(home)) : -1;
        if (seconds < 0) {
            state.SkipWithError("the program did not start and quit cleanly");
            return;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    state.counters["settings_MB"] = double(settings.size()) / (1024 * 1024);
    state.counters["nimbrel_ms"] = median(times) * 1000;
}

}  // namespace

BENCHMARK(BM_Startup)
    ->ArgName("x11")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_StartupLargeSettings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char** argv) {
    // The X server and its window manager are started and watched through Qt's event loop.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
