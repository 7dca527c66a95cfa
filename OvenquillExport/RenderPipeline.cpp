#include "OvenquillExport/RenderPipeline.h"

#include "OvenquillExport/CancellationError.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace ovenquill {

namespace fs = std::filesystem;
using namespace ffmpeg;

namespace {

struct Job {
    int64_t index = 0;
    double time = 0;
    const VideoPiece* piece = nullptr;
    SharedFrame source;
    std::shared_ptr<const QImage> still;
};

// Decoding threads of each movie reader: enough for 1080p and 4K footage,
// leaving the cores to composing and encoding.
constexpr int decoderThreads = 4;

FramePtr makeYuvFrame(int width, int height) {
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
    return frame;
}

// The shared state of one render's threads.
class Run {
public:
    Run(const VideoComposition& composition, const RenderPipelineOptions& options, int workers)
        : composition_(composition),
          options_(options),
          frames_(composition.frameCount()),
          maxInFlight_(static_cast<int64_t>(workers) * 2 + 2) {}

    std::stop_source& stopAll() { return stopAll_; }
    std::condition_variable_any& changed() { return changed_; }

    void fail(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (!error_) error_ = error;
        }
        stopAll_.request_stop();
        changed_.notify_all();
    }

    std::exception_ptr error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

    void decode() {
        try {
            decodeFrames();
        } catch (...) {
            fail(std::current_exception());
        }
        {
            std::lock_guard lock(mutex_);
            decodeDone_ = true;
        }
        changed_.notify_all();
    }

    void compose() {
        try {
            composeFrames();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // The encoded picture of frame `index`, once composed; null when the
    // render stops first.
    FramePtr take(int64_t index) {
        std::unique_lock lock(mutex_);
        auto token = stopAll_.get_token();
        changed_.wait(lock, token, [&] { return finished_.count(index) > 0; });
        auto found = finished_.find(index);
        if (found == finished_.end()) return nullptr;
        FramePtr frame = std::move(found->second);
        finished_.erase(found);
        return frame;
    }

    // Frame `index` is encoded: its slot opens, and its picture buffer is
    // kept for reuse (the encoder has copied it).
    void release(FramePtr used) {
        {
            std::lock_guard lock(mutex_);
            --inFlight_;
            if (used) spare_.push_back(std::move(used));
        }
        changed_.notify_all();
    }

private:
    void ensureReader(const FootagePlacement& footage) {
        if (reader_ && readerFile_ == footage.file) return;
        reader_.reset();
        reader_ = std::make_unique<VideoFrameReader>(footage.file, footage.displayName, decoderThreads);
        readerFile_ = footage.file;
    }

    // Called once for every piece the timeline has moved past.
    void pass(const VideoPiece& piece) {
        if (!composition_.transitions || !piece.footage || !piece.footage->capturesStill) return;
        const FootagePlacement& footage = *piece.footage;
        ensureReader(footage);
        SharedFrame frame = reader_->frameAt(footage.stillTime);
        if (!frame) throw MediaError(footage.displayName, "it holds no picture to show");
        still_ = std::make_shared<const QImage>(stillCompositor_.captureStill(footage, *frame));
        stillViewport_ = footage.viewport.size();
        fitted_.reset();
        fittedFor_ = nullptr;
    }

    void decodeFrames() {
        auto token = stopAll_.get_token();
        std::size_t passed = 0;
        for (int64_t k = 0; k < frames_; ++k) {
            {
                std::unique_lock lock(mutex_);
                if (!changed_.wait(lock, token, [&] { return inFlight_ < maxInFlight_; })) return;
                ++inFlight_;
            }
            Job job;
            job.index = k;
            job.time = static_cast<double>(k) / VideoComposition::frameRate;
            job.piece = composition_.pieceAt(job.time);
            const std::size_t current =
                job.piece ? static_cast<std::size_t>(job.piece - composition_.pieces.data()) : composition_.pieces.size();
            while (passed < current) pass(composition_.pieces[passed++]);
            if (job.piece && job.piece->footage) {
                const FootagePlacement& footage = *job.piece->footage;
                ensureReader(footage);
                job.source = reader_->frameAt(footage.sourceStart + (job.time - job.piece->start));
                if (!job.source) throw MediaError(footage.displayName, "it holds no picture to show");
                if (composition_.transitions && footage.blendsFromStill && still_ && footage.transitionDuration > 0) {
                    if (fittedFor_ != job.piece) {
                        fitted_ = std::make_shared<const QImage>(
                            FrameCompositor::refitStill(*still_, stillViewport_, footage.viewport.size()));
                        fittedFor_ = job.piece;
                    }
                    job.still = fitted_;
                }
            }
            {
                std::lock_guard lock(mutex_);
                queue_.push_back(std::move(job));
            }
            changed_.notify_all();
        }
    }

    void composeFrames() {
        auto token = stopAll_.get_token();
        FrameCompositor compositor;
        YuvConverter converter;
        QImage canvas;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, token, [&] { return !queue_.empty() || decodeDone_; });
                if (token.stop_requested() || queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            // 0. A frame whose footage can be scaled straight into it, with
            //    no overlay or one that covers little of it (blended into
            //    the planes), skips the picture in between.
            FramePtr frame = spareFrame();
            if (compositor.composeDirect(composition_, job.piece, job.time, job.source.get(), job.still.get(),
                                         options_.overlay, options_.aspect, frame.get())) {
                finish(job.index, std::move(frame));
                continue;
            }
            // 1. The footage of output frame `job.index`: `canvas` (this
            //    thread's own, reused from frame to frame) becomes the output
            //    picture at `job.time`, premultiplied ARGB32 at the render size.
            compositor.compose(composition_, job.piece, job.time, job.source.get(), job.still.get(), canvas);
            job.source.reset();
            job.still.reset();
            // 2. The hand-off: what goes over the footage (titles, captions,
            //    slides) is painted into that same picture, while it is still
            //    RGBA. This is the one place where a whole output frame exists
            //    as an image before it is encoded.
            if (options_.overlay) options_.overlay->paint(canvas, job.time, options_.aspect);
            // 3. Converted straight into a pooled picture of the encoder's
            //    format, which the encoding thread writes and hands back.
            converter.convert(canvas, frame.get());
            finish(job.index, std::move(frame));
        }
    }

    // A pooled picture of the encoder's format, or a new one.
    FramePtr spareFrame() {
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                FramePtr frame = std::move(spare_.back());
                spare_.pop_back();
                return frame;
            }
        }
        return makeYuvFrame(composition_.width, composition_.height);
    }

    void finish(int64_t index, FramePtr frame) {
        {
            std::lock_guard lock(mutex_);
            finished_.emplace(index, std::move(frame));
        }
        changed_.notify_all();
    }

    const VideoComposition& composition_;
    const RenderPipelineOptions& options_;
    const int64_t frames_;
    const int64_t maxInFlight_;

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::stop_source stopAll_;
    std::deque<Job> queue_;
    std::map<int64_t, FramePtr> finished_;
    std::vector<FramePtr> spare_;
    int64_t inFlight_ = 0;
    bool decodeDone_ = false;
    std::exception_ptr error_;

    // Decoding thread only.
    std::unique_ptr<VideoFrameReader> reader_;
    fs::path readerFile_;
    FrameCompositor stillCompositor_;
    std::shared_ptr<const QImage> still_;
    QSize stillViewport_;
    std::shared_ptr<const QImage> fitted_;
    const VideoPiece* fittedFor_ = nullptr;
};

