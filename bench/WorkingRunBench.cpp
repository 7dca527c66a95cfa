// One full working run of the studio off screen, in a child process of its
// own, and the peak resident memory of that process (aim: at most 1.2 GB,
// 1144 MiB):
//
//   1. open a project package whose three shots have 20 s 1080p30 takes with
//      sound;
//   2. edit through the model's operations: choose the takes, trim them, add
//      a cut, reframe for 9:16, a soft dissolve, all four output formats;
//   3. show the main window at 1440 × 900 on the Video Editor and play the
//      preview for six seconds, then the next clip for three, look at the
//      Audio and Style sections (waveforms, slide stills);
//   4. export the publishing pack in the four formats through the export
//      operation, as the Export button does, and wait for it to end.
//
// Prints the resident memory and the peak so far after each step, the bytes
// held by the media service's cache (thumbnails, stills, waveforms) and its
// budget, and the whole run's peak against the aim.
//
// The takes are made with the ffmpeg command line before the run starts, in
// a temporary folder removed at the end, or once in the folder
// OVENQUILL_BENCH_MEDIA names and reused later.

#include "OvenquillApp/Model/ExportActions.h"
#include "OvenquillApp/Model/MediaTaskService.h"
#include "OvenquillApp/Model/ProjectSession.h"
#include "OvenquillApp/Model/RecipeLibrary.h"
#include "OvenquillApp/Model/ShellNavigation.h"
#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Model/TimelineActions.h"
#include "OvenquillApp/Playback/CroppedVideoPreview.h"
#include "OvenquillApp/Views/Editor/EditWorkspace.h"
#include "OvenquillApp/Views/Editor/EditWorkspaceModel.h"
#include "OvenquillApp/Views/Shell/MainWindow.h"
#include "OvenquillApp/Views/Shell/VideoStudioHub.h"
#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/StarterProject.h"
#include "OvenquillPresets/ResourceLocation.h"

#include "BenchCommand.h"
#include "StudioRunSupport.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ovenquill;
namespace fs = std::filesystem;

constexpr double aimMiB = 1.2e9 / (1024.0 * 1024.0);
constexpr double takeSeconds = 20;

fs::path mediaFolder;
bool keepMedia = false;
fs::path runFolder;

int appArgc = 1;
char appName[] = "WorkingRunBench";
char* appArgv[] = {appName, nullptr};

void makeMedia() {
    if (!mediaFolder.empty()) return;
    if (const char* kept = std::getenv("OVENQUILL_BENCH_MEDIA")) {
        mediaFolder = fs::path(kept) / "working-run";
        keepMedia = true;
        if (fs::exists(mediaFolder / "take-3.mov")) return;
    } else {
        mediaFolder = fs::temp_directory_path() / ("ovenquill-working-run-media-" + std::to_string(::getpid()));
    }
    fs::create_directories(mediaFolder);
    bench::makeThreeTakes(mediaFolder, static_cast<int>(takeSeconds));
}

const char* const shotTitles[] = {"Hook", "Step 1", "Step 2"};

// A recipe with three method steps, its seeded filming plan, and a take for
// each of the shots "Hook", "Step 1" and "Step 2"; no take chosen yet.
fs::path writePackage(const fs::path& projects) {
    ProductionProject p =
        bench::lemonTartProject({"Rub the butter into the flour.", "Bake the case blind.", "Fill with lemon curd."});
    Recipe& r = p.recipe;
    r.summary = Text("Bright and tangy.");
    for (const char* text : {"200 g flour", "100 g butter", "3 lemons"}) {
        Ingredient ingredient;
        ingredient.id = Uuid::random();
        ingredient.originalText = text;
        ingredient.name = text;
        r.ingredients.push_back(ingredient);
    }
    const fs::path package = projects / "lemon-tart.ovenquill";
    ProjectPackageStore::create(package, p);
    int n = 0;
    for (const char* title : shotTitles) {
        const std::string name = "take-" + std::to_string(++n) + ".mov";
        bench::addTake(p, package, title, mediaFolder / name, "media/originals/" + name, takeSeconds);
    }
    ProjectPackageStore::save(p, package);
    return package;
}

class FolderPanels final : public PlatformPanels {
public:
    explicit FolderPanels(fs::path folder) : folder_(std::move(folder)) {}
    std::optional<fs::path> runOpenPanel(const OpenPanelRequest&) override { return folder_; }

private:
    fs::path folder_;
};

using bench::QuietFileManager;

// Runs the event loop until `done` or the time is up.
bool waitFor(const std::function<bool()>& done, int milliseconds) { return bench::waitForEvents(done, milliseconds); }

void runEvents(int milliseconds) {
    waitFor([] { return false; }, milliseconds);
}

double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return static_cast<double>(std::stol(line.substr(6))) / 1024.0;
    return 0;
}

void report(const char* step, StudioModel& model) {
    std::printf("%-34s resident %5.0f MiB, peak so far %5.0f MiB, media cache %.1f of %.0f MiB\n", step, residentMiB(),
                bench::peakResidentMiB(), static_cast<double>(model.media().cachedBytes()) / (1024.0 * 1024.0),
                static_cast<double>(model.media().byteBudget()) / (1024.0 * 1024.0));
    std::fflush(stdout);
}

const Shot& shotTitled(const StudioModel& model, const std::string& title) {
    for (const Shot& shot : model.session().project().shotPlan.shots)
        if (shot.title.str() == title) return shot;
    throw std::runtime_error("no shot " + title);
}

