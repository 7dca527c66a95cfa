// The editor's preview player on a 1080p30 H.264 take with sound (8 s, a
// key frame every second, as cameras write them):
//
// - Seek: exact seeks to 40 scattered times, each measured from the request
//   to the frame of that time being ready; the median (goal: under 50 ms) and
//   the slowest are printed, with, in the same run, the median time the ffmpeg
//   command needs to decode one frame at the same times (-ss before -i, which
//   is also exact), and the ratio ours / ffmpeg.
// - Playback: the whole take played by the engine alone with the offscreen
//   platform, framed for 9:16 (zoomed and straightened, with a push-in) into
//   a 540 × 960 view, and framed for 16:9 into a 579 × 259 box. Each prints
//   the frames shown and dropped (goal: 0 dropped on a quiet machine, at most
//   2 % on a busy one), how long after Play the first new frame showed (the
//   player prerolls a few frames before its clock starts), and the process's
//   CPU time for the run next to what the ffmpeg command needs to decode the
//   whole take (its wall-clock time and its CPU time), with the ratios (goal:
//   CPU at most 3 × ffmpeg's decode).
// - Window: the whole take played in the studio's main window (1920 × 1050,
//   the Video Editor's stage 461 high, so that its 16:9 box is 820 × 461, and
//   the window taller where the offscreen fonts need it for the scrubber to
//   lie under the stage) through the page's own stage, painted by the
//   offscreen platform, in 16:9
//   and in 9:16, at a device pixel ratio of 1 and of 2. Each case runs in a
//   child process of its own (the ratio is fixed when the application
//   starts) and prints the process's CPU and the GUI thread's CPU while it
//   plays, the frames the stage painted and the source frames it never
//   painted, the gaps over 50 ms between new pictures, and the CPU by thread
//   name; beside them, in the same run, `ffmpeg -t 8 -i take -f null -` with
//   its default threads, and the ratio (goal: CPU at most 2.5 × ffmpeg's, GUI
//   thread under 0.6 s, no source frame skipped, at most one gap over 50 ms).
//
// The take is made with the ffmpeg command before any timer starts, in a
// temporary folder removed at the end.

#include "BenchCommand.h"
#include "StudioRunSupport.h"

#include "OvenquillApp/Model/MediaTaskService.h"
#include "OvenquillApp/Model/ProjectSession.h"
#include "OvenquillApp/Model/RecipeLibrary.h"
#include "OvenquillApp/Model/ShellNavigation.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Model/TimelineActions.h"
#include "OvenquillApp/Playback/CroppedVideoPreview.h"
#include "OvenquillApp/Playback/PreviewPlaybackEngine.h"
#include "OvenquillApp/Views/Editor/EditWorkspace.h"
#include "OvenquillApp/Views/Editor/EditWorkspaceModel.h"
#include "OvenquillApp/Views/Shell/MainWindow.h"
#include "OvenquillApp/Views/Shell/VideoStudioHub.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/StarterProject.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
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
bool waitFor(const std::function<bool()>& done) { return bench::waitForEvents(done, 20000); }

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

// --- The editor's stage in the main window --------------------------------------------

// What one window case measured, written by its child process for the bench.
struct WindowFigures {
    double wall = 0;     // from Play to the end
    double cpu = 0;      // the whole process, all threads
    double guiCpu = 0;   // the GUI thread
    double firstMs = 0;  // from Play to the first new picture painted
    int painted = 0;     // distinct source frames painted while playing
    int skipped = 0;     // source frames of the take never painted
    int engineDropped = 0;
    int gaps = 0;  // between new pictures, over 50 ms
    int windowPaints = 0;
    double longestGapMs = 0;
    int pictureWidth = 0, pictureHeight = 0;  // the stage's picture, in its own pixels
    double ratio = 1;
};

