#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace nimbrel {

// The middle value; 0 for none. Benchmarks on a shared machine report medians, which a few slow
// runs do not move.
inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The counters of a benchmark that runs two programs by turns against each other: "<ours>_ms",
// "<theirs>_ms" (medians, the samples multiplied by toMilliseconds) and "ratio", ours over theirs.
inline void reportByTurns(benchmark::State& state, const std::string& ours,
                          const std::vector<double>& ourSamples, const std::string& theirs,
                          const std::vector<double>& theirSamples, double toMilliseconds) {
    const double ourMedian = median(ourSamples);
    const double theirMedian = median(theirSamples);
    state.counters[ours + "_ms"] = ourMedian * toMilliseconds;
    state.counters[theirs + "_ms"] = theirMedian * toMilliseconds;
    state.counters["ratio"] = theirMedian > 0 ? ourMedian / theirMedian : 0;
}

}  // namespace nimbrel
