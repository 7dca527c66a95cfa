// The greatest common divisor that reduces every amount, two ways on the
// same pairs in the same run: the remainder loop the amounts once had of
// their own, and std::gcd. Also making amounts from those pairs, which is
// where it is called. Pairs are those amounts meet: small fractions of
// recipes, scaled ones, and large numerators and denominators. Prints the
// time of each per pair and their ratio.

#include "OvenquillCore/Rational.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace {

// The remainder loop, as the amounts had it.
uint64_t remainderGcd(uint64_t a, uint64_t b) {
    if (b == 0) return a < 2 ? 1 : a;
    for (;;) {
        a %= b;
        if (a == 0) return b < 2 ? 1 : b;
        std::swap(a, b);
    }
}

uint64_t standardGcd(uint64_t a, uint64_t b) {
    const uint64_t g = std::gcd(a, b);
    return g < 2 ? 1 : g;
}

const std::vector<std::pair<uint64_t, uint64_t>>& pairs() {
    static const std::vector<std::pair<uint64_t, uint64_t>> all = [] {
        std::mt19937_64 random(11);
        std::vector<std::pair<uint64_t, uint64_t>> v;
        for (int i = 0; i < 4096; ++i) {
            switch (i % 3) {
                case 0:
                    v.emplace_back(random() % 64, 1 + random() % 16);
                    break;
                case 1:
                    v.emplace_back((random() % 1000) * 6, (1 + random() % 100) * 4);
                    break;
                default:
                    v.emplace_back(random() >> 2, 1 + (random() >> 3));
                    break;
            }
        }
        return v;
    }();
    return all;
}

template <uint64_t (*Gcd)(uint64_t, uint64_t)>
void BM_Gcd(benchmark::State& state) {
    uint64_t sum = 0;
    for (auto _ : state)
        for (const auto& [a, b] : pairs()) sum += Gcd(a, b);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs().size()));
}

void BM_MakeAmounts(benchmark::State& state) {
    int64_t sum = 0;
    for (auto _ : state)
        for (const auto& [a, b] : pairs())
            sum += ovenquill::Rational(static_cast<int64_t>(a >> 1), static_cast<int64_t>(b)).denominator();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs().size()));
}

BENCHMARK(BM_Gcd<remainderGcd>)->Name("BM_Gcd/remainder loop")->Repetitions(5);
BENCHMARK(BM_Gcd<standardGcd>)->Name("BM_Gcd/std::gcd")->Repetitions(5);
BENCHMARK(BM_MakeAmounts)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
