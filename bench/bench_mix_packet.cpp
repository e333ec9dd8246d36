// A Type II packet through 20 remailers for a 10 KB body, built in the process: RSA for each
// hop's header section, triple DES for the sections behind it and for the body at every hop.

#include <benchmark/benchmark.h>

#include "core/remailers/mix/MixPacket.h"
#include "tests/support/MixTestRemailer.h"

using namespace nimbrel;

namespace {

void BM_MixPacket20Hops(benchmark::State& state) {
    const std::deque<MixTestRemailer>& remailers = sharedMixTestRemailers(MixMaxHops);
    QByteArray pubring;
    for (const MixTestRemailer& remailer : remailers) {
        pubring += remailer.pubringEntry();
    }
    const MixKeyRing ring = readMixKeyRing(pubring);
    QString error;
    const QByteArray payload = mixPayload({{QStringLiteral("reader@final.example")},
                                           {QStringLiteral("Subject: benchmark")},
                                           QByteArray(10000, 'x')},
                                          error);
    const QDate today = QDate::currentDate();
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        const MixMessage message = buildMixMessage({ring.keys}, payload, today);
        if (message.mails.size() != 1) {
            state.SkipWithError(qPrintable(message.error));
            return;
        }
        benchmark::DoNotOptimize(message.mails.first().packet.data());
    }
}
BENCHMARK(BM_MixPacket20Hops)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
