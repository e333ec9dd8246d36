// Rebuilding the remailer selector over a large remailer list: the capability lines are read
// once for the addresses they name, so the cost grows with the size of the two lists.
// BM_FilterRemailerList runs 1,000 entries with each set of options; BM_FilterLargeList grows
// the lists to 10,000 and 100,000 entries, where the cost should grow in proportion.
#include "core/remailers/RemailerFilter.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "tests/support/LineByLineSearch.h"

#include <benchmark/benchmark.h>

#include <array>

using namespace nimbrel;

namespace {

constexpr int RemailerCount = 1000;

const std::array<const char*, 8> optionItems = {
    "RemailersCP",  "RemailersAnonSend", "RemailersXAnon", "RemailersPGP",
    "RemailersCut", "RemailersLatent",   "RemailersHash",  "RemailersPost"};
const std::array<const char*, 8> keywords = {"cpunk", "eric",   "penet", "pgp",
                                             "cut",   "latent", "hash",  "post"};

QString address(int i) {
    return QStringLiteral("rm%1@remail%2.example.net").arg(i).arg(i % 37);
}

// As many entries as capability lines; each remailer supports a different mix of the keywords,
// and every tenth entry has no capability line at all.
AppState syntheticStores(int remailerCount = RemailerCount) {
    AppState state;
    for (int i = 0; i < remailerCount; ++i) {
        state.List1.append(address(i).leftJustified(33) + QStringLiteral("  1:02:03 99.98%"));
        if (i % 10 == 9) {
            state.RemailerCaps.append(
                QStringLiteral("$remailer{\"other%1\"} = \"<other%1@x.example>"
                               " cpunk\";")
                    .arg(i));
            continue;
        }
        QString line =
            QStringLiteral("$remailer{\"rm%1\"} = \"<").arg(i) + address(i) + QStringLiteral(">");
        for (std::size_t k = 0; k < keywords.size(); ++k) {
            if (((i + 1) >> k) & 1) {
                line += QLatin1Char(' ') + QLatin1String(keywords.at(k));
            }
        }
        state.RemailerCaps.append(line + QStringLiteral("\";"));
    }
    state.RemailerCapsCount = int(state.RemailerCaps.size());
    return state;
}

// state.range(0) is a bit set over optionItems: the Remailers-menu options checked.
void BM_FilterRemailerList(benchmark::State& bench) {
    const AppState stores = syntheticStores();
    PlainMessage message;
    for (std::size_t k = 0; k < optionItems.size(); ++k) {
        message.setChecked(QLatin1String(optionItems.at(k)), ((bench.range(0) >> k) & 1) != 0);
    }
    for (auto _ : bench) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        FilterRemailerList(message, stores);
        benchmark::DoNotOptimize(message.selectorItems().size());
    }
    bench.counters["offered"] = double(message.selectorItems().size());
}

// The same selector from the plain search of every entry in every line, for comparison.
void BM_LineByLineSearch(benchmark::State& bench) {
    const AppState stores = syntheticStores();
    QStringList offered;
    for (auto _ : bench) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        offered = LineByLineSelector(stores, unsigned(bench.range(0)));
        benchmark::DoNotOptimize(offered.size());
    }
    bench.counters["offered"] = double(offered.size());
}

// state.range(0) entries and lines, with Cypherpunk checked.
void BM_FilterLargeList(benchmark::State& bench) {
    const AppState stores = syntheticStores(int(bench.range(0)));
    PlainMessage message;
    message.setChecked(QLatin1String(optionItems.at(0)), true);
    for (auto _ : bench) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        FilterRemailerList(message, stores);
        benchmark::DoNotOptimize(message.selectorItems().size());
    }
    bench.counters["offered"] = double(message.selectorItems().size());
    bench.counters["time_per_entry"] =
        benchmark::Counter(double(bench.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void optionSets(benchmark::internal::Benchmark* bench) {
    bench->ArgName("options")
        ->Arg(0)    // nothing checked
        ->Arg(1)    // Cypherpunk
        ->Arg(41)   // Cypherpunk, pgp, latent
        ->Arg(255)  // all eight: almost nothing matches
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_FilterRemailerList)->Apply(optionSets);
BENCHMARK(BM_LineByLineSearch)->Apply(optionSets);
BENCHMARK(BM_FilterLargeList)
    ->ArgName("entries")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
