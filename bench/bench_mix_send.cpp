// The whole process of making a Type II message for a 3-hop chain and an 8 KB body:
// "nimbrel-send --type mixmaster --stdout" against Mixmaster's own client building the same
// chain ("mixmaster -t ... -l alpha,bravo,charlie", which hands its packet to a sendmail
// stand-in), both over the keys of the same three real remailers, by turns in one run so that
// a change in the machine's load falls on both. The counters are medians over the iterations:
// "nimbrel_ms", "mixmaster_ms" and "ratio". MIX_BENCH_KEY_BITS sets the remailers' key size.

#include <benchmark/benchmark.h>

#include "bench/ByTurns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <vector>

#include "tests/support/MixmasterNetwork.h"
#include "tests/support/ToolRun.h"

using namespace nimbrel;

namespace {

// Milliseconds from the start of the process to its end; negative when it failed.
double runOnce(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment, const QString& input) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(input);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return -1;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void BM_MixmasterSend(benchmark::State& state) {
    MixmasterNetwork network;
    MixmasterNetwork::Options options;
    options.type2KeyBits = qEnvironmentVariableIntValue("MIX_BENCH_KEY_BITS");
    if (options.type2KeyBits == 0) {
        options.type2KeyBits = 1024;
    }
    QString why;
    if (network.start({QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie")},
                      options, &why) != MixmasterNetwork::Status::Ready) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    QTemporaryDir work;
    QByteArray pubring;
    QByteArray list;
    for (const MixmasterNetwork::Remailer& remailer : network.remailers()) {
        pubring += remailer.type2Key + "\n";
        list += remailer.type2ListLine.toLatin1() + "\n";
    }
    const QString home = work.filePath(QStringLiteral("home"));
    const QString client = work.filePath(QStringLiteral("client"));
    QDir().mkpath(home);
    QDir().mkpath(client);
    for (const QString& directory : {home, client}) {
        writeFileBytes(directory + QStringLiteral("/pubring.mix"), pubring);
        writeFileBytes(directory + QStringLiteral("/type2.list"), list);
    }
    writeFileBytes(home + QStringLiteral("/NIMBREL.INI"),
                   "[PGP Info]\r\nKeyID=\"Bench\"\r\nPGPPath=/nonexistent\r\n"
                   "[Mailer Info]\r\nEmailer=Mail\r\nHeader1=To:\r\nHeader2=Subject:\r\n"
                   "[Options]\r\nAddressBook=\r\n");
    for (const char* name : {"CPMAILERS.TXT", "RMINFO.TXT"}) {
        QFile::copy(QStringLiteral(NIMBREL_DATA_DIR "/") + QLatin1String(name),
                    home + u'/' + QLatin1String(name));
    }
    const QString sendmail = client + QStringLiteral("/sendmail.sh");
    writeFileBytes(sendmail, "#!/bin/sh\ncat > /dev/null\n");
    QFile::setPermissions(sendmail, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFileBytes(client + QStringLiteral("/mix.cfg"),
                   "REMAIL n\nCLIENTAUTOFLUSH y\nVERBOSE 0\nPASSPHRASE bench\nSENDMAIL " +
                       sendmail.toUtf8() + "\n");
    const QString body = work.filePath(QStringLiteral("body.txt"));
    QByteArray text;
    while (text.size() < 8192) {
        text += "An ordinary line of an ordinary letter, some eighty characters or so long.\n";
    }
    writeFileBytes(body, text.left(8192));

    QProcessEnvironment clientEnvironment = QProcessEnvironment::systemEnvironment();
    clientEnvironment.insert(QStringLiteral("MIXPATH"), client);
    const QStringList nimbrelArguments{
        QStringLiteral("--home"),   home,
        QStringLiteral("--type"),   QStringLiteral("mixmaster"),
        QStringLiteral("--to"),     QStringLiteral("reader@final.test"),
        QStringLiteral("--chain"),  QStringLiteral("alpha,bravo,charlie"),
        QStringLiteral("--stdout"), body};
    const QStringList clientArguments{QStringLiteral("-t"), QStringLiteral("reader@final.test"),
                                      QStringLiteral("-l"), QStringLiteral("alpha,bravo,charlie")};
    std::vector<double> ours;
    std::vector<double> theirs;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        const double a = runOnce(QStringLiteral(NIMBREL_SEND_EXECUTABLE), nimbrelArguments,
                                 QProcessEnvironment::systemEnvironment(), body);
        const double b = runOnce(network.executable(), clientArguments, clientEnvironment, body);
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "nimbrel-send failed" : "mixmaster failed");
            return;
        }
        ours.push_back(a);
        theirs.push_back(b);
    }
    reportByTurns(state, "nimbrel", ours, "mixmaster", theirs, 1);
}
BENCHMARK(BM_MixmasterSend)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
