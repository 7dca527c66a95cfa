#pragma once

// What the capture benchmarks share: the synthetic 1080p30 camera with its
// microphone brought live through the capture controller, recording a take
// from it, waiting on the event loop, CPU time, the frames a recorded take
// holds, and registering a case that records one take.

#include "OvenquillApp/Capture/CaptureController.h"
#include "OvenquillApp/Capture/GstCaptureBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/resource.h>

namespace ovenquill::bench {

constexpr int frameRate = 30;

// A length in seconds from the environment variable, or the fallback.
inline int secondsFromEnvironment(const char* variable, int fallback) {
    const char* text = std::getenv(variable);
    const int seconds = text ? std::atoi(text) : fallback;
    return seconds > 0 ? seconds : fallback;
}

inline double cpuSeconds(const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

inline double selfCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// Runs the event loop until `done` or five minutes.
inline void spin(const std::function<bool()>& done) {
    QDeadlineTimer deadline(std::chrono::minutes(5));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

struct TakeFacts {
    double duration = 0;
    long long frames = 0;
    long long gaps = 0;  // pictures missing between consecutive frames
};

// Counts the video frames of a take and the holes in their timing.
inline TakeFacts inspect(const std::filesystem::path& file) {
    TakeFacts facts;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return facts;
    if (avformat_find_stream_info(context, nullptr) < 0) {
        avformat_close_input(&context);
        return facts;
    }
    const int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (context->duration > 0) facts.duration = double(context->duration) / AV_TIME_BASE;
    std::vector<double> times;
    AVPacket* packet = av_packet_alloc();
    while (video >= 0 && av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE)
            times.push_back(packet->pts * av_q2d(context->streams[video]->time_base));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    std::sort(times.begin(), times.end());
    facts.frames = static_cast<long long>(times.size());
    for (size_t i = 1; i < times.size(); ++i) {
        const long long missing = std::llround((times[i] - times[i - 1]) * frameRate) - 1;
        if (missing > 0) facts.gaps += missing;
    }
    return facts;
}

// The synthetic camera and microphone through the capture controller at
// 1080p30, configured; `live` says whether the camera went live.
struct LiveCapture {
    std::shared_ptr<SyntheticDeviceCatalog> catalog = SyntheticDeviceCatalog::standard();
    CaptureController controller;
    bool live = false;

    explicit LiveCapture(const QString& settingsFile)
        : controller(std::make_shared<GstCaptureBackend>(catalog), settingsFile) {
        controller.setSelectedResolution(CaptureResolution::hd1080);
        controller.setSelectedFrameRate(frameRate);
        controller.selectMicrophone(std::string("synthetic-microphone-1"));
        spin([&] { return controller.state() == CaptureState::idle; });
        bool configured = false;
        controller.configure([&] { configured = true; });
        spin([&] { return configured; });
        live = controller.state() == CaptureState::live;
    }
    long long framesDelivered() const { return catalog->framesDelivered("synthetic-camera-1"); }

    // Skips the case when the camera did not go live; says whether it did.
    bool liveOrSkip(benchmark::State& state) const {
        if (!live) state.SkipWithError("the synthetic camera did not go live");
        return live;
    }

    // Starts a take into `file` and runs the event loop until the camera has
    // delivered `seconds` of frames more (or the take has ended on its own).
    void recordFor(const std::filesystem::path& file, int seconds) {
        take.reset();
        cpuAtTakeStart = selfCpuSeconds();
        const long long startFrames = framesDelivered();
        controller.startRecording(file, [this](const CaptureResult<std::filesystem::path>& r) { take = r; });
        spin([&] { return take.has_value() || framesDelivered() >= startFrames + seconds * frameRate; });
    }

    // Stops the take and waits for its result. Returns the CPU seconds this
    // process used from the start of the take, or nothing (the case skipped)
    // when the take failed.
    std::optional<double> stopTake(benchmark::State& state) {
        controller.stopRecording();
        spin([&] { return take.has_value(); });
        const double cpu = selfCpuSeconds() - cpuAtTakeStart;
        if (!take || !take->ok()) {
            state.SkipWithError("the take failed");
            return std::nullopt;
        }
        return cpu;
    }

private:
    std::optional<CaptureResult<std::filesystem::path>> take;
    double cpuAtTakeStart = 0;
};

// Registers a case that records one take, timed by the length it recorded.
inline void registerTakeCase(const char* name, void (*run)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, run)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

}  // namespace ovenquill::bench
