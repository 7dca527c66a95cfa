#include "OvenquillExport/RenderPipeline.h"

#include "OvenquillExport/CancellationError.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ovenquill {

namespace fs = std::filesystem;
using namespace ffmpeg;

namespace {

using AudioBlock = std::shared_ptr<const std::vector<float>>;

constexpr int samplesPerFrame = AudioMixer::sampleRate / VideoComposition::frameRate;

// Frame `index` of one output, on its way from the decoder to the encoder.
struct Job {
    int64_t index = 0;
    double time = 0;
    const VideoPiece* piece = nullptr;
    SharedFrame source;                          // shared by every output
    std::shared_ptr<const QImage> still;         // this output's fitted still
    std::shared_ptr<const AVFrame> stillPlanes;  // the same in the encoder's format, when it has one
    AudioBlock audio;                            // shared by every output
};

struct Composed {
    FramePtr frame;
    AudioBlock audio;
};

// Decoding threads of each movie reader: enough to keep ahead of the encoder
// with 1080p footage, leaving the cores to composing and encoding (each
// thread holds decoded pictures of its own).
constexpr int decoderThreads = 2;

// The malloc arenas a render's threads share, and the size from which a
// block is mapped for itself (see settleAllocator).
constexpr int sharedArenas = 2;
constexpr int largeBlockBytes = 1 << 20;

// The next movie is opened and decoded up to its clip's first frame, on a
// thread of its own, RenderPipeline::prerollSeconds ahead of the clip:
// opening a 1080p movie and decoding from its key frame to a trim point 3 s
// in took about a second, which the encoder otherwise spent waiting at the
// cut.
std::future<std::unique_ptr<VideoFrameReader>> openReader(const FootagePlacement& footage) {
    return std::async(std::launch::async,
                      [file = footage.file, name = footage.displayName, start = footage.sourceStart] {
                          auto reader = std::make_unique<VideoFrameReader>(file, name, decoderThreads);
                          reader->frameAt(start);
                          return reader;
                      });
}

FramePtr makeYuvFrame(int width, int height) {
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
    return frame;
}

// The frames of one output between the decoder and its encoder: the jobs
// waiting for a compositor, the composed frames waiting for the encoder, and
// the spare picture buffers. Frames in flight are bounded: one for each
// compositor, one the encoder works on and one ready for it. Outputs side by
// side are fed in step by the one decoder, so there each compositor has a
// frame more, which lets the decoder go on while one encoder takes longer
// over a frame. (For one output the encoder's waits were the cuts, where the
// next movie was opened, not frames finishing out of order: with the next
// movie opened ahead, a 60 s 9:16 render took 1.01-1.06 times encoding alone
// with one frame per compositor and 1.05-1.15 with two, which cost 12 MiB.)
// Each frame in flight holds an output picture and keeps a decoded one from
// the decoder's reuse.
class Lane {
public:
    Lane(const RenderOutput& output, int workers, std::size_t outputs)
        : output(output),
          composition(*output.composition),
          maxInFlight(static_cast<int64_t>(workers) * (outputs > 1 ? 2 : 1) + 2) {}

    const RenderOutput& output;
    const VideoComposition& composition;
    const int64_t maxInFlight;

    // Waits for room for one more frame; false when the render stops first.
    bool reserve(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait(lock, stop, [&] { return inFlight_ < maxInFlight; })) return false;
        ++inFlight_;
        return true;
    }

