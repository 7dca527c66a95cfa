// The editor's preview player on a 1080p30 H.264 take (8 s, a key frame every
// second, as cameras write them):
//
// - Seek: exact seeks to 40 scattered times, each measured from the request
//   to the frame of that time being ready; the median (goal: under 50 ms) and
//   the slowest are printed, with, in the same run, the median time the ffmpeg
//   command needs to decode one frame at the same times (-ss before -i, which
//   is also exact), and the ratio ours / ffmpeg.
// - Playback: the whole take played with the offscreen platform, framed for
//   9:16 (zoomed and straightened, with a push-in) into a 540 × 960 view, and
//   framed for 16:9 into the editor's 579 × 259 preview box. Each prints the
//   frames shown and dropped (goal: 0 dropped on a quiet machine, at most 2 %
//   on a busy one), how long after Play the first new frame showed (the
//   player prerolls a few frames before its clock starts), and the process's
//   CPU time for the run next to what the ffmpeg command needs to decode the
//   whole take (its wall-clock time and its CPU time), with the ratios (goal:
//   CPU at most 3 × ffmpeg's decode).
//
// The take is made with the ffmpeg command before any timer starts, in a
// temporary folder removed at the end.

#include "BenchCommand.h"

#include "OvenquillApp/Playback/PreviewPlaybackEngine.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ovenquill;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path folder;
fs::path take;
constexpr double takeSeconds = 8;

bench::CommandTimes run(std::vector<std::string> args) { return bench::runCommand(std::move(args)); }

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

using bench::median;

std::vector<double> seekTimes() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0.0, takeSeconds - 0.1);
    std::vector<double> times;
    times.reserve(40);
    for (int i = 0; i < 40; ++i) times.push_back(at(random));
    return times;
}

