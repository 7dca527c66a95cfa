// Dragging a size slider of the slide generator for two seconds, off screen
// at 1280 × 800, with both slide editors and both timeline cards showing the
// slides. The event loop is watched by a 2 ms heartbeat; the longest gap
// between beats is the stall a cook would feel.
//
//   Reference/RenderStillOnGuiThread  one full-size 9:16 slide still drawn
//                                     on the GUI thread: what every slider
//                                     step would cost if previews rendered
//                                     where they are drawn.
//   Editor/DragTitleSizeTwoSeconds    two seconds of drag at 60 steps a
//                                     second; reports "max_stall_ms" (the
//                                     longest gap between beats; goal: below
//                                     50), "max_stall_cpu_ms" (the GUI
//                                     thread's own CPU time within the
//                                     longest-working gap: what remains of a
//                                     stall on a machine busy with other
//                                     work), "max_step_cpu_ms" (one slider
//                                     step), "steps", "stills" (renders
//                                     made) and "vs_reference" (the longest
//                                     stall over the reference).

#include "LibraryBenchWorld.h"

#include "OvenquillApp/Model/StudioModel.h"
#include "OvenquillApp/Views/Style/BrandedSlidePreview.h"
#include "OvenquillApp/Views/Style/TitleSlideEditor.h"
#include "OvenquillApp/Views/Style/TitleSlideGeneratorSheet.h"
#include "OvenquillApp/Views/Style/TitleSlideTimelineCard.h"
#include "OvenquillExport/RenderPlanner.h"
#include "OvenquillPresets/ResourceLocation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ctime>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace ovenquill;

fs::path benchRoot;

// CPU time of the calling thread: what a step costs the GUI thread itself,
// whatever else the machine runs.
qint64 threadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
double referenceSeconds = 0;

StudioEnvironment makeEnvironment() {
    StudioEnvironment env;
    env.applicationIdentifier = StudioEnvironment::standardApplicationIdentifier;
    env.settingsFile = QString::fromStdString((benchRoot / "studio.conf").string());
    env.legacySettingsFile = QString::fromStdString((benchRoot / "legacy.conf").string());
    env.installedPresetsFolder = benchRoot / "Presets";
    env.loadIncludedPresets = [] { return StudioEnvironment::loadIncludedPresetsFrom(presetsResourceFolder()); };
    env.homeFolder = benchRoot / "home";
    return env;
}

void Reference_RenderStillOnGuiThread(benchmark::State& state) {
    StudioModel model(makeEnvironment());
    const VisualPreset& preset = *model.presetCatalog().selectedPreset();
    RenderPlan plan = RenderPlanner::makePlan(model.session().project(), preset);
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto still =
            SplashSlides::slidePreviewImage(plan, preset, BrandedSlideKind::intro, QSizeF(1080, 1920), std::nullopt);
        benchmark::DoNotOptimize(still);
        seconds += timer.nsecsElapsed() / 1e9;
    }
    referenceSeconds = seconds / static_cast<double>(state.iterations());
    state.counters["seconds"] = referenceSeconds;
}

void Editor_DragTitleSizeTwoSeconds(benchmark::State& state) {
    StudioModel model(makeEnvironment());
    if (!model.session().createProject("Weeknight Dal", benchRoot / "Projects")) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const VisualPreset& preset = *model.presetCatalog().selectedPreset();
    double worst = 0;
    double worstStep = 0;
    double worstCpu = 0;
    int steps = 0;
    std::size_t stillsBefore = model.media().runCount();
    for (auto _ : state) {
        QWidget window;
        window.resize(1280, 800);
        TitleSlideGeneratorSheet sheet(model, VideoAspect::vertical9x16, &window);
        TitleSlideTimelineCard introCard(model, preset, BrandedSlideKind::intro, VideoAspect::vertical9x16, true, {},
                                         &window);
        TitleSlideTimelineCard outroCard(model, preset, BrandedSlideKind::outro, VideoAspect::vertical9x16, false, {},
                                         &window);
        window.show();
        sheet.show();
        auto* slider = sheet.introEditor()->findChild<QSlider*>("slideEditor.slider.titleScale");
        if (!slider) {
            state.SkipWithError("no title size slider");
            return;
        }
        // Let the first stills arrive before the drag.
        QElapsedTimer settle;
        settle.start();
        while (!sheet.introEditor()->preview()->isCurrent() && settle.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        QElapsedTimer clock;
        qint64 lastBeat = 0;
        qint64 longest = 0;
        qint64 longestStep = 0;
        QTimer heartbeat;
        heartbeat.setInterval(2);
        qint64 lastBeatCpu = threadCpuNanoseconds();
        qint64 longestCpu = 0;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastBeat);
            lastBeat = now;
            qint64 cpu = threadCpuNanoseconds();
            longestCpu = std::max(longestCpu, cpu - lastBeatCpu);
            lastBeatCpu = cpu;
        });
        QTimer drag;
        drag.setInterval(16);
        int step = 0;
        slider->setSliderDown(true);
        QObject::connect(&drag, &QTimer::timeout, [&] {
            ++step;
            // Back and forth across the whole range, as a hand does.
            int span = slider->maximum() - slider->minimum();
            int phase = (step * 17) % (2 * span);
            const qint64 before = threadCpuNanoseconds();
            slider->setValue(slider->minimum() + (phase < span ? phase : 2 * span - phase));
            longestStep = std::max(longestStep, threadCpuNanoseconds() - before);
        });
        clock.start();
        heartbeat.start();
        drag.start();
        while (clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        drag.stop();
        heartbeat.stop();
        slider->setSliderDown(false);
        steps += step;
        worst = std::max(worst, longest / 1e6);
        worstStep = std::max(worstStep, longestStep / 1e6);
        worstCpu = std::max(worstCpu, longestCpu / 1e6);
        // The newest still arrives after the drag.
        QElapsedTimer after;
        after.start();
        while (!sheet.introEditor()->preview()->isCurrent() && after.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    state.counters["max_stall_ms"] = worst;
    state.counters["max_step_cpu_ms"] = worstStep;
    state.counters["max_stall_cpu_ms"] = worstCpu;
    state.counters["steps"] = steps;
    state.counters["stills"] = static_cast<double>(model.media().runCount() - stillsBefore);
    if (referenceSeconds > 0) state.counters["vs_reference"] = (worst / 1000.0) / referenceSeconds;
}

}  // namespace

BENCHMARK(Reference_RenderStillOnGuiThread)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Editor_DragTitleSizeTwoSeconds)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchRoot = bench::makeBenchRoot("slide-bench");
    return bench::runBenchmarksThenRemoveRoot(argc, argv, benchRoot);
}
