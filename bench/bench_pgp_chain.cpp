// An encrypted chain of five hops built through the PGP driver (launcher, nimbrel-pgp, GnuPG)
// against five direct "gpg --encrypt --armor" runs on inputs of the same sizes, in one run, and
// the share of the wall time that this program itself spends on the CPU while it waits.
//
// BM_SendChainOfFive times the whole nimbrel-send process that wraps the same message for the
// same five hops and writes it out (--encrypt --stdout), against five direct gpg runs that
// encrypt each layer's armour again, by turns; the counters are medians. NIMBREL_BENCH_SEND
// names another build of nimbrel-send to measure instead of this build's.
//
// BM_SendMemory wraps a 10 MB letter for three encrypted hops with nimbrel-send and reports the
// peak resident size of the run (the largest of nimbrel-send and the programs it started),
// above that of the same run with a letter of a few lines, in MiB and as a multiple of the
// letter's size.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "bench/ByTurns.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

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

// Keys, list entries and capability lines are made for hops 1 to HopCount. BM_SendMemory names
// hops 1 to 3 outright, so the count has to stay at three or more.
constexpr int HopCount = 5;
// An upper bound: the body is built from whole lines only, so it comes out a little shorter.
constexpr int BodyBytes = 4000;

// User plus system time. RUSAGE_SELF leaves out child processes, so the work of gpg and the
// launchers is not in it, and a difference of two calls shows what this program spent while it
// waited for them.
double cpuSecondsOfThisProcess() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QString hopAddress(int k) {
    return QStringLiteral("hop%1@remail.example").arg(k);
}

// True only for a normal end with exit code 0 within two minutes; a program that cannot be started
// makes waitForFinished return false. Standard output is dropped, while errors go to this
// program's own error stream, where they explain a skipped benchmark.
bool runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The --batch option keeps gpg from asking questions, and --yes lets it write over an output file
// left by the pass before, which the loops below depend on because they reuse one output name.
bool runGpg(const QString& home, const QStringList& arguments) {
    return runProgram(QStringLiteral("gpg"),
                      QStringList{QStringLiteral("--homedir"), home, QStringLiteral("--batch"),
                                  QStringLiteral("--yes")} +
                          arguments);
}

QString writeInput(const QString& path, qsizetype size) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QByteArray(size, 'x'));
    return path;
}

// Passes each layer on to the driver and notes the size of the body it encrypts.
class SizeNotingEncryptor : public MessageEncryptor {
  public:
    // Both references are kept, not copied, so the driver and the message must outlive this
    // object. The message has to be the one the driver works on, or the noted sizes belong to
    // another text.
    SizeNotingEncryptor(PgpDriver& driver, const MessageModel& message)
        : m_driver(driver), m_message(message) {}
    bool EncryptMessage(const QString& userIds, const QString& options) override {
        // Measured before the driver is called, because the finished chain leaves armour in this
        // same body. The size is counted in UTF-8 bytes, not in characters.
        sizes.append(m_message.bodyText().toUtf8().size() + 2);  // the driver adds a CRLF
        recipients.append(userIds);
        return m_driver.EncryptMessage(userIds, options);
    }
    // The two lists grow together, one entry for each encryption, so entry i of both describes the
    // same layer. The benchmark clears both before each chain.
    QList<qsizetype> sizes;
    QStringList recipients;

  private:
    PgpDriver& m_driver;
    const MessageModel& m_message;
};

