// Recording from the synthetic camera: 60 s of 1080p30 with sound through the
// capture controller, and the same pipeline run by gst-launch-1.0 in the same
// run as the reference. Reports frames missing from the take (late or dropped
// pictures; the goal is none) and CPU seconds per recorded second, ours and
// the reference's, with their ratio (the goal is at most 1.1).
//
// OVENQUILL_CAPTURE_BENCH_SECONDS shortens the recording for a quick look.

#include "CaptureBenchSupport.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ovenquill;
using namespace ovenquill::bench;
namespace fs = std::filesystem;

int recordingSeconds() { return secondsFromEnvironment("OVENQUILL_CAPTURE_BENCH_SECONDS", 60); }

double& ovenquillCpuPerSecond() {
    static double value = 0;
    return value;
}

void recordWithController(benchmark::State& state) {
    const int seconds = recordingSeconds();
    for (auto _ : state) {
        QTemporaryDir folder;
        LiveCapture capture(folder.filePath("settings.ini"));
        if (!capture.liveOrSkip(state)) return;
        fs::path take = fs::path(folder.path().toStdString()) / "take.mov";
        capture.recordFor(take, seconds);
        const std::optional<double> taken = capture.stopTake(state);
        if (!taken) return;
        const double cpu = *taken;
        TakeFacts facts = inspect(take);
        long long expected = std::llround(facts.duration * frameRate);
        state.counters["recorded_s"] = facts.duration;
        state.counters["frames"] = static_cast<double>(facts.frames);
        state.counters["missing_frames"] = static_cast<double>(std::max(expected - facts.frames, facts.gaps));
        state.counters["cpu_s_per_recorded_s"] = facts.duration > 0 ? cpu / facts.duration : 0;
        state.SetIterationTime(facts.duration);
        ovenquillCpuPerSecond() = facts.duration > 0 ? cpu / facts.duration : 0;
    }
}

// The same pipeline as the controller's live session with a take linked:
// camera → tee → preview (scaled, into a sink) and → H.264 → QuickTime in
// fragments; microphone → tee → AAC → the same file.
std::string referencePipeline(const fs::path& file, int seconds) {
    std::string video = GstCaptureBackend::videoEncoderDescription(1920, 1080, frameRate);
    std::string audio = GstCaptureBackend::audioEncoderDescription();
    return "videotestsrc is-live=true pattern=smpte num-buffers=" + std::to_string(seconds * frameRate) +
           " ! capsfilter caps=video/x-raw,format=I420,pixel-aspect-ratio=1/1,width=1920,height=1080,framerate=30/1"
           " ! tee name=v allow-not-linked=true"
           " v. ! queue leaky=downstream max-size-buffers=2 max-size-bytes=0 max-size-time=0 ! videoscale ! "
           "videoconvert"
           " ! capsfilter caps=video/x-raw,format=BGRx,pixel-aspect-ratio=1/1,width=960,height=540 ! fakesink "
           "sync=false"
           " v. ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=3000000000 ! " +
           video + " ! qtmux name=mux fragment-duration=250 ! filesink location=" + file.string() +
           " audiotestsrc is-live=true samplesperbuffer=480 wave=sine volume=0.5 num-buffers=" +
           std::to_string(seconds * 100) +
           " ! capsfilter caps=audio/x-raw,layout=interleaved,format=S16LE,rate=48000,channels=2"
           " ! tee name=a allow-not-linked=true a. ! queue max-size-buffers=0 max-size-bytes=0 "
           "max-size-time=3000000000 ! " +
           audio + " ! mux.";
}

void recordWithGstLaunch(benchmark::State& state) {
    const int seconds = recordingSeconds();
    for (auto _ : state) {
        QTemporaryDir folder;
        fs::path take = fs::path(folder.path().toStdString()) / "reference.mov";
        std::string command = "exec gst-launch-1.0 -q -e " + referencePipeline(take, seconds) + " >/dev/null 2>&1";
        pid_t child = fork();
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("gst-launch-1.0 failed");
            return;
        }
        TakeFacts facts = inspect(take);
        double cpu = cpuSeconds(usage);
        long long expected = std::llround(facts.duration * frameRate);
        state.counters["recorded_s"] = facts.duration;
        state.counters["frames"] = static_cast<double>(facts.frames);
        state.counters["missing_frames"] = static_cast<double>(std::max(expected - facts.frames, facts.gaps));
        double perSecond = facts.duration > 0 ? cpu / facts.duration : 0;
        state.counters["cpu_s_per_recorded_s"] = perSecond;
        if (perSecond > 0 && ovenquillCpuPerSecond() > 0)
            state.counters["ours_over_reference"] = ovenquillCpuPerSecond() / perSecond;
        state.SetIterationTime(facts.duration);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ensureGStreamer();
    registerTakeCase("Capture/1080p30WithSound/Controller", recordWithController);
    registerTakeCase("Capture/1080p30WithSound/GstLaunchReference", recordWithGstLaunch);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
