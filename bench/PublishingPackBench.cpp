// The whole publishing pack of a 60 s project in all four formats (videos
// with the included preset "Editorial Light" drawn, thumbnails, documents,
// hashes and the manifest), against rendering the 9:16 video alone in the
// same run. Prints both times and their ratio (aim: at most 2.5), and the CPU
// time of all threads of each: the pack renders its formats side by side, so
// its time depends on the cores other programs leave idle.
//
// The media (three 20 s 1080p takes with sound) are made with the ffmpeg
// command line before any timer starts, in a temporary folder removed at the
// end, or once in the folder OVENQUILL_BENCH_MEDIA names and reused later.

#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/PublishingPackExporter.h"
#include "OvenquillExport/RenderPlanner.h"
#include "OvenquillExport/VideoRenderer.h"
#include "OvenquillPresets/IncludedPresets.h"

#include "BenchCommand.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ovenquill;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path folder;
bool keepMedia = false;
double oneAspectSeconds = 0;
double wholePackSeconds = 0;
double oneAspectCpu = 0;  // user + system seconds of all threads
double wholePackCpu = 0;

double cpuTime() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

using bench::runCommand;

void makeMedia() {
    if (!folder.empty()) return;
    if (const char* kept = std::getenv("OVENQUILL_BENCH_MEDIA")) {
        folder = fs::path(kept) / "pack";
        keepMedia = true;
        if (fs::exists(folder / "media/takes/take-3.mov")) return;
    } else {
        folder = fs::temp_directory_path() / ("ovenquill-pack-bench-" + std::to_string(::getpid()));
    }
    fs::create_directories(folder / "media/takes");
    const char* patterns[] = {"testsrc2=size=1920x1080:rate=30", "testsrc=size=1920x1080:rate=30,hue=H=t",
                              "smptehdbars=size=1920x1080:rate=30"};
    for (int i = 0; i < 3; ++i)
        runCommand(
            {"ffmpeg",  "-v",        "error",
             "-y",      "-f",        "lavfi",
             "-i",      patterns[i], "-f",
             "lavfi",   "-i",        "sine=frequency=" + std::to_string(300 + 100 * i) + ":sample_rate=48000",
             "-t",      "20",        "-c:v",
             "libx264", "-preset",   "veryfast",
             "-b:v",    "12M",       "-pix_fmt",
             "yuv420p", "-c:a",      "aac",
             "-ac",     "2",         (folder / ("media/takes/take-" + std::to_string(i + 1) + ".mov")).string()});
}

ProductionProject project() {
    ProductionProject p;
    p.identity.id = Uuid::random();
    Recipe& r = p.recipe;
    r.title = "Lemon Tart";
    r.slug = "lemon-tart";
    r.summary = Text("Bright and tangy.");
    Ingredient flour;
    flour.id = Uuid::random();
    flour.originalText = "200 g flour";
    flour.name = "flour";
    r.ingredients = {flour};
    InstructionSection section;
    section.id = Uuid::random();
    p.shotPlan.shots.clear();
    for (int i = 0; i < 3; ++i) {
        InstructionStep step;
        step.id = Uuid::random();
        step.text = "Step " + std::to_string(i + 1) + " of the tart.";
        section.steps.push_back(step);
        Shot shot;
        shot.id = Uuid::random();
        shot.purpose = ShotPurpose::instruction;
        shot.title = "Step " + std::to_string(i + 1);
        shot.prompt = "Film it.";
        shot.instructionStepID = step.id;
        p.shotPlan.shots.push_back(shot);
        Take take;
        take.id = Uuid::random();
        take.shotID = shot.id;
        take.relativeMediaPath = "media/takes/take-" + std::to_string(i + 1) + ".mov";
        take.duration = MediaTime::fromSeconds(20);
        p.takes.push_back(take);
        EditDecision d;
        d.id = Uuid::random();
        d.shotID = shot.id;
        d.selectedTakeID = take.id;
        d.trimIn = MediaTime::fromSeconds(0);
        d.trimOut = MediaTime::fromSeconds(i == 0 ? 17 : 20);  // with 3 s of intro: 60 s in all
        p.editDecisions.push_back(d);
    }
    r.instructionSections = {section};
    p.exportSettings.videoAspects = {VideoAspect::vertical9x16, VideoAspect::portrait4x5, VideoAspect::square1x1,
                                     VideoAspect::landscape16x9};
    p.exportSettings.videoBitrate = 12'000'000;
    return p;
}

const VisualPreset& preset() {
    static const VisualPreset p = [] {
        VisualPreset editorial = IncludedPresets::load().front();
        editorial.introDuration = 3;
        editorial.outroDuration = 0;
        return editorial;
    }();
    return p;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_OneAspect(benchmark::State& state) {
    makeMedia();
    ProductionProject p = project();
    const RenderPlan plan = RenderPlanner::makePlan(p, preset());
    const fs::path output = folder / "one-aspect.mp4";
    for (auto _ : state) {
        RenderOptions options;
        options.scenes = PresetOverlay::sceneHooks();
        const auto start = Clock::now();
        const double cpu = cpuTime();
        AspectVideoRenderer::render(plan, plan.targets.front(), preset(), folder, output, options);
        oneAspectSeconds = since(start);
        oneAspectCpu = cpuTime() - cpu;
        state.SetIterationTime(oneAspectSeconds);
    }
    fs::remove(output);
}

void BM_WholePack(benchmark::State& state) {
    makeMedia();
    const ProductionProject p = project();
    const fs::path destination = folder / "out" / "lemon-tart-publishing-pack";
    for (auto _ : state) {
        fs::remove_all(destination);
        const auto start = Clock::now();
        const double cpu = cpuTime();
        PublishingPackExporter::exportPack(p, preset(), folder, destination);
        wholePackSeconds = since(start);
        wholePackCpu = cpuTime() - cpu;
        state.SetIterationTime(wholePackSeconds);
    }
    fs::remove_all(folder / "out");
    fs::remove_all(folder / "exports");
    fs::remove(folder / ".brasswick-publication.json");
    if (oneAspectSeconds > 0) {
        std::printf("whole pack (4 formats) %.1f s, one 9:16 video %.1f s: ratio %.2f (aim: at most 2.5)\n",
                    wholePackSeconds, oneAspectSeconds, wholePackSeconds / oneAspectSeconds);
        std::printf("CPU time of all threads: whole pack %.1f s, one 9:16 video %.1f s\n", wholePackCpu, oneAspectCpu);
    }
}

BENCHMARK(BM_OneAspect)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
BENCHMARK(BM_WholePack)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // Preset text needs a GUI application; no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!keepMedia && !folder.empty()) fs::remove_all(folder);
    return 0;
}
