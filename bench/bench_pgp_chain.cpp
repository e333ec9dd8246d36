// An encrypted chain of five hops built through the PGP driver (launcher, nimbrel-pgp, GnuPG)
// against five direct "gpg --encrypt --armor" runs on inputs of the same sizes, in one run, and
// the share of the wall time that this program itself spends on the CPU while it waits.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/pgp/PgpDriver.h"
#include "core/remailers/ChainBuilder.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "platform/ChildProcess.h"
#include "platform/Clipboard.h"
#include "tests/support/MemoryClipboard.h"
#include "tests/support/ScriptedEngineDialogs.h"
#include "tests/support/ScriptedPrompts.h"

using namespace nimbrel;

namespace {

constexpr int HopCount = 5;
// An upper bound, not the exact size: the body is made of whole lines, so it stops short of this
// where the line length does not divide it.
constexpr int BodyBytes = 4000;

// User plus system time of this process with all its threads. RUSAGE_SELF leaves child processes
// out, so the work done inside gpg and the launcher is not counted.
double cpuSecondsOfThisProcess() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Key generation and the chain entries both take their addresses from here; they must agree, or a
// hop would have no matching key.
QString hopAddress(int k) {
    return QStringLiteral("hop%1@remail.example").arg(k);
}

// Blocks until the program ends, for at most two minutes. A failed start, a timeout, a crash and a
// non-zero exit code all give false; standard output is dropped, while errors stay visible on this
// process's stderr.
bool runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// --batch keeps gpg from asking questions, and --yes lets a later run overwrite the output file of
// an earlier one.
bool runGpg(const QString& home, const QStringList& arguments) {
    return runProgram(QStringLiteral("gpg"),
                      QStringList{QStringLiteral("--homedir"), home, QStringLiteral("--batch"),
                                  QStringLiteral("--yes")} +
                          arguments);
}

// Replaces whatever the file held. The content is filler, so the comparison runs match the chain
// in length but not in text.
QString writeInput(const QString& path, qsizetype size) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QByteArray(size, 'x'));
    return path;
}

// Passes each layer on to the driver and notes the size of the body it encrypts.
class SizeNotingEncryptor : public MessageEncryptor {
  public:
    // Keeps references only, so the driver and the message must outlive this object.
    SizeNotingEncryptor(PgpDriver& driver, const MessageModel& message)
        : m_driver(driver), m_message(message) {}
    // The size has to be taken before the driver runs, because the encrypted text ends up in the
    // same message body. It is counted in UTF-8 bytes, and a layer is recorded even if its
    // encryption then fails.
    bool EncryptMessage(const QString& userIds, const QString& options) override {
        sizes.append(m_message.bodyText().toUtf8().size() + 2);  // the driver adds a CRLF
        recipients.append(userIds);
        return m_driver.EncryptMessage(userIds, options);
    }
    // Entry i here and entry i of recipients describe the same layer, in the order of encryption.
    QList<qsizetype> sizes;
    QStringList recipients;

  private:
    PgpDriver& m_driver;
    const MessageModel& m_message;
};

// The folders, keys and environment that the benchmark needs. The constructor does not throw on
// failure but leaves ready false, which the user of the object must check.
struct Setup {
    // The path is kept short because gpg-agent may put its socket under the home, and Unix socket
    // paths are limited to roughly a hundred bytes.
    QTemporaryDir root{QStringLiteral("/tmp/nmbench-XXXXXX")};
    QString home;
    QString pgpFolder;
    QString programFolder;
    bool ready = false;

    Setup() {
        home = root.filePath(QStringLiteral("g"));
        pgpFolder = root.filePath(QStringLiteral("pgp"));
        programFolder = root.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        // Owner-only access; gpg warns about a home folder that others can enter.
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(pgpFolder);
        QDir().mkpath(programFolder);
        // Set for the whole process and inherited by its children, so a gpg started indirectly
        // also finds the temporary keys.
        qputenv("GNUPGHOME", home.toUtf8());
        qputenv("NIMBREL_PGP_BATCH", "1");
        qputenv("NIMBREL_PGP", NIMBREL_PGP_EXECUTABLE);
        qunsetenv("COMSPEC");
        ready = true;
        for (const char* launcher : {"nmpgp.pif", "nmpgpx.pif"}) {
            ready =
                ready && QFile::copy(QStringLiteral(NIMBREL_DATA_DIR "/") + QLatin1String(launcher),
                                     pgpFolder + QLatin1Char('/') + QLatin1String(launcher));
        }
        for (int k = 1; k <= HopCount && ready; ++k) {
            ready = runGpg(
                home, {QStringLiteral("--pinentry-mode"), QStringLiteral("loopback"),
                       QStringLiteral("--passphrase"), QString(), QStringLiteral("--quick-gen-key"),
                       QStringLiteral("Remailer %1 <%2>").arg(k).arg(hopAddress(k)),
                       QStringLiteral("future-default"), QStringLiteral("default"),
                       QStringLiteral("never")});
        }
    }
    // The agent outlives the gpg run that started it. This body runs before root is destroyed, so
    // the agent is told to stop while its home still exists.
    ~Setup() {
        QProcess::execute(QStringLiteral("gpgconf"),
                          {QStringLiteral("--homedir"), home, QStringLiteral("--kill"),
                           QStringLiteral("gpg-agent")});
    }
};