    void push(Job job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
        }
        changed_.notify_all();
    }

    void endOfInput() {
        {
            std::lock_guard lock(mutex_);
            inputDone_ = true;
        }
        changed_.notify_all();
    }

    // The next job to compose; false when there is none left or the render stops.
    bool next(const std::stop_token& stop, Job& job) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, stop, [&] { return !queue_.empty() || inputDone_; });
        if (stop.stop_requested() || queue_.empty()) return false;
        job = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }

    void finish(int64_t index, Composed composed) {
        {
            std::lock_guard lock(mutex_);
            finished_.emplace(index, std::move(composed));
        }
        changed_.notify_all();
    }

    // Frame `index`, once composed; an empty frame when the render stops first.
    Composed take(const std::stop_token& stop, int64_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, stop, [&] { return finished_.count(index) > 0; });
        auto found = finished_.find(index);
        if (found == finished_.end()) return {};
        Composed composed = std::move(found->second);
        finished_.erase(found);
        return composed;
    }

    // A frame is encoded: its slot opens, and its picture buffer is kept for
    // reuse (the encoder has copied it).
    void release(FramePtr used) {
        {
            std::lock_guard lock(mutex_);
            --inFlight_;
            if (used) spare_.push_back(std::move(used));
        }
        changed_.notify_all();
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
        return makeYuvFrame(composition.width, composition.height);
    }

    // Wakes every thread waiting on this lane (after a stop).
    void wake() {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Job> queue_;
    std::map<int64_t, Composed> finished_;
    std::vector<FramePtr> spare_;
    int64_t inFlight_ = 0;
    bool inputDone_ = false;
};

// What the decoding thread keeps for one output: the still of the last shot
// for the transition into the next one.
struct StillState {
    FrameCompositor compositor;
    std::shared_ptr<const QImage> still;
    QSize viewport;
    std::shared_ptr<const QImage> fitted;
    std::shared_ptr<const AVFrame> fittedPlanes;
    const VideoPiece* fittedFor = nullptr;
};

// The shared state of one render's threads.
class Run {
public:
    Run(const std::vector<RenderOutput>& outputs, std::vector<AudioMixTrack> sound, const SharedRenderOptions& options,
        int workers)
        : options_(options), mixer_(std::move(sound)), stills_(outputs.size()) {
        for (const RenderOutput& output : outputs)
            lanes_.push_back(std::make_unique<Lane>(output, workers, outputs.size()));
        frames_ = lanes_.front()->composition.frameCount();
        // The first clip's movie opens while the encoders do, unless it is
        // already opening.
        if (options.firstReader) adoptFirst(*options.firstReader);
        prepareNext(beforeTheFirstPiece, 0);
    }

    bool hasSound() const { return mixer_.hasSound(); }
    int64_t frames() const { return frames_; }
    std::size_t outputs() const { return lanes_.size(); }
    Lane& lane(std::size_t i) { return *lanes_[i]; }

    void stop() {
        stopAll_.request_stop();
        for (auto& lane : lanes_) lane->wake();
        // The progress waiter checks the stop under this lock: taking it
        // here means it either saw the stop or is already waiting.
        { std::lock_guard lock(progressMutex_); }
        progressed_.notify_all();
    }

    void fail(std::size_t output, std::exception_ptr error) {
        {
            std::lock_guard lock(progressMutex_);
            if (!error_) {
                error_ = std::move(error);
                failedOutput_ = output;
            }
        }
        stop();
    }

    std::exception_ptr error(std::size_t& output) {
        std::lock_guard lock(progressMutex_);
        output = failedOutput_;
        return error_;
    }

    void decode() {
        try {
            decodeFrames();
        } catch (...) {
            fail(0, std::current_exception());
        }
        for (auto& lane : lanes_) lane->endOfInput();
    }

    void compose(std::size_t output) {
        try {
            composeFrames(*lanes_[output]);
        } catch (...) {
            fail(output, std::current_exception());
        }
    }

    void encode(std::size_t output, Mp4Encoder& encoder) {
        Lane& lane = *lanes_[output];
        auto token = stopAll_.get_token();
        try {
            for (int64_t k = 0; k < frames_; ++k) {
                Composed composed = lane.take(token, k);
                if (!composed.frame) return;
                if (options_.beforeEncodingFrame) options_.beforeEncodingFrame(output, k);
                encoder.writeVideo(composed.frame.get());
                if (composed.audio) encoder.writeAudio(composed.audio->data(), samplesPerFrame);
                lane.release(std::move(composed.frame));
                {
                    std::lock_guard lock(progressMutex_);
                    ++encoded_;
                }
                progressed_.notify_all();
            }
            // Drained side by side; moved into place once every output is complete.
            encoder.complete();
        } catch (...) {
            fail(output, std::current_exception());
        }
    }