// Stops and joins the threads of a run however the render ends.
class Threads {
public:
    explicit Threads(Run& run) : run_(run) {}
    ~Threads() {
        run_.stopAll().request_stop();
        run_.changed().notify_all();
        for (auto& t : threads_) t.join();
    }
    template <class F>
    void start(F&& f) {
        threads_.emplace_back(std::forward<F>(f));
    }

private:
    Run& run_;
    std::vector<std::thread> threads_;
};

int composeThreadCount(int requested) {
    if (requested > 0) return requested;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::clamp(cores / 2, 1u, 6u));
}

}  // namespace

void RenderPipeline::run(const VideoComposition& composition, std::vector<AudioMixTrack> sound, const fs::path& output,
                         const RenderPipelineOptions& options) {
    throwIfCancelled(options.stop);
    AudioMixer mixer(std::move(sound));
    Mp4EncoderSettings settings;
    settings.width = composition.width;
    settings.height = composition.height;
    settings.videoBitrate = options.videoBitrate;
    settings.audio = mixer.hasSound();
    settings.frameRate = VideoComposition::frameRate;
    Mp4Encoder encoder(output, settings);

    const int workers = composeThreadCount(options.composeThreads);
    Run run(composition, options, workers);
    std::stop_callback onCancel(options.stop, [&run] {
        run.stopAll().request_stop();
        run.changed().notify_all();
    });
    const int64_t frames = composition.frameCount();
    constexpr int samplesPerFrame = AudioMixer::sampleRate / VideoComposition::frameRate;
    std::vector<float> block(static_cast<std::size_t>(samplesPerFrame) * AudioMixer::channels);
    {
        Threads threads(run);
        threads.start([&run] { run.decode(); });
        for (int i = 0; i < workers; ++i) threads.start([&run] { run.compose(); });

        for (int64_t k = 0; k < frames; ++k) {
            FramePtr frame = run.take(k);
            if (!frame) break;
            try {
                encoder.writeVideo(frame.get());
                if (settings.audio) {
                    mixer.mix(k * samplesPerFrame, samplesPerFrame, block.data());
                    encoder.writeAudio(block.data(), samplesPerFrame);
                }
            } catch (...) {
                run.fail(std::current_exception());
                break;
            }
            run.release(std::move(frame));
            if (options.progress) options.progress(static_cast<double>(k + 1) / static_cast<double>(frames));
            if (options.stop.stop_requested()) break;
        }
    }
    if (auto error = run.error()) std::rethrow_exception(error);
    // A stop that comes while the encoder finishes keeps the earlier file;
    // once the new file is in place the render has completed.
    throwIfCancelled(options.stop);
    encoder.finish(options.stop);
}

}  // namespace ovenquill