constexpr int takeFrames = static_cast<int>(takeSeconds * 30);
// The height of the Video Editor's stage in a maximised window on a
// 1920 × 1080 screen: its 16:9 box is 820 × 461 there.
constexpr int stageHeight = 461;

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Each thread's CPU seconds by its id, with its name.
std::map<int, std::pair<std::string, double>> threadTimes() {
    std::map<int, std::pair<std::string, double>> times;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::vector<std::string> fields;
        std::string rest = line.substr(close + 2);
        for (std::size_t at = 0; at < rest.size();) {
            const std::size_t space = rest.find(' ', at);
            fields.push_back(rest.substr(at, space - at));
            if (space == std::string::npos) break;
            at = space + 1;
        }
        if (fields.size() < 13) continue;
        // utime and stime are the 14th and 15th fields of the line.
        const double cpu = (std::stod(fields[11]) + std::stod(fields[12])) / tick;
        times[std::stoi(entry.path().filename().string())] = {line.substr(open + 1, close - open - 1), cpu};
    }
    return times;
}

// A package whose one shot, "Hook", has the take chosen.
fs::path writePackage(const fs::path& projects) {
    ProductionProject p = bench::lemonTartProject({"Fill with lemon curd."});
    const fs::path package = projects / "lemon-tart.ovenquill";
    ProjectPackageStore::create(package, p);
    bench::addTake(p, package, "Hook", take, "media/originals/take-1.mp4", takeSeconds);
    ProjectPackageStore::save(p, package);
    return package;
}

class NoPanels final : public PlatformPanels {
public:
    std::optional<fs::path> runOpenPanel(const OpenPanelRequest&) override { return std::nullopt; }
};

// Notes each paint of the stage's picture that shows a source frame not
// painted before, and when.
class PaintWatch final : public QObject {
public:
    PaintWatch(CroppedVideoPreview& preview, QWidget& window) : preview_(preview), window_(window) {
        preview.installEventFilter(this);
        window.installEventFilter(this);
    }
    bool eventFilter(QObject* object, QEvent* event) override {
        // Each of these paints what changed in the window and hands it over.
        if (event->type() == QEvent::UpdateRequest && object == &window_) ++windowPaints;
        if (event->type() == QEvent::Paint && object == &preview_ && !preview_.currentFrame().isNull()) {
            const int index =
                std::min(takeFrames - 1, static_cast<int>(std::floor(preview_.shownSourceSeconds() * 30 + 1e-3)));
            if (index != last_) {
                last_ = index;
                painted.insert(index);
                times.push_back(Clock::now());
            }
        }
        return false;
    }
    std::set<int> painted;
    std::vector<Clock::time_point> times;
    int windowPaints = 0;

private:
    CroppedVideoPreview& preview_;
    QWidget& window_;
    int last_ = -1;
};

