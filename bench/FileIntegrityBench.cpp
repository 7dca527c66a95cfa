// Hashes a 1 GiB file in 1 MiB chunks with FileIntegrity::sha256 and, in the
// same run and on the same file, with `openssl dgst -sha256`. Reports each
// time and their ratio (ours / openssl); the aim is at most 1.05.

#include "OvenquillCore/FileIntegrity.h"

#include "FileBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ovenquill::bench::opensslDigest;

constexpr std::size_t fileSize = std::size_t{1} << 30;
constexpr std::size_t chunkSize = ovenquill::FileIntegrity::standardChunkSize;

fs::path benchFile;

void makeFile(const fs::path& file) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot create " + file.string());
    std::vector<uint64_t> block(chunkSize / sizeof(uint64_t));
    std::mt19937_64 random(20240501);
    for (std::size_t written = 0; written < fileSize; written += chunkSize) {
        for (auto& word : block) word = random();
        if (std::fwrite(block.data(), 1, chunkSize, out) != chunkSize) {
            std::fclose(out);
            throw std::runtime_error("cannot write " + file.string());
        }
    }
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + file.string());
}

// Each iteration hashes the file once with each tool, in alternating order so
// that both see the same state of the page cache. The reported time is ours.
void HashOneGiBFileAgainstOpenssl(benchmark::State& state) {
    ovenquill::bench::AlternatingRuns runs;
    for (auto _ : state) {
        std::string a, b;
        runs.run([&] { a = ovenquill::FileIntegrity::sha256(benchFile, chunkSize); },
                 [&] { b = opensslDigest(benchFile); });
        if (!runs.countWhenDigestsAgree(state, a, b)) break;
    }
    const double ours = runs.oursSeconds(), reference = runs.referenceSeconds();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileSize));
    state.counters["ours_s"] = benchmark::Counter(ours / static_cast<double>(state.iterations()));
    state.counters["openssl_s"] = benchmark::Counter(reference / static_cast<double>(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(reference > 0 ? ours / reference : 0);
}

BENCHMARK(HashOneGiBFileAgainstOpenssl)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// Makes the file; a failure is reported by the caller.
void prepare(const fs::path& folder) {
    benchFile = folder / "one-gib.bin";
    makeFile(benchFile);
    // Warm the page cache once so that neither tool pays for the first read.
    (void)ovenquill::FileIntegrity::sha256(benchFile, chunkSize);
}

}  // namespace

int main(int argc, char** argv) {
    return ovenquill::bench::runBenchmarksInTemporaryFolder(argc, argv, "ovenquill-hash-bench", prepare);
}