    // Frames encoded over all outputs, waiting until there are more than
    // `seen`; `seen` again when the render stops (or `stop` is requested).
    int64_t waitForProgress(int64_t seen, const std::stop_token& stop) {
        std::unique_lock lock(progressMutex_);
        auto all = stopAll_.get_token();
        progressed_.wait(lock, stop, [&] { return encoded_ > seen || all.stop_requested(); });
        return encoded_;
    }

    std::stop_source& stopSource() { return stopAll_; }

private:
    void ensureReader(const FootagePlacement& footage) {
        if (reader_ && readerFile_ == footage.file) return;
        reader_.reset();
        reader_ = std::make_unique<VideoFrameReader>(footage.file, footage.displayName, decoderThreads);
        readerFile_ = footage.file;
    }

    // Called once for every piece the timeline has moved past: the clip's
    // last frame becomes each output's still in hand.
    void pass(std::size_t piece) {
        const VideoComposition& first = lanes_.front()->composition;
        const VideoPiece& shared = first.pieces[piece];
        if (!first.transitions || !shared.footage || !shared.footage->capturesStill) return;
        ensureReader(*shared.footage);
        SharedFrame frame = reader_->frameAt(shared.footage->stillTime);
        if (!frame) throw MediaError(shared.footage->displayName, "it holds no picture to show");
        // The reader opened ahead for the next clip takes over: this one's
        // decoded pictures go before the still is made.
        if (next_.valid() && preparedFor_ == piece + 1) dropReader();
        for (std::size_t o = 0; o < lanes_.size(); ++o) {
            const FootagePlacement& footage = *lanes_[o]->composition.pieces[piece].footage;
            StillState& state = stills_[o];
            state.still = std::make_shared<const QImage>(state.compositor.captureStill(footage, *frame));
            // Stills are taken once a shot: the converted footage is not kept until the next.
            state.compositor.releaseScratch();
            state.viewport = footage.viewport.size();
            state.fitted.reset();
            state.fittedPlanes.reset();
            state.fittedFor = nullptr;
        }
    }

    // Stands for `current` before any piece has started.
    static constexpr std::size_t beforeTheFirstPiece = SIZE_MAX;

    // The first piece after `current` that shows footage, or none.
    std::optional<std::size_t> nextFootage(std::size_t current) const {
        const auto& pieces = lanes_.front()->composition.pieces;
        const std::size_t first = current == beforeTheFirstPiece ? 0 : current + 1;
        for (std::size_t j = first; j < pieces.size(); ++j)
            if (pieces[j].footage) return j;
        return std::nullopt;
    }

    // Starts opening the reader of the next clip once it is near, unless the
    // reader in hand simply reads on into it.
    void prepareNext(std::size_t current, double time) {
        if (next_.valid()) return;
        const auto& pieces = lanes_.front()->composition.pieces;
        std::optional<std::size_t> j = nextFootage(current);
        if (!j || *j == preparedFor_ || pieces[*j].start - time > RenderPipeline::prerollSeconds) return;
        const VideoPiece& piece = pieces[*j];
        const FootagePlacement& footage = *piece.footage;
        if (current < pieces.size() && pieces[current].footage) {
            const FootagePlacement& now = *pieces[current].footage;
            const double readOn = now.sourceStart + (piece.start - pieces[current].start);
            if (now.file == footage.file && std::abs(readOn - footage.sourceStart) < 0.5 / VideoComposition::frameRate)
                return;
        }
        preparedFor_ = *j;
        next_ = openReader(footage);
    }

    // Takes `opening` as the reader opened ahead for the first footage, when
    // that is what it opens.
    void adoptFirst(OpeningReader& opening) {
        const auto& pieces = lanes_.front()->composition.pieces;
        std::optional<std::size_t> j = nextFootage(beforeTheFirstPiece);
        if (!j || !opening.reader.valid()) return;
        const FootagePlacement& footage = *pieces[*j].footage;
        if (footage.file != opening.file || footage.sourceStart != opening.start) return;
        preparedFor_ = *j;
        next_ = std::move(opening.reader);
    }