// Runs in a child process: the main window on the Video Editor, the take
// played through once in `aspect`.
WindowFigures playInWindow(const fs::path& runFolder, VideoAspect aspect) {
    int argc = 1;
    char name[] = "PreviewPlayerBench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    fs::create_directories(runFolder / "Projects");
    const fs::path package = writePackage(runFolder / "Projects");
    StudioEnvironment env = bench::runFolderEnvironment(runFolder);
    env.panels = std::make_shared<NoPanels>();
    env.fileManager = std::make_shared<bench::QuietFileManager>();
    StudioModel model(env);
    waitFor([&] { return !model.library().isRefreshingLibrary(); });
    model.session().openProject(package);
    if (!model.session().projectURL()) throw std::runtime_error("the project did not open");
    for (const Take& t : std::vector<Take>(model.session().project().takes)) model.timeline().selectTake(t);
    Uuid hook;
    for (const Shot& s : model.session().project().shotPlan.shots)
        if (s.title.str() == "Hook") hook = s.id;

    MainWindow window(model);
    window.resize(1920, 1050);
    window.show();
    model.navigation().setSelection(ShellNavigation::Workspace::video);
    auto* hub = window.findChild<VideoStudioWorkspace*>("workspace.video");
    if (!hub) throw std::runtime_error("no Video Studio");
    hub->setSection(VideoStudioWorkspace::Section::edit);
    auto* editor = window.findChild<EditWorkspace*>();
    if (!editor) throw std::runtime_error("no Video Editor");
    EditWorkspaceState state = EditWorkspaceEvents::shotChosen(*editor->snapshot(), editor->state(), hook);
    state.previewAspect = aspect;
    editor->setState(state);
    CroppedVideoPreview* preview = editor->player();
    if (!waitFor([&] { return preview->isVisible() && !preview->currentFrame().isNull(); }))
        throw std::runtime_error("the editor showed no frame");
    // The stage as on a 1920 × 1080 screen (its height follows the inspector
    // beside it, whose fonts differ off screen).
    auto* stage = window.findChild<QWidget*>("editor.stage");
    if (!stage) throw std::runtime_error("no stage");
    stage->setFixedHeight(stageHeight);
    QElapsedTimer laidOut;
    laidOut.start();
    waitFor([&] { return laidOut.elapsed() > 200; });
    // Off screen the page's texts take more room: the window grows until the
    // scrubber fits under the stage, as it does on that screen, rather than
    // lying over the stage's caption band (which would paint it again with
    // each new band).
    auto* scrubber = window.findChild<QWidget*>("editor.scrubber");
    if (!scrubber) throw std::runtime_error("no scrubber");
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int stageBottom = stage->mapTo(&window, QPoint(0, stage->height())).y();
        const int scrubberTop = scrubber->mapTo(&window, QPoint(0, 0)).y();
        if (scrubberTop >= stageBottom) break;
        window.resize(window.width(), window.height() + stageBottom - scrubberTop);
        laidOut.start();
        waitFor([&] { return laidOut.elapsed() > 100; });
    }
    model.media().waitForIdle();
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() > 500; });  // thumbnails and stills painted

    auto* button = window.findChild<QAbstractButton*>("editor.stage.play");
    if (!button) throw std::runtime_error("no play button");
    PaintWatch watch(*preview, window);
    WindowFigures figures;
    figures.ratio = preview->devicePixelRatioF();
    figures.pictureWidth = preview->width();
    figures.pictureHeight = preview->height();
    const auto threadsBefore = threadTimes();
    const double cpuBefore = bench::cpuSecondsOfSelf();
    const double guiBefore = threadCpuSeconds();
    const auto start = Clock::now();
    button->click();
    if (!editor->state().previewIsPlaying) throw std::runtime_error("the preview did not play");
    // Until the take's last frame is painted (or the player stops short of it).
    waitFor([&] { return watch.painted.count(takeFrames - 1) > 0 || !preview->player().isPlaying(); });
    figures.wall = seconds(start);
    figures.cpu = bench::cpuSecondsOfSelf() - cpuBefore;
    figures.guiCpu = threadCpuSeconds() - guiBefore;
    const auto threadsAfter = threadTimes();
    if (editor->state().previewIsPlaying) button->click();

    if (auto* engine = dynamic_cast<PreviewPlaybackEngine*>(&preview->player()))
        figures.engineDropped = engine->droppedFrames();
    figures.painted = static_cast<int>(watch.painted.size());
    figures.windowPaints = watch.windowPaints;
    // The first frame was painted before Play.
    std::set<int> all = watch.painted;
    all.insert(0);
    figures.skipped = takeFrames - static_cast<int>(all.size());
    if (!watch.times.empty())
        figures.firstMs = std::chrono::duration<double, std::milli>(watch.times.front() - start).count();
    for (std::size_t i = 1; i < watch.times.size(); ++i) {
        const double gap = std::chrono::duration<double, std::milli>(watch.times[i] - watch.times[i - 1]).count();
        figures.longestGapMs = std::max(figures.longestGapMs, gap);
        if (gap > 50) ++figures.gaps;
    }

    // The threads by name (the player's own and its decoders' carry the
    // program's), the busiest first.
    std::map<std::string, std::pair<double, int>> byName;
    for (const auto& [tid, after] : threadsAfter) {
        const auto before = threadsBefore.find(tid);
        const double used = after.second - (before == threadsBefore.end() ? 0.0 : before->second.second);
        if (used < 0.005) continue;
        auto& [total, count] = byName[tid == ::getpid() ? std::string("GUI") : after.first];
        total += used;
        ++count;
    }
    std::vector<std::pair<double, std::string>> busiest;
    for (const auto& [threadName, use] : byName)
        busiest.emplace_back(use.first, threadName + " (" + std::to_string(use.second) + ")");
    std::sort(busiest.rbegin(), busiest.rend());
    std::printf("  CPU by thread name (threads):");
    for (const auto& [used, threadName] : busiest) std::printf(" %s %.2f s;", threadName.c_str(), used);
    std::printf("\n");
    std::fflush(stdout);
    return figures;
}