// A throwaway GnuPG home with one key per hop, and a folder with the PGP launchers. Each benchmark
// keeps its own as a static local, so the slow key generation happens once, and only for
// benchmarks that run. The environment variables belong to the whole process: GNUPGHOME names the
// home of the Setup built last.
struct Setup {
    // The short path and the one-letter home below it leave room for a gpg-agent socket, as Unix
    // socket paths are limited to about a hundred bytes. The directory is removed when this member
    // is destroyed, which is after the body of the destructor has run.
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
        // Owner-only access; gpg warns about a home directory that others can enter.
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(pgpFolder);
        QDir().mkpath(programFolder);
        // Children inherit this, including those started without a --homedir of their own: the
        // launchers, nimbrel-send and the gpg runs beneath them.
        qputenv("GNUPGHOME", home.toUtf8());
        qputenv("NIMBREL_PGP_BATCH", "1");
        qputenv("NIMBREL_PGP", NIMBREL_PGP_EXECUTABLE);
        qunsetenv("COMSPEC");
        // From here on the first failure sticks: the && below skips the remaining copies, and the
        // key loop stops. The benchmarks look at this flag before they use anything else.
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
    // The agent that gpg started for this home would otherwise live on after the run. It is
    // stopped here, before the member root deletes the directory the agent works in.
    ~Setup() {
        QProcess::execute(QStringLiteral("gpgconf"),
                          {QStringLiteral("--homedir"), home, QStringLiteral("--kill"),
                           QStringLiteral("gpg-agent")});
    }
};