    // Lets the reader in hand go. Its freed pictures lie between live ones:
    // they are handed back to the system rather than kept beside the next
    // reader's.
    void dropReader() {
        reader_.reset();
        readerFile_.clear();
        malloc_trim(0);
    }

    // On entering piece `current`: the reader opened ahead for it takes over.
    void takePreparedReader(std::size_t current, const FootagePlacement& footage) {
        if (!next_.valid()) return;
        if (preparedFor_ == current) {
            if (reader_) dropReader();
            reader_ = next_.get();
            readerFile_ = footage.file;
        } else if (preparedFor_ < current) {
            next_ = {};  // opened for a piece too short to be shown in any frame
        }
    }

    void decodeFrames() {
        auto token = stopAll_.get_token();
        const VideoComposition& first = lanes_.front()->composition;
        std::size_t passed = 0;
        std::size_t entered = first.pieces.size();
        for (int64_t k = 0; k < frames_; ++k) {
            for (auto& lane : lanes_)
                if (!lane->reserve(token)) return;
            const double time = static_cast<double>(k) / VideoComposition::frameRate;
            const VideoPiece* piece = first.pieceAt(time);
            const std::size_t current =
                piece ? static_cast<std::size_t>(piece - first.pieces.data()) : first.pieces.size();
            while (passed < current) pass(passed++);
            SharedFrame source;
            if (piece && piece->footage) {
                const FootagePlacement& footage = *piece->footage;
                if (current != entered) {
                    takePreparedReader(current, footage);
                    entered = current;
                }
                ensureReader(footage);
                source = reader_->frameAt(footage.sourceStart + (time - piece->start));
                if (!source) throw MediaError(footage.displayName, "it holds no picture to show");
            }
            AudioBlock audio;
            if (mixer_.hasSound()) {
                auto block = std::make_shared<std::vector<float>>(static_cast<std::size_t>(samplesPerFrame) *
                                                                  AudioMixer::channels);
                mixer_.mix(k * samplesPerFrame, samplesPerFrame, block->data());
                audio = std::move(block);
            }
            for (std::size_t o = 0; o < lanes_.size(); ++o) {
                Lane& lane = *lanes_[o];
                Job job;
                job.index = k;
                job.time = time;
                job.piece = piece ? &lane.composition.pieces[current] : nullptr;
                job.source = source;
                job.audio = audio;
                if (job.piece && job.piece->footage) {
                    const FootagePlacement& footage = *job.piece->footage;
                    StillState& state = stills_[o];
                    if (lane.composition.transitions && footage.blendsFromStill && state.still &&
                        footage.transitionDuration > 0) {
                        if (state.fittedFor != job.piece) {
                            state.fitted = std::make_shared<const QImage>(
                                FrameCompositor::refitStill(*state.still, state.viewport, footage.viewport.size()));
                            // A dissolve is mixed in the encoder's planes
                            // from these, with no whole image per frame.
                            state.fittedPlanes.reset();
                            if (footage.style == VideoTransitionStyle::softDissolve)
                                state.fittedPlanes = FrameCompositor::stillPlanes(*state.fitted);
                            state.fittedFor = job.piece;
                        }
                        job.still = state.fitted;
                        job.stillPlanes = state.fittedPlanes;
                    }
                }
                lane.push(std::move(job));
            }
            prepareNext(current, time);
        }
    }

