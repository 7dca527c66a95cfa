// Hashes a 1 GiB file in 1 MiB chunks with FileIntegrity::sha256 and, in the
// same run and on the same file, with `openssl dgst -sha256`. Reports each
// time and their ratio (ours / openssl); the aim is at most 1.05.

#include "OvenquillCore/FileIntegrity.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

// Runs `openssl dgst -sha256 <file>` and returns the digest it prints.
std::string opensslDigest(const fs::path& file) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::string path = file.string();
    char* argv[] = {const_cast<char*>("openssl"), const_cast<char*>("dgst"), const_cast<char*>("-sha256"),
                    const_cast<char*>("-r"), path.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "openssl", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot run openssl");
    }
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("openssl failed");
    return output.substr(0, 64);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each iteration hashes the file once with each tool, in alternating order so
// that both see the same state of the page cache. The reported time is ours.
void HashOneGiBFileAgainstOpenssl(benchmark::State& state) {
    double ours = 0;
    double reference = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        std::string a, b;
        double tOurs = 0, tReference = 0;
        auto runOurs = [&] {
            auto start = Clock::now();
            a = ovenquill::FileIntegrity::sha256(benchFile, chunkSize);
            tOurs = secondsSince(start);
        };
        auto runReference = [&] {
            auto start = Clock::now();
            b = opensslDigest(benchFile);
            tReference = secondsSince(start);
        };
        if (oursFirst) {
            runOurs();
            runReference();
        } else {
            runReference();
            runOurs();
        }
        oursFirst = !oursFirst;
        if (a != b) {
            state.SkipWithError("the digests differ");
            break;
        }
        ours += tOurs;
        reference += tReference;
        state.SetIterationTime(tOurs);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileSize));
    state.counters["ours_s"] = benchmark::Counter(ours / static_cast<double>(state.iterations()));
    state.counters["openssl_s"] = benchmark::Counter(reference / static_cast<double>(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(reference > 0 ? ours / reference : 0);
}

BENCHMARK(HashOneGiBFileAgainstOpenssl)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::string pattern = (fs::temp_directory_path() / "ovenquill-hash-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    fs::path folder = pattern;
    benchFile = folder / "one-gib.bin";
    int result = 0;
    try {
        makeFile(benchFile);
        // Warm the page cache once so that neither tool pays for the first read.
        (void)ovenquill::FileIntegrity::sha256(benchFile, chunkSize);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        result = 1;
    }
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return result;
}