// Each round builds one chain through the driver while the encryptor notes sizes and recipients,
// then replays those five encryptions twice: straight through gpg, and through the launcher. The
// replays need the notes, so the chain has to come first.
void BM_ChainOfFiveThroughDriver(benchmark::State& state) {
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
    // Done ahead of the loop, so its cost is in none of the chain times.
    driver.RefreshKeyList();
    SizeNotingEncryptor encryptor(driver, message);
    // The builder gets the noting encryptor in place of the driver; that is how each layer is
    // recorded on its way through.
    ChainBuilder builder(app, message, dialogs, prompts, encryptor);

    QStringList chain;
    for (int k = 1; k <= HopCount; ++k) {
        chain.append(hopAddress(k).leftJustified(33) + QStringLiteral("12:00  99.9%"));
    }
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog.\r\n");
    // The line has 46 characters with its CRLF, and 4000 / 46 gives 86 repeats, so the body is
    // 3956 bytes long.
    const QString body = line.repeated(BodyBytes / line.size());
    double driverSeconds = 0;
    double directSeconds = 0;
    double launcherSeconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        // The previous round left its armour in the body, so recipient, body, selector, option and
        // chain answer are all set afresh. Without that, the next round would wrap an already
        // encrypted message.
        message.setToText(QStringLiteral("final@example.org"));
        message.setBodyText(body);
        message.clearSelector();
        message.addSelectorItem(QStringLiteral("chain"));
        message.selectSelectorItem(0);
        message.setChecked(QStringLiteral("RemailersPGP"), true);
        dialogs.answerChainEditor(chain);
        encryptor.sizes.clear();
        encryptor.recipients.clear();

        QElapsedTimer wall;
        // The CPU reading before the chain is taken ahead of the wall clock's start, and the one
        // after it follows the clock's last reading, so neither call to getrusage lengthens the
        // wall time.
        const double cpuBefore = cpuSecondsOfThisProcess();
        wall.start();
        builder.BuildRemailerChain();
        const double chainSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        cpuSeconds += cpuSecondsOfThisProcess() - cpuBefore;
        driverSeconds += chainSeconds;
        // With manual timing this value alone counts as the iteration's time; the replays further
        // down stay out of it.
        state.SetIterationTime(chainSeconds);
        // A recorded prompt, a missing layer or a body without armour means the time measured
        // something other than a full chain. The size check also guards the replays, which read
        // HopCount entries from both lists.
        if (!prompts.records.isEmpty() || encryptor.sizes.size() != HopCount ||
            !message.bodyText().contains(QStringLiteral("-----BEGIN PGP MESSAGE-----"))) {
            state.SkipWithError("the chain was not built");
            return;
        }

        // The same five encryptions, of the same sizes, straight through gpg ...
        const QString input = setup.root.filePath(QStringLiteral("direct.txt"));
        wall.restart();
        for (int i = 0; i < HopCount; ++i) {
            // Writing the input falls inside the timed stretch, here as well as in the launcher
            // replay, so both carry the same file cost.
            writeInput(input, encryptor.sizes.at(i));
            // Trusting the keys outright avoids the trust check, which in batch mode refuses a key
            // it cannot vouch for. The file direct.asc is overwritten by each pass.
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
        wall.restart();
        for (int i = 0; i < HopCount; ++i) {
            writeInput(input, encryptor.sizes.at(i));
            // No home directory is passed here; the launcher inherits GNUPGHOME from Setup.
            if (!runProgram(launcher,
                            {QStringLiteral("-eat"), input, encryptor.recipients.at(i)})) {
                state.SkipWithError("launcher run failed");
                return;
            }
        }
        launcherSeconds += static_cast<double>(wall.nsecsElapsed()) / 1e9;
    }
    // The sum is divided by the number of iterations, which gives the mean seconds for five
    // encryptions.
    state.counters["launcher_s"] =
        benchmark::Counter(launcherSeconds, benchmark::Counter::kAvgIterations);
    state.counters["direct_s"] =
        benchmark::Counter(directSeconds, benchmark::Counter::kAvgIterations);
    // Both sums cover the same rounds, so their number cancels out: 3 s through the driver against
    // 2 s direct gives 1.5. A zero divisor reports 0.
    state.counters["ratio"] = directSeconds > 0 ? driverSeconds / directSeconds : 0;
    // For example, 0.05 s of CPU time within 2 s of waiting is 2.5 percent.
    state.counters["cpu_share_pct"] = driverSeconds > 0 ? 100.0 * cpuSeconds / driverSeconds : 0;
}
// The count is fixed because one iteration is costly: five encryptions for the chain and five for
// each of the two replays. Otherwise the library would choose the count from the measured time.
BENCHMARK(BM_ChainOfFiveThroughDriver)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// False when the file cannot be opened or takes fewer bytes than given. Existing content is
// replaced.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so callers cannot tell the two cases apart.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program directory nimbrel-send works in: settings that need no first run, the five hops
// in the remailer list with "cpunk pgp", and the key listing the launcher makes.
bool prepareSendHome(const Setup& setup, const QString& home) {
    QDir().mkpath(home);
    QByteArray list =
        " Last Updated - 1/6/2026 - 9:00 AM\n"
        "name     address                           history      latency  uptime\n"
        "--------------------------------------------------------------------\n";
    QByteArray caps = "# remailer capabilities\n";
    for (int k = 1; k <= HopCount; ++k) {
        const QByteArray address = hopAddress(k).toUtf8();
        // The name and five spaces fill nine columns, which is where "address" starts in the
        // heading. That holds for one-digit hop numbers; "hop10" would push its row one column to
        // the right.
        list += "hop" + QByteArray::number(k) + "     " + address.leftJustified(33) +
                " ++++++++++++  0:12:41 99.98%\n";
        caps +=
            "$remailer{\"hop" + QByteArray::number(k) + "\"} = \"<" + address + "> cpunk pgp\";\n";
    }
    // The listing shows the keys of the home GNUPGHOME names, so Setup must have finished before
    // this runs.
    QProcess listing;
    listing.start(setup.pgpFolder + QStringLiteral("/nmpgpx.pif"), {QStringLiteral("-kv")});
    const bool listed = listing.waitForFinished(60000) && listing.exitCode() == 0;
    // The files are written only after a successful listing, and the first failed write ends the
    // sequence, so a false result can leave the directory partly filled.
    return listed &&
           writeBytes(home + QStringLiteral("/PUBKEYS.OUT"), listing.readAllStandardOutput()) &&
           writeBytes(home + QStringLiteral("/CPMAILERS.TXT"), list) &&
           writeBytes(home + QStringLiteral("/RMINFO.TXT"), caps) &&
           writeBytes(home + QStringLiteral("/NIMBREL.INI"),
                      "[PGP Info]\nPGPPath=" + setup.pgpFolder.toUtf8() +
                          "\nViaCrypt=false\nKeyID=bench user\nPGPTempFile=nimbrel\n"
                          "[Mailer Info]\nEmailer=Compose\nHeader1=To:\nHeader2=Subject:\n"
                          "[Options]\nServerName=127.0.0.1\nEmailAddress=me@example.org\n"
                          "AddressBook=\n");
}