    void composeFrames(Lane& lane) {
        auto token = stopAll_.get_token();
        const RenderOutput& output = lane.output;
        FrameCompositor compositor;
        YuvConverter converter;
        QImage canvas;
        Job job;
        while (lane.next(token, job)) {
            // 0. A frame whose footage can be scaled straight into it, with
            //    no overlay or one that covers little of it (blended into
            //    the planes), skips the picture in between.
            FramePtr frame = lane.spareFrame();
            if (compositor.composeDirect(lane.composition, job.piece, job.time, job.source.get(), job.still.get(),
                                         job.stillPlanes.get(), output.overlay, output.aspect, frame.get())) {
                job.source.reset();
                job.still.reset();
                job.stillPlanes.reset();
                lane.finish(job.index, Composed{std::move(frame), std::move(job.audio)});
                continue;
            }
            // 1. The footage of output frame `job.index`: `canvas` (this
            //    thread's own, reused from frame to frame) becomes the output
            //    picture at `job.time`, premultiplied ARGB32 at the render size.
            compositor.compose(lane.composition, job.piece, job.time, job.source.get(), job.still.get(), canvas);
            job.source.reset();
            job.still.reset();
            job.stillPlanes.reset();
            // 2. The hand-off: what goes over the footage (titles, captions,
            //    slides) is painted into that same picture, while it is still
            //    RGBA. This is the one place where a whole output frame exists
            //    as an image before it is encoded.
            if (output.overlay) output.overlay->paint(canvas, job.time, output.aspect);
            // 3. Converted straight into a pooled picture of the encoder's
            //    format, which the encoding thread writes and hands back.
            converter.convert(canvas, frame.get());
            lane.finish(job.index, Composed{std::move(frame), std::move(job.audio)});
        }
    }

    const SharedRenderOptions& options_;
    AudioMixer mixer_;  // decoding thread only
    std::vector<std::unique_ptr<Lane>> lanes_;
    int64_t frames_ = 0;
    std::stop_source stopAll_;

    std::mutex progressMutex_;
    std::condition_variable_any progressed_;
    int64_t encoded_ = 0;
    std::exception_ptr error_;
    std::size_t failedOutput_ = 0;

    // Decoding thread only.
    std::unique_ptr<VideoFrameReader> reader_;
    fs::path readerFile_;
    std::future<std::unique_ptr<VideoFrameReader>> next_;  // the next clip's, being opened
    std::size_t preparedFor_ = SIZE_MAX;                   // the piece it is for
    std::vector<StillState> stills_;
};

// Stops and joins the threads of a run however the render ends.
class Threads {
public:
    explicit Threads(Run& run) : run_(run) {}
    ~Threads() {
        run_.stop();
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

// A render's threads (the decoder, each output's compositors and encoder)
// would each take a malloc arena of their own, and an arena keeps what its
// thread has freed for that thread alone; glibc also raises its threshold
// for mapping a block by itself to the largest block freed, so that frames
// and pictures (2-8 MiB each) end up in those arenas' heaps, between smaller
// blocks that keep them from being handed back. So the threads share a few
// arenas, and blocks of a megabyte or more are mapped for themselves and
// handed back when freed: a four-format pack of the creator layout peaked
// at 990 MiB rather than 1,065 MiB, in the same time. Set once for the
// whole process, before the first render's threads start (threads started
// earlier keep their arenas).
void settleAllocator() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_ARENA_MAX, sharedArenas);
        mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
    });
}

int composeThreadCount(int requested, std::size_t outputs) {
    if (requested > 0) return requested;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned whole = std::clamp(cores / 2, 1u, 6u);
    if (outputs <= 1) return static_cast<int>(whole);
    // Side by side, each output's encoder keeps cores busy of its own.
    return static_cast<int>(std::max(2u, whole / static_cast<unsigned>(outputs)));
}

}  // namespace

OutputRenderError::OutputRenderError(std::size_t output, std::exception_ptr cause)
    : std::runtime_error([&] {
          try {
              std::rethrow_exception(cause);
          } catch (const std::exception& e) {
              return std::string(e.what());
          } catch (...) {
              return std::string("The render failed.");
          }
      }()),
      output_(output),
      cause_(std::move(cause)) {}

bool RenderPipeline::decodesAlike(const VideoComposition& a, const VideoComposition& b) {
    if (a.frameCount() != b.frameCount() || a.transitions != b.transitions || a.pieces.size() != b.pieces.size())
        return false;
    for (std::size_t i = 0; i < a.pieces.size(); ++i) {
        const VideoPiece& p = a.pieces[i];
        const VideoPiece& q = b.pieces[i];
        if (p.start != q.start || p.duration != q.duration || p.footage.has_value() != q.footage.has_value())
            return false;
        if (!p.footage) continue;
        const FootagePlacement& f = *p.footage;
        const FootagePlacement& g = *q.footage;
        if (f.file != g.file || f.sourceStart != g.sourceStart || f.capturesStill != g.capturesStill) return false;
        if (f.capturesStill && f.stillTime != g.stillTime) return false;
    }
    return true;
}

