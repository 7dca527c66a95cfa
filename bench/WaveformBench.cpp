// The waveform outline of a 10-minute 48 kHz stereo AAC file at 1,000 points
// (140 bars), timed against the ffmpeg command line decoding the same file to
// nothing ("ffmpeg -i file -f null -") in the same run; prints both times and
// the ratio ours / ffmpeg (aim: at most 1.2).
//
// Memory: the outline of a 1-minute and of the 10-minute file are each made
// in a child process of their own, whose peak resident memory is printed;
// the two should barely differ (aim: the peak does not grow with the file's
// length).
//
// The files are made with ffmpeg before any timer starts, in a temporary
// folder removed at the end.

#include "BenchCommand.h"

#include "OvenquillApp/Views/Audio/AudioTrackWaveform.h"
#include "OvenquillExport/AudioWaveform.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path folder;
fs::path tenMinutes;
fs::path oneMinute;
std::map<std::string, double> seconds;

void run(std::vector<std::string> args) { ovenquill::bench::runCommand(std::move(args)); }

void makeTone(const fs::path& file, int duration) {
    run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(duration), "-ac", "2", "-c:a", "aac", "-b:a",
         "160k", file.string()});
}

void prepare() {
    if (!folder.empty()) return;
    char pattern[] = "/tmp/ovenquill-waveform-bench-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
    folder = pattern;
    tenMinutes = folder / "ten-minutes.m4a";
    oneMinute = folder / "one-minute.m4a";
    makeTone(tenMinutes, 600);
    makeTone(oneMinute, 60);
}

void BM_Waveform(benchmark::State& state) {
    prepare();
    const int target = ovenquill::waveformBarTarget(1000);
    std::size_t bars = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto samples = ovenquill::loadWaveformSamples(tenMinutes, target);
        seconds["ours"] = std::chrono::duration<double>(Clock::now() - start).count();
        bars = samples.values.size();
        benchmark::DoNotOptimize(samples);
    }
    if (bars != static_cast<std::size_t>(target)) state.SkipWithError("the outline has the wrong number of bars");
    state.counters["bars"] = static_cast<double>(bars);
}

void BM_FfmpegNull(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        auto start = Clock::now();
        run({"ffmpeg", "-nostdin", "-v", "error", "-i", tenMinutes.string(), "-f", "null", "-"});
        seconds["ffmpeg"] = std::chrono::duration<double>(Clock::now() - start).count();
    }
}

// The peak resident memory (KiB) of a child process that makes one outline.
long childPeakKiB(const fs::path& file) {
    pid_t child = ::fork();
    if (child == 0) {
        auto samples = ovenquill::loadWaveformSamples(file, ovenquill::waveformBarTarget(1000));
        ::_exit(samples.values.empty() ? 1 : 0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

void BM_PeakMemory(benchmark::State& state) {
    prepare();
    long one = 0, ten = 0;
    for (auto _ : state) {
        one = childPeakKiB(oneMinute);
        ten = childPeakKiB(tenMinutes);
    }
    if (one < 0 || ten < 0) state.SkipWithError("an outline could not be made");
    state.counters["1 min peak MiB"] = static_cast<double>(one) / 1024;
    state.counters["10 min peak MiB"] = static_cast<double>(ten) / 1024;
    std::printf("peak memory: 1-minute file %.1f MiB, 10-minute file %.1f MiB (aim: the same)\n", one / 1024.0,
                ten / 1024.0);
}

BENCHMARK(BM_FfmpegNull)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Waveform)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (seconds.count("ours") && seconds.count("ffmpeg")) {
        std::printf("waveform %.3f s, ffmpeg -f null %.3f s: ours / ffmpeg %.2f (aim: at most 1.2)\n", seconds["ours"],
                    seconds["ffmpeg"], seconds["ours"] / seconds["ffmpeg"]);
    }
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
    return 0;
}