// An empty variable counts the same as an unset one.
QString sendProgram() {
    const QString other = qEnvironmentVariable("NIMBREL_BENCH_SEND");
    return other.isEmpty() ? QStringLiteral(NIMBREL_SEND_EXECUTABLE) : other;
}

// Each round times one complete nimbrel-send process and then the equivalent gpg runs, so a change
// in the machine's load falls on both. The direct runs rebuild the nesting themselves instead of
// replaying noted sizes, because the layers inside another process cannot be observed.
void BM_SendChainOfFive(benchmark::State& state) {
    static Setup setup;
    const QString home = setup.root.filePath(QStringLiteral("send"));
    // The order matters: the key listing in prepareSendHome needs the keys and launchers, so it is
    // tried only once Setup is ready.
    if (!setup.ready || !prepareSendHome(setup, home)) {
        state.SkipWithError(
            "GnuPG keys, the launchers or the program directory could not be set up");
        return;
    }
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog.\n");
    const QString message = setup.root.filePath(QStringLiteral("message.txt"));
    // With a bare line feed the line has 45 characters, so 4000 / 45 gives 88 repeats and a letter
    // of 3960 bytes.
    writeBytes(message, line.repeated(BodyBytes / line.size()).toUtf8());
    QStringList hops;
    for (int k = 1; k <= HopCount; ++k) {
        hops.append(hopAddress(k));
    }
    const QStringList arguments = {QStringLiteral("--home"),
                                   home,
                                   QStringLiteral("--to"),
                                   QStringLiteral("final@example.org"),
                                   QStringLiteral("--chain"),
                                   hops.join(QLatin1Char(',')),
                                   QStringLiteral("--encrypt"),
                                   QStringLiteral("--stdout"),
                                   message};
    const QString layer = setup.root.filePath(QStringLiteral("layer.txt"));
    const QString armour = setup.root.filePath(QStringLiteral("layer.asc"));
    std::vector<double> sendTimes;
    std::vector<double> directTimes;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        QProcess send;
        send.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        // The clock runs from before the start until the process has ended, so loading the program
        // and reading its settings are part of the time. The output is examined only after the
        // clock has been read.
        send.start(sendProgram(), arguments);
        const bool sent = send.waitForFinished(120000) && send.exitCode() == 0;
        const double sendSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        // The exit code alone does not show that anything was encrypted, so the output must hold
        // armour too.
        if (!sent || !send.readAllStandardOutput().contains("-----BEGIN PGP MESSAGE-----")) {
            state.SkipWithError("nimbrel-send did not wrap the message");
            return;
        }
        // The innermost layer first, each next one over the armour of the one before, as the
        // chain is built.
        QByteArray input = readBytes(message);
        clock.restart();
        for (int k = HopCount; k >= 1; --k) {
            // The header adds 49 bytes for every hop, since all five addresses are 19 characters
            // long: 4 for the opening line, 22 for the field name, 19 for the address and 4 for
            // the two line ends.
            writeBytes(layer, "::\r\nRequest-Remailing-To: " + hopAddress(k).toUtf8() + "\r\n\r\n" +
                                  input);
            if (!runGpg(setup.home, {QStringLiteral("--trust-model"), QStringLiteral("always"),
                                     QStringLiteral("--armor"), QStringLiteral("--encrypt"),
                                     QStringLiteral("-r"), hopAddress(k), QStringLiteral("-o"),
                                     armour, layer})) {
                state.SkipWithError("direct gpg run failed");
                return;
            }
            // The armour becomes the next pass's input behind a 22-byte header, so each pass
            // encrypts all the layers before it. Reading it back counts towards the direct time.
            input = "::\r\nEncrypted: PGP\r\n\r\n" + readBytes(armour);
        }
        const double directSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(sendSeconds);
        sendTimes.push_back(sendSeconds);
        directTimes.push_back(directSeconds);
    }
    // The samples are in seconds, so the factor 1000 turns 0.25 into 250 ms. The ratio is taken
    // before scaling.
    reportByTurns(state, "send", sendTimes, "direct", directTimes, 1000);
}
// An odd count gives the median a true middle: with nine samples it is the fifth in order.
BENCHMARK(BM_SendChainOfFive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// The peak resident size in bytes of a run of the program and everything it waited for; -1 when
// it failed. Its output goes nowhere.
double peakResidentBytes(const QString& program, const QStringList& arguments) {
    // The child is started and reaped by hand because wait4 hands over the resource use of exactly
    // this child. The array argv only points into these words, so they must stay alive and
    // unchanged until the spawn.
    std::vector<QByteArray> words;
    words.reserve(std::size_t(arguments.size()) + 1);
    words.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments) {
        words.push_back(QFile::encodeName(argument));
    }
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    // The spawned program finds the end of its arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sending the output to /dev/null means no pipe has to be drained here; with an unread pipe, a
    // large message would block the child. Error output is still inherited.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // This call does not search PATH, so the program must be given as a path. It returns an error
    // number directly, with 0 for success, and passes on the environment that Setup prepared.
    const int started = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    // A run ended by a signal or with a non-zero code yields no figure, because its peak may come
    // from before the real work.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return double(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

// Each round runs nimbrel-send on a short letter and then on the large one. The short run stands
// for what the programs need anyway, so the difference is the memory that the letter's size costs.
void BM_SendMemory(benchmark::State& state) {
    static Setup setup;
    const QString home = setup.root.filePath(QStringLiteral("memory"));
    if (!setup.ready || !prepareSendHome(setup, home)) {
        state.SkipWithError(
            "GnuPG keys, the launchers or the program directory could not be set up");
        return;
    }
    constexpr qsizetype LetterBytes = qsizetype{10} * 1024 * 1024;
    QByteArray letter;
    // The loop stops after the first line that reaches the limit. A line stays around 70
    // characters, so the spare 128 bytes hold the overshoot and the letter is never moved while it
    // grows.
    letter.reserve(LetterBytes + 128);
    for (int line = 0; letter.size() < LetterBytes; ++line) {
        // The running number makes every line different, so the letter is not one line repeated.
        letter += "Line " + QByteArray::number(line) +
                  " of a long letter, filled up with text to a usual length.\n";
    }
    const QString large = setup.root.filePath(QStringLiteral("large.txt"));
    const QString small = setup.root.filePath(QStringLiteral("small.txt"));
    writeBytes(large, letter);
    writeBytes(small, letter.first(1000));
    // The two runs differ in nothing but the message file, which is what makes their peaks
    // comparable.
    const auto arguments = [&home](const QString& message) {
        return QStringList{QStringLiteral("--home"),
                           home,
                           QStringLiteral("--to"),
                           QStringLiteral("final@example.org"),
                           QStringLiteral("--chain"),
                           hopAddress(1) + u',' + hopAddress(2) + u',' + hopAddress(3),
                           QStringLiteral("--encrypt"),
                           QStringLiteral("--stdout"),
                           message};
    };
    std::vector<double> above;
    std::vector<double> idle;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        const double smallPeak = peakResidentBytes(sendProgram(), arguments(small));
        const double largePeak = peakResidentBytes(sendProgram(), arguments(large));
        if (smallPeak < 0 || largePeak < 0) {
            state.SkipWithError("nimbrel-send did not wrap the message");
            return;
        }
        idle.push_back(smallPeak);
        // The difference is taken within each pair and the median afterwards. Peaks of 20 and 60
        // MiB give 40 MiB above idle, about 4 times the 10 MiB letter.
        above.push_back(largePeak - smallPeak);
    }
    constexpr double MiB = 1024.0 * 1024.0;
    state.counters["idle_MiB"] = median(idle) / MiB;
    state.counters["above_idle_MiB"] = median(above) / MiB;
    state.counters["times_letter"] = median(above) / double(letter.size());
}
// There is no manual timing here, so the reported time covers both runs of a pair; the counters
// carry the result.
BENCHMARK(BM_SendMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The application object comes first and outlives the benchmarks, which use Qt's process classes.
// Initialize takes its own flags out of the arguments, which is why it gets the address of argc.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
