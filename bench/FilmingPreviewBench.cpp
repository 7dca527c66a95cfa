// The record page's live preview while a take records: 1080p30 with sound
// from the synthetic camera, first recorded with no preview on screen (the
// reference), then with the framed preview (zoom, tilt, guides) painted in a
// 960 × 540 window. Reports the frames the preview painted per second, the
// CPU the preview adds as a share of one core (the goal is under 0.10), and
// the frames missing from each take (the goal is none).
//
// OVENQUILL_PREVIEW_BENCH_SECONDS sets the recording length (default 20).

#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Capture/CapturePreviewView.h"
#include "OvenquillApp/Capture/GstCaptureBackend.h"
#include "OvenquillApp/Views/Filming/FramingPreview.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>

#include <sys/resource.h>

namespace {

using namespace ovenquill;
namespace fs = std::filesystem;

constexpr int frameRate = 30;

int recordingSeconds() {
    const char* text = std::getenv("OVENQUILL_PREVIEW_BENCH_SECONDS");
    int seconds = text ? std::atoi(text) : 20;
    return seconds > 0 ? seconds : 20;
}

double selfCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// The take's video frames and its length in seconds.
std::pair<long long, double> takeFrames(const fs::path& file) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return {0, 0};
    long long frames = 0;
    double duration = 0;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == video) ++frames;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        if (context->duration > 0) duration = double(context->duration) / AV_TIME_BASE;
    }
    avformat_close_input(&context);
    return {frames, duration};
}

class PaintCounter : public QObject {
public:
    long long paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void spin(const std::function<bool()>& done) {
    QDeadlineTimer deadline(std::chrono::minutes(5));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

double& referenceCpuPerSecond() {
    static double value = 0;
    return value;
}

void record(benchmark::State& state, bool withPreview) {
    const int seconds = recordingSeconds();
    for (auto _ : state) {
        QTemporaryDir folder;
        auto catalog = SyntheticDeviceCatalog::standard();
        CaptureController controller(std::make_shared<GstCaptureBackend>(catalog), folder.filePath("settings.ini"));
        controller.setSelectedResolution(CaptureResolution::hd1080);
        controller.setSelectedFrameRate(frameRate);
        controller.selectMicrophone(std::string("synthetic-microphone-1"));
        spin([&] { return controller.state() == CaptureState::idle; });
        bool configured = false;
        controller.configure([&] { configured = true; });
        spin([&] { return configured; });
        if (controller.state() != CaptureState::live) {
            state.SkipWithError("the synthetic camera did not go live");
            return;
        }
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
        std::optional<CaptureResult<fs::path>> result;
        double cpuBefore = selfCpuSeconds();
        long long paintsBefore = counter.paints;
        long long startFrames = catalog->framesDelivered("synthetic-camera-1");
        QElapsedTimer clock;
        clock.start();
        controller.startRecording(take, [&](const CaptureResult<fs::path>& r) { result = r; });
        spin([&] {
            return result.has_value() || catalog->framesDelivered("synthetic-camera-1") >= startFrames + seconds * frameRate;
        });
        double elapsed = clock.elapsed() / 1000.0;
        long long painted = counter.paints - paintsBefore;
        controller.stopRecording();
        spin([&] { return result.has_value(); });
        double cpu = selfCpuSeconds() - cpuBefore;
        if (!result || !result->ok()) {
            state.SkipWithError("the take failed");
            return;
        }
        auto [frames, duration] = takeFrames(take);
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
    benchmark::RegisterBenchmark("FilmingPreview/1080p30/RecordingAlone", recordingAlone)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("FilmingPreview/1080p30/RecordingWithFramedPreview", recordingWithPreview)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