std::shared_ptr<OpeningReader> RenderPipeline::openAhead(const FootagePlacement& footage) {
    auto opening = std::make_shared<OpeningReader>();
    opening->file = footage.file;
    opening->start = footage.sourceStart;
    opening->reader = openReader(footage);
    return opening;
}

void RenderPipeline::runShared(const std::vector<RenderOutput>& outputs, std::vector<AudioMixTrack> sound,
                               const SharedRenderOptions& options) {
    throwIfCancelled(options.stop);
    if (outputs.empty()) return;
    for (const RenderOutput& output : outputs) {
        if (!output.composition || !decodesAlike(*outputs.front().composition, *output.composition))
            throw std::invalid_argument("The outputs of a shared render must show the same footage.");
    }

    settleAllocator();
    const int workers = composeThreadCount(options.composeThreads, outputs.size());
    Run run(outputs, std::move(sound), options, workers);

    // Every encoder is opened before any frame is made; the first that
    // cannot be fails the render.
    std::vector<std::unique_ptr<Mp4Encoder>> encoders;
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        Mp4EncoderSettings settings;
        settings.width = outputs[o].composition->width;
        settings.height = outputs[o].composition->height;
        settings.videoBitrate = outputs[o].videoBitrate;
        settings.audio = run.hasSound();
        settings.frameRate = VideoComposition::frameRate;
        settings.encoderThreads = Mp4Encoder::threadsFor(outputs.size());
        try {
            encoders.push_back(std::make_unique<Mp4Encoder>(outputs[o].file, settings));
        } catch (...) {
            throw OutputRenderError(o, std::current_exception());
        }
    }

    std::stop_callback onCancel(options.stop, [&run] { run.stop(); });
    const int64_t total = run.frames() * static_cast<int64_t>(outputs.size());
    {
        Threads threads(run);
        threads.start([&run] { run.decode(); });
        for (std::size_t o = 0; o < outputs.size(); ++o) {
            for (int i = 0; i < workers; ++i) threads.start([&run, o] { run.compose(o); });
            threads.start([&run, &encoders, o] { run.encode(o, *encoders[o]); });
        }

        int64_t reported = 0;
        auto all = run.stopSource().get_token();
        while (reported < total && !all.stop_requested() && !options.stop.stop_requested()) {
            const int64_t encoded = run.waitForProgress(reported, options.stop);
            while (reported < encoded) {
                ++reported;
                if (options.progress) options.progress(static_cast<double>(reported) / static_cast<double>(total));
            }
        }
    }
    std::size_t failed = 0;
    if (auto error = run.error(failed)) {
        // A failure that a stop caused is the stop.
        throwIfCancelled(options.stop);
        throw OutputRenderError(failed, error);
    }
    // A stop that comes while the encoders finish keeps the earlier files;
    // once the new files are in place the render has completed.
    throwIfCancelled(options.stop);
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        try {
            encoders[o]->commit();
        } catch (...) {
            throw OutputRenderError(o, std::current_exception());
        }
    }
}

void RenderPipeline::run(const VideoComposition& composition, std::vector<AudioMixTrack> sound, const fs::path& output,
                         const RenderPipelineOptions& options) {
    RenderOutput one;
    one.composition = &composition;
    one.file = output;
    one.overlay = options.overlay;
    one.aspect = options.aspect;
    one.videoBitrate = options.videoBitrate;
    SharedRenderOptions shared;
    shared.stop = options.stop;
    shared.progress = options.progress;
    shared.composeThreads = options.composeThreads;
    if (options.beforeEncodingFrame)
        shared.beforeEncodingFrame = [&options](std::size_t, int64_t frame) { options.beforeEncodingFrame(frame); };
    shared.firstReader = options.firstReader;
    try {
        runShared({one}, std::move(sound), shared);
    } catch (const OutputRenderError& e) {
        std::rethrow_exception(e.cause());
    }
}

}  // namespace ovenquill
