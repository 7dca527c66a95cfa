#pragma once

// Running a command-line tool from a benchmark (the ffmpeg that makes the
// media, a reference command) and waiting for it to end; making test takes
// with it; and running one measured case in a child process of its own, so
// that the peak memory of one case does not hide that of the next.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace ovenquill::bench {

// What a command took: wall-clock seconds, the CPU seconds (user and
// system, all its threads) it used, and its peak resident memory (MiB; never
// below this process's own peak at the time it started, which the kernel
// counts for a spawned child).
struct CommandTimes {
    double wall = 0;
    double cpu = 0;
    double peakMiB = 0;
};

// Runs `args` (the program, found on the PATH, then its arguments); throws
// when it cannot be started or does not exit with status 0.
inline CommandTimes runCommand(std::vector<std::string> args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot run " + args[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    CommandTimes times;
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.cpu = s(usage.ru_utime) + s(usage.ru_stime);
    times.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return times;
}

// Makes a 1080p30 H.264 take of `seconds` with AAC stereo sound with the
// ffmpeg command: `picture` is the lavfi picture source, the sound a sine of
// `toneHz`; `videoOptions` go to the video encoder.
inline void makeTake(const std::filesystem::path& file, const std::string& picture, int toneHz, int seconds,
                     const std::vector<std::string>& videoOptions) {
    std::vector<std::string> args = {"ffmpeg",
                                     "-v",
                                     "error",
                                     "-nostdin",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     picture,
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=" + std::to_string(toneHz) + ":sample_rate=48000",
                                     "-t",
                                     std::to_string(seconds),
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "veryfast"};
    args.insert(args.end(), videoOptions.begin(), videoOptions.end());
    for (const char* option : {"-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2"}) args.emplace_back(option);
    args.push_back(file.string());
    runCommand(std::move(args));
}

// Three takes of `seconds`, take-1.mov to take-3.mov in `folder`, each with a
// test picture and a tone of its own, at 12 Mbit/s.
inline void makeThreeTakes(const std::filesystem::path& folder, int seconds) {
    const char* pictures[] = {"testsrc2=size=1920x1080:rate=30", "testsrc=size=1920x1080:rate=30,hue=H=t",
                              "smptehdbars=size=1920x1080:rate=30"};
    for (int i = 0; i < 3; ++i)
        makeTake(folder / ("take-" + std::to_string(i + 1) + ".mov"), pictures[i], 300 + 100 * i, seconds,
                 {"-b:v", "12M"});
}

// The middle of `v` (the mean of the two middle values for an even count);
// 0 for none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The peak resident memory of this process so far, in MiB.
inline double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return static_cast<double>(std::stol(line.substr(6))) / 1024.0;
    return 0;
}

inline double cpuSecondsOfSelf() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// What one case took in its child process: wall-clock and CPU seconds (all
// threads) from the moment it started its clock, and the peak resident
// memory of the whole child (MiB).
struct CaseResult {
    double wall = 0;
    double cpu = 0;
    double peakMiB = 0;
};

// Lets a case start its clock after its preparation (the clock runs from the
// start of the case otherwise).
class CaseClock {
public:
    CaseClock() { start(); }
    void start() {
        wall_ = std::chrono::steady_clock::now();
        cpu_ = cpuSecondsOfSelf();
    }
    double wall() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(); }
    double cpu() const { return cpuSecondsOfSelf() - cpu_; }

private:
    std::chrono::steady_clock::time_point wall_;
    double cpu_ = 0;
};

// Runs `work` in a forked child process and returns its figures; throws
// when the child fails. Call it only while this process runs one thread
// (the child gets no copy of the others): the cases make their own threads,
// Qt application and caches in the child.
inline CaseResult runInChild(const std::function<void(CaseClock&)>& work) {
    if (std::getenv("OVENQUILL_BENCH_IN_PROCESS")) {
        // For a memory profiler, which follows one process.
        CaseClock clock;
        work(clock);
        return {clock.wall(), clock.cpu(), peakResidentMiB()};
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("cannot make a pipe");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        ::close(pipeEnds[0]);
        int code = 0;
        CaseResult result;
        try {
            CaseClock clock;
            work(clock);
            result.wall = clock.wall();
            result.cpu = clock.cpu();
            result.peakMiB = peakResidentMiB();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "case failed: %s\n", e.what());
            code = 1;
        }
        std::fflush(nullptr);
        if (code == 0 && ::write(pipeEnds[1], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) code = 1;
        ::_exit(code);
    }
    ::close(pipeEnds[1]);
    CaseResult result;
    const ssize_t got = ::read(pipeEnds[0], &result, sizeof result);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof result) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("a measured case failed");
    return result;
}

// The load average over the last minute, to print beside the figures.
inline double loadAverage() {
    double load[1] = {0};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Runs the benchmarks the command line names, with Qt's offscreen platform
// unless another is set: for cases that make their GUI application in a
// child process of their own, where no display is needed.
inline void runBenchmarksOffscreen(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace ovenquill::bench