// Waits on the event loop, as the application does (sleeping until an event
// comes), until `done` or 20 s.
template <class Done>
bool waitFor(Done done) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;  // checks `done` now and then when no event comes
    wake.start(20);
    while (!done() && timer.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// An engine with the take installed and framed; frames composed at `output`.
struct Player {
    PreviewPlaybackEngine engine;
    uint64_t seekRevision = 0;
    bool seekDone = false;

    Player(const PlayerFraming& framing, QSize output) {
        bool made = false;
        QObject::connect(&engine, &PreviewPlaybackEngine::assetMade, [&](quint64, double) { made = true; });
        QObject::connect(&engine, &PreviewPlaybackEngine::seekCompleted, [this](quint64 r, bool) {
            if (r == seekRevision) seekDone = true;
        });
        engine.setOutputSize(output);
        engine.makeAsset(1, take, std::nullopt);
        if (!waitFor([&] { return made; })) throw std::runtime_error("the take did not load");
        engine.install(1);
        bool composed = false;
        QObject::connect(&engine, &PreviewPlaybackEngine::compositionMade, [&](quint64) { composed = true; });
        engine.makeComposition(1, framing);
        waitFor([&] { return composed; });
        engine.applyComposition(1);
        seek(0);
    }
    bool seek(double t) {
        seekDone = false;
        engine.seek(++seekRevision, t);
        return waitFor([&] { return seekDone; });
    }
};

PlayerFraming verticalFraming() {
    PlayerFraming f;
    f.digitalZoomFactor = 1.2;
    f.rotationDegrees = 4;
    f.offsetX = 0.3;
    f.motionStyle = ClipMotionStyle::gentlePushIn;
    f.renderWidth = 1080;
    f.renderHeight = 1920;
    return f;
}

void BM_Seek(benchmark::State& state) {
    for (auto _ : state) {
        Player player(verticalFraming(), QSize(540, 960));
        std::vector<double> ours;
        for (double t : seekTimes()) {
            const auto start = Clock::now();
            if (!player.seek(t)) throw std::runtime_error("a seek did not complete");
            ours.push_back(seconds(start));
        }
        std::vector<double> reference;
        for (double t : seekTimes()) {
            char at[32];
            std::snprintf(at, sizeof at, "%.3f", t);
            const auto start = Clock::now();
            run({"ffmpeg", "-v", "error", "-nostdin", "-threads", "4", "-ss", at, "-i", take.string(), "-frames:v", "1",
                 "-f", "null", "-"});
            reference.push_back(seconds(start));
        }
        const double m = median(ours), r = median(reference);
        state.counters["median ms"] = m * 1000;
        state.counters["slowest ms"] = *std::max_element(ours.begin(), ours.end()) * 1000;
        state.counters["ffmpeg median ms"] = r * 1000;
        state.counters["ours/ffmpeg"] = m / r;
        std::printf(
            "seek: median %.1f ms (goal < 50 ms), slowest %.1f ms; ffmpeg -ss one frame: median %.1f ms; "
            "ratio %.2f\n",
            m * 1000, state.counters["slowest ms"].value, r * 1000, m / r);
    }
}

PlayerFraming wideFraming() {
    PlayerFraming f;
    f.digitalZoomFactor = 1.1;
    f.offsetY = -0.2;
    f.motionStyle = ClipMotionStyle::panLeft;
    f.renderWidth = 1920;
    f.renderHeight = 1080;
    return f;
}

void playback(benchmark::State& state, const char* name, const PlayerFraming& framing, QSize view) {
    for (auto _ : state) {
        Player player(framing, view);
        const double cpuBefore = bench::cpuSecondsOfSelf();
        const auto start = Clock::now();
        double firstFrame = -1;
        QObject::connect(&player.engine, &PreviewPlaybackEngine::frameReady, [&](double, double) {
            if (firstFrame < 0) firstFrame = seconds(start);
        });
        player.engine.play();
        waitFor([&] { return !player.engine.isPlaying(); });
        const double wall = seconds(start);
        const double cpu = bench::cpuSecondsOfSelf() - cpuBefore;
        const bench::CommandTimes decode =
            run({"ffmpeg", "-v", "error", "-nostdin", "-threads", "4", "-i", take.string(), "-f", "null", "-"});
        const int shown = player.engine.presentedFrames();
        const int dropped = player.engine.droppedFrames();
        const double droppedShare = shown + dropped > 0 ? 100.0 * dropped / (shown + dropped) : 0.0;
        state.counters["shown"] = shown;
        state.counters["dropped"] = dropped;
        state.counters["dropped %"] = droppedShare;
        state.counters["first frame ms"] = firstFrame * 1000;
        state.counters["cpu s"] = cpu;
        state.counters["ffmpeg decode s"] = decode.wall;
        state.counters["ffmpeg decode cpu s"] = decode.cpu;
        state.counters["cpu/ffmpeg decode"] = cpu / decode.wall;
        state.counters["cpu/ffmpeg cpu"] = cpu / decode.cpu;
        std::printf(
            "playback %s into %d x %d: %d frames shown, %d dropped (%.1f %%; goal: 0 quiet, at most 2 %% "
            "busy) in %.2f s of %.0f s, the first after %.0f ms; CPU %.2f s; ffmpeg decodes the take in %.2f s (CPU "
            "%.2f s): "
            "ours / ffmpeg's time %.2f, ours / ffmpeg's CPU %.2f (goal: at most 3)\n",
            name, view.width(), view.height(), shown, dropped, droppedShare, wall, takeSeconds, firstFrame * 1000, cpu,
            decode.wall, decode.cpu, cpu / decode.wall, cpu / decode.cpu);
    }
}

void BM_PlaybackVertical(benchmark::State& state) { playback(state, "9:16", verticalFraming(), QSize(540, 960)); }
void BM_PlaybackEditorBox(benchmark::State& state) { playback(state, "16:9", wideFraming(), QSize(579, 259)); }

BENCHMARK(BM_Seek)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaybackVertical)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlaybackEditorBox)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    folder = fs::temp_directory_path() / ("ovenquill-preview-bench-" + std::to_string(::getpid()));
    int result = 0;
    // A take that cannot be made is reported, and the folder still removed.
    try {
        fs::create_directories(folder);
        take = folder / "take-1080p.mp4";
        run({"ffmpeg",
             "-v",
             "error",
             "-nostdin",
             "-y",
             "-f",
             "lavfi",
             "-i",
             "testsrc2=size=1920x1080:rate=30",
             "-t",
             std::to_string(static_cast<int>(takeSeconds)),
             "-c:v",
             "libx264",
             "-preset",
             "veryfast",
             "-g",
             "30",
             "-pix_fmt",
             "yuv420p",
             take.string()});
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        result = 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return result;
}
