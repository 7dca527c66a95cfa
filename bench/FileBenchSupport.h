#pragma once

// What the file benchmarks share: running a reference command and reading
// what it prints, timing ours against the reference in alternating order,
// and a main() that prepares a temporary folder, runs the benchmarks in it
// and removes it afterwards.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace ovenquill::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times our way and the reference's way of doing the same work, once each a
// call, in the order opposite to the last call's (ours first the first
// time), so that both see the same state of the page cache; adds up the
// times of the calls counted.
class AlternatingRuns {
public:
    void run(const std::function<void()>& ours, const std::function<void()>& reference) {
        auto runOurs = [&] {
            auto start = Clock::now();
            ours();
            lastOurs_ = secondsSince(start);
        };
        auto runReference = [&] {
            auto start = Clock::now();
            reference();
            lastReference_ = secondsSince(start);
        };
        if (oursFirst_) {
            runOurs();
            runReference();
        } else {
            runReference();
            runOurs();
        }
        oursFirst_ = !oursFirst_;
    }

    // When both ways gave the same digest, adds the last call's times to the
    // totals and makes ours the iteration's time; otherwise skips the case
    // and returns false.
    bool countWhenDigestsAgree(benchmark::State& state, const std::string& ours, const std::string& reference) {
        if (ours != reference) {
            state.SkipWithError("the digests differ");
            return false;
        }
        ours_ += lastOurs_;
        reference_ += lastReference_;
        state.SetIterationTime(lastOurs_);
        return true;
    }

    double oursSeconds() const { return ours_; }
    double referenceSeconds() const { return reference_; }

private:
    bool oursFirst_ = true;
    double lastOurs_ = 0;
    double lastReference_ = 0;
    double ours_ = 0;
    double reference_ = 0;
};

// Runs a command found on the PATH and returns what it printed; throws when
// it cannot be started or does not exit with 0.
inline std::string runCommand(std::vector<std::string> arguments) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot run " + arguments[0]);
    }
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments[0] + " failed");
    return output;
}

// The SHA-256 that `openssl dgst -sha256` prints for a file.
inline std::string opensslDigest(const std::filesystem::path& file) {
    return runCommand({"openssl", "dgst", "-sha256", "-r", file.string()}).substr(0, 64);
}

// The body of a benchmark's main(): makes a temporary folder named after
// `prefix`, lets `prepare` fill it, runs the benchmarks and removes the
// folder again, whatever happened. Returns the exit code.
inline int runBenchmarksInTemporaryFolder(int argc, char** argv, const std::string& prefix,
                                          const std::function<void(const std::filesystem::path&)>& prepare) {
    namespace fs = std::filesystem;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    fs::path folder = pattern;
    int result = 0;
    try {
        prepare(folder);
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

}  // namespace ovenquill::bench