void BM_ChainOfFiveThroughDriver(benchmark::State& state) {
    // Static, so that the slow key generation happens once even if the library calls this function
    // again.
    static Setup setup;
    if (!setup.ready) {
        state.SkipWithError("GnuPG keys or the launchers could not be set up");
        return;
    }
    AppState app;
    app.PgpPath = setup.pgpFolder;
    app.ProgramDirectory = setup.programFolder;
    app.PgpTempFile = QStringLiteral("nimbrel");
    app.ViaCryptFlag = QStringLiteral("false");
    app.RemailerType = CypherpunkType;
    PlainMessage message;
    ScriptedEngineDialogs dialogs(app);
    ScriptedPrompts prompts;
    MemoryClipboard clipboard;
    SystemChildProcessRunner runner;
    PgpDriver driver(app, message, dialogs, prompts, clipboard, runner);
    // Done before the loop, which keeps its cost out of the timings.
    driver.RefreshKeyList();
    SizeNotingEncryptor encryptor(driver, message);
    ChainBuilder builder(app, message, dialogs, prompts, encryptor);

    QStringList chain;
    for (int k = 1; k <= HopCount; ++k) {
        chain.append(hopAddress(k).leftJustified(33) + QStringLiteral("12:00  99.9%"));
    }
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog.\r\n");
    // The line has 46 characters, so 4000 / 46 gives 86 repeats and a body of 3956 characters.
    const QString body = line.repeated(BodyBytes / line.size());
    double driverSeconds = 0;
    double directSeconds = 0;
    double launcherSeconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        // Each build replaces the body with its encrypted result, so the message is set up afresh,
        // outside the timed span.
        message.setToText(QStringLiteral("final@example.org"));
        message.setBodyText(body);
        message.clearSelector();
        message.addSelectorItem(QStringLiteral("chain"));
        message.selectSelectorItem(0);
        message.setChecked(QStringLiteral("RemailersPGP"), true);
        dialogs.answerChainEditor(chain);
        // Without this the second iteration would hold ten entries and fail the check against
        // HopCount.
        encryptor.sizes.clear();
        encryptor.recipients.clear();

        QElapsedTimer wall;
        const double cpuBefore = cpuSecondsOfThisProcess();
        wall.start();
        builder.BuildRemailerChain();
        const double chainSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        cpuSeconds += cpuSecondsOfThisProcess() - cpuBefore;
        driverSeconds += chainSeconds;
        // Only the chain build counts as the iteration's time; the comparison runs below are
        // reported through counters.
        state.SetIterationTime(chainSeconds);
        // Any recorded prompt, a layer count other than five or a body without PGP armor ends the
        // benchmark, so a failed build cannot pass for a fast one.
        if (!prompts.records.isEmpty() || encryptor.sizes.size() != HopCount ||
            !message.bodyText().contains(QStringLiteral("-----BEGIN PGP MESSAGE-----"))) {
            state.SkipWithError("the chain was not built");
            return;
        }

        // The same five encryptions, of the same sizes, straight through gpg ...
        const QString input = setup.root.filePath(QStringLiteral("direct.txt"));
        wall.restart();
        for (int i = 0; i < HopCount; ++i) {
            writeInput(input, encryptor.sizes.at(i));
            // The trust model spares gpg the question whether each key is trusted.
            if (!runGpg(setup.home,
                        {QStringLiteral("--trust-model"), QStringLiteral("always"),
                         QStringLiteral("--armor"), QStringLiteral("--encrypt"),
                         QStringLiteral("-r"), encryptor.recipients.at(i), QStringLiteral("-o"),
                         setup.root.filePath(QStringLiteral("direct.asc")), input})) {
                state.SkipWithError("direct gpg run failed");
                return;
            }
        }
        directSeconds += static_cast<double>(wall.nsecsElapsed()) / 1e9;

        // ... and through the launcher and the front end alone, which shows what the driver
        // itself adds.
        const QString launcher = setup.pgpFolder + QStringLiteral("/nmpgp.pif");
        // Writing the input is timed here just as in the direct loop, so the two sums differ by
        // the launcher and front end.
        wall.restart();
        for (int i = 0; i < HopCount; ++i) {
            writeInput(input, encryptor.sizes.at(i));
            if (!runProgram(launcher,
                            {QStringLiteral("-eat"), input, encryptor.recipients.at(i)})) {
                state.SkipWithError("launcher run failed");
                return;
            }
        }
        launcherSeconds += static_cast<double>(wall.nsecsElapsed()) / 1e9;
    }
    // The sum is divided by the iterations: 4 s over five of them shows as 0.8.
    state.counters["launcher_s"] =
        benchmark::Counter(launcherSeconds, benchmark::Counter::kAvgIterations);
    state.counters["direct_s"] =
        benchmark::Counter(directSeconds, benchmark::Counter::kAvgIterations);
    // Both sums cover the same iterations, so they divide directly: 3 s against 2 s gives 1.5.
    state.counters["ratio"] = directSeconds > 0 ? driverSeconds / directSeconds : 0;
    // CPU time of 0.05 s in 2 s of waiting gives 2.5.
    state.counters["cpu_share_pct"] = driverSeconds > 0 ? 100.0 * cpuSeconds / driverSeconds : 0;
}
// Manual time relies on SetIterationTime being called in each iteration. Five iterations of three
// times five encryptions make 75 in all.
BENCHMARK(BM_ChainOfFiveThroughDriver)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the Qt application object exists before the
// benchmark starts any process.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