// Runs one window case in a child process started afresh (the device pixel
// ratio is read when the application starts), then ffmpeg's decode of the
// same take.
void window(benchmark::State& state, VideoAspect aspect, const char* name, int scale) {
    for (auto _ : state) {
        const fs::path runFolder = folder / ("window-" + std::to_string(state.range(0)));
        const fs::path results = folder / "window-figures";
        fs::remove_all(runFolder);
        fs::remove(results);
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);
        run({self, "--window-case", std::to_string(static_cast<int>(aspect)), runFolder.string(), results.string(),
             take.string()});
        unsetenv("QT_SCALE_FACTOR");
        WindowFigures f;
        std::ifstream in(results, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(&f), sizeof f)) throw std::runtime_error("the window case wrote nothing");
        const bench::CommandTimes decode =
            run({"ffmpeg", "-v", "error", "-nostdin", "-t", "8", "-i", take.string(), "-f", "null", "-"});
        const double ratio = f.cpu / decode.cpu;
        state.counters["cpu s"] = f.cpu;
        state.counters["gui cpu s"] = f.guiCpu;
        state.counters["ffmpeg cpu s"] = decode.cpu;
        state.counters["cpu/ffmpeg cpu"] = ratio;
        state.counters["painted"] = f.painted;
        state.counters["skipped"] = f.skipped;
        state.counters["gaps > 50 ms"] = f.gaps;
        std::printf(
            "window %s at %gx, picture %d x %d: CPU %.2f s in %.2f s, GUI thread %.2f s (goal < 0.6 s); ffmpeg -t 8 "
            "decodes it with CPU %.2f s; ours / ffmpeg %.2f (goal: at most 2.5); %d frames painted, %d skipped "
            "(engine: %d), the first after %.0f ms; %d gaps over 50 ms (longest %.0f ms); the window painted %d times; "
            "load %.1f\n",
            name, f.ratio, f.pictureWidth, f.pictureHeight, f.cpu, f.wall, f.guiCpu, decode.cpu, ratio, f.painted,
            f.skipped, f.engineDropped, f.firstMs, f.gaps, f.longestGapMs, f.windowPaints, bench::loadAverage());
        std::fflush(stdout);
        fs::remove_all(runFolder);
    }
}

void BM_WindowWide(benchmark::State& state) { window(state, VideoAspect::landscape16x9, "16:9", 1); }
void BM_WindowVertical(benchmark::State& state) { window(state, VideoAspect::vertical9x16, "9:16", 1); }
void BM_WindowWideDoubled(benchmark::State& state) { window(state, VideoAspect::landscape16x9, "16:9", 2); }
void BM_WindowVerticalDoubled(benchmark::State& state) { window(state, VideoAspect::vertical9x16, "9:16", 2); }

BENCHMARK(BM_WindowWide)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_WindowVertical)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_WindowWideDoubled)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_WindowVerticalDoubled)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The child's side of a window case: argv is the program, "--window-case",
// the aspect's number, the run folder, the file for the figures and the take.
int windowCase(char** argv) {
    take = argv[5];
    folder = fs::path(argv[3]);
    try {
        const WindowFigures figures = playInWindow(folder, static_cast<VideoAspect>(std::stoi(argv[2])));
        std::ofstream out(argv[4], std::ios::binary);
        out.write(reinterpret_cast<const char*>(&figures), sizeof figures);
        return out ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window case: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc == 6 && std::strcmp(argv[1], "--window-case") == 0) return windowCase(argv);
    QGuiApplication app(argc, argv);
    folder = fs::temp_directory_path() / ("ovenquill-preview-bench-" + std::to_string(::getpid()));
    int result = 0;
    // A take that cannot be made is reported, and the folder still removed.
    try {
        fs::create_directories(folder);
        take = folder / "take-1080p.mp4";
        bench::makeTake(take, "testsrc2=size=1920x1080:rate=30", 440, static_cast<int>(takeSeconds), {"-g", "30"});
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