void workingRun(const fs::path& package) {
    QApplication app(appArgc, appArgv);
    StudioEnvironment env = bench::runFolderEnvironment(runFolder);
    const fs::path exports = runFolder / "Exports";
    fs::create_directories(exports);
    env.panels = std::make_shared<FolderPanels>(exports);
    env.fileManager = std::make_shared<QuietFileManager>();
    StudioModel model(env);
    waitFor([&] { return !model.library().isRefreshingLibrary(); }, 20000);

    // 1. Open the project.
    model.session().openProject(package);
    if (!model.session().projectURL()) throw std::runtime_error("the project did not open");
    runEvents(200);
    report("opened:", model);

    // 2. Edit.
    TimelineActions& timeline = model.timeline();
    const std::vector<Take> takes = model.session().project().takes;
    for (const Take& take : takes) timeline.selectTake(take);
    const Uuid hook = shotTitled(model, "Hook").id;
    const Uuid step1 = shotTitled(model, "Step 1").id;
    const Uuid step2 = shotTitled(model, "Step 2").id;
    timeline.setTrim(hook, 1.0, 18.5);
    timeline.addCut(hook, 6.0, 7.5);
    timeline.setTrim(step1, 0.5, 20.0);
    timeline.setTrim(step2, 2.0, 19.0);
    timeline.setAspectReframe(hook, VideoAspect::vertical9x16, 1.3, 0.2, 0.0, 2.0);
    timeline.finishReframe();
    timeline.setMotionStyle(step2, ClipMotionStyle::gentlePushIn);
    timeline.setShotTransition(step1, VideoTransitionStyle::softDissolve, 0.5);
    for (VideoAspect aspect :
         {VideoAspect::vertical9x16, VideoAspect::portrait4x5, VideoAspect::square1x1, VideoAspect::landscape16x9})
        model.exporting().setExportAspect(aspect, true);
    if (!model.session().flushAutosave()) throw std::runtime_error("the edits were not saved");
    report("edited:", model);

    // 3. The editor, playing.
    MainWindow window(model);
    window.resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
    window.show();
    model.navigation().setSelection(ShellNavigation::Workspace::video);
    runEvents(100);
    auto* hub = window.findChild<VideoStudioWorkspace*>("workspace.video");
    if (!hub) throw std::runtime_error("no Video Studio");
    hub->setSection(VideoStudioWorkspace::Section::edit);
    runEvents(100);
    auto* editor = window.findChild<EditWorkspace*>();
    if (!editor) throw std::runtime_error("no Video Editor");
    auto framed = [&] { return editor->player() && !editor->player()->currentFrame().isNull(); };
    if (!waitFor(framed, 20000)) throw std::runtime_error("the editor showed no frame");
    model.media().waitForIdle();
    report("editor shown:", model);

    auto play = [&](const Uuid& shot, int milliseconds) {
        editor->setState(EditWorkspaceEvents::shotChosen(*editor->snapshot(), editor->state(), shot));
        waitFor(framed, 20000);
        auto* button = window.findChild<QAbstractButton*>("editor.stage.play");
        if (!button) throw std::runtime_error("no play button");
        button->click();
        if (!editor->state().previewIsPlaying) throw std::runtime_error("the preview did not play");
        runEvents(milliseconds);
        if (editor->state().previewIsPlaying) button->click();
    };
    play(hook, 6000);
    play(step1, 3000);
    report("played:", model);

    hub->setSection(VideoStudioWorkspace::Section::audio);
    runEvents(500);
    model.media().waitForIdle();
    hub->setSection(VideoStudioWorkspace::Section::style);
    runEvents(500);
    model.media().waitForIdle();
    report("audio and style seen:", model);

    // 4. Export the pack in four formats.
    model.navigation().setSelection(ShellNavigation::Workspace::publishing);
    runEvents(500);
    model.media().waitForIdle();
    report("publishing page shown:", model);
    model.exporting().presentExportPanel();
    if (!model.exporting().isExporting())
        throw std::runtime_error("the export did not start: " + model.errorMessage().value_or("no reason given"));
    if (!waitFor([&] { return !model.exporting().isExporting(); }, 900000))
        throw std::runtime_error("the export did not end");
    if (model.errorMessage()) throw std::runtime_error("the export failed: " + *model.errorMessage());
    if (!model.exporting().lastExportURL()) throw std::runtime_error("no pack was made");
    report("exported:", model);
}

void BM_WorkingRun(benchmark::State& state) {
    makeMedia();
    runFolder = fs::temp_directory_path() / ("ovenquill-working-run-" + std::to_string(::getpid()));
    for (auto _ : state) {
        fs::remove_all(runFolder);
        fs::create_directories(runFolder / "Projects");
        const fs::path package = writePackage(runFolder / "Projects");
        const bench::CaseResult result = bench::runInChild([&](bench::CaseClock&) { workingRun(package); });
        state.SetIterationTime(result.wall);
        state.counters["peak MiB"] = result.peakMiB;
        std::printf("load average (1 min) at the end: %.1f\n", bench::loadAverage());
        std::printf("peak memory of the working run: %.0f MiB (aim: at most 1.2 GB, %.0f MiB) in %.0f s\n",
                    result.peakMiB, aimMiB, result.wall);
    }
    fs::remove_all(runFolder);
}

BENCHMARK(BM_WorkingRun)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    bench::runBenchmarksOffscreen(argc, argv);
    if (!keepMedia && !mediaFolder.empty()) fs::remove_all(mediaFolder);
    return 0;
}
