// The record page's live preview while a take records: 1080p30 with sound
// from the synthetic camera, first recorded with no preview on screen (the
// reference), then with the framed preview (zoom, tilt, guides) painted in a
// 960 × 540 window. Reports the frames the preview painted per second, the
// CPU the preview adds as a share of one core (the goal is under 0.10), and
// the frames missing from each take (the goal is none).
//
// OVENQUILL_PREVIEW_BENCH_SECONDS sets the recording length (default 20).

#include "CaptureBenchSupport.h"

#include "OvenquillApp/Capture/CapturePreviewView.h"
#include "OvenquillApp/Views/Filming/FramingPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace ovenquill;
using namespace ovenquill::bench;
namespace fs = std::filesystem;

int recordingSeconds() { return secondsFromEnvironment("OVENQUILL_PREVIEW_BENCH_SECONDS", 20); }

class PaintCounter : public QObject {
public:
    long long paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

double& referenceCpuPerSecond() {
    static double value = 0;
    return value;
}

void record(benchmark::State& state, bool withPreview) {
    const int seconds = recordingSeconds();
    for (auto _ : state) {
        QTemporaryDir folder;
        LiveCapture capture(folder.filePath("settings.ini"));
        if (!capture.liveOrSkip(state)) return;
        CaptureController& controller = capture.controller;
        std::unique_ptr<QWidget> window;
        PaintCounter counter;
        if (withPreview) {
            window = std::make_unique<QWidget>();
            window->resize(960, 540);
            auto* surface = new FramingPreviewSurface(controller, window.get());
            surface->setGeometry(0, 0, 960, 540);
            surface->setGuides({true, true, true});
            surface->setFraming(1.3, -2.5);
            surface->setCorners(14, Qt::white);
            surface->preview()->installEventFilter(&counter);
            window->show();
        }
        spin([&] { return !controller.previewFrames().frame().isNull(); });

        fs::path take = fs::path(folder.path().toStdString()) / "take.mov";
        long long paintsBefore = counter.paints;
        QElapsedTimer clock;
        clock.start();
        capture.recordFor(take, seconds);
        double elapsed = clock.elapsed() / 1000.0;
        long long painted = counter.paints - paintsBefore;
        const std::optional<double> taken = capture.stopTake(state);
        if (!taken) return;
        const double cpu = *taken;
        const TakeFacts facts = inspect(take);
        const long long frames = facts.frames;
        const double duration = facts.duration;
        long long expected = std::llround(duration * frameRate);
        double cpuPerSecond = duration > 0 ? cpu / duration : 0;
        state.counters["recorded_s"] = duration;
        state.counters["missing_frames"] = static_cast<double>(std::max(0LL, expected - frames));
        state.counters["cpu_s_per_recorded_s"] = cpuPerSecond;
        if (withPreview) {
            state.counters["painted_fps"] = elapsed > 0 ? painted / elapsed : 0;
            if (referenceCpuPerSecond() > 0) {
                state.counters["preview_core_share"] = cpuPerSecond - referenceCpuPerSecond();
            }
        } else {
            referenceCpuPerSecond() = cpuPerSecond;
        }
        state.SetIterationTime(duration);
    }
}

void recordingAlone(benchmark::State& state) { record(state, false); }
void recordingWithPreview(benchmark::State& state) { record(state, true); }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ensureGStreamer();
    registerTakeCase("FilmingPreview/1080p30/RecordingAlone", recordingAlone);
    registerTakeCase("FilmingPreview/1080p30/RecordingWithFramedPreview", recordingWithPreview);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
