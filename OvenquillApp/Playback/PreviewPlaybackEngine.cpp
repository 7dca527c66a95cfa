#include "OvenquillApp/Playback/PreviewPlaybackEngine.h"

#include "OvenquillApp/Platform/ShortTurns.h"

#include "OvenquillExport/FrameCompositor.h"
#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/PreviewCompositions.h"
#include "OvenquillExport/PublishingPackError.h"

#include <QIODevice>

#if __has_include(<QAudioSink>)
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#define OVENQUILL_PREVIEW_SOUND 1
#else
#define OVENQUILL_PREVIEW_SOUND 0
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int sampleRate = AudioSampleReader::sampleRate;
constexpr int channels = AudioSampleReader::channels;
constexpr double soundAhead = 0.3;  // seconds of sound decoded ahead of the clock
constexpr int decoderThreads = 4;
// Time reports while playing: every 1/30 s, and with the frames when they
// come; the timer steps in when no frame has come for a while.
constexpr int reportMilliseconds = 1000 / 30;
constexpr int frameGapMilliseconds = 1000 / 20;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

class MonotonicClock final : public PlaybackClock {
public:
    TimePoint now() const override { return Clock::now(); }
    void waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, TimePoint due) override {
        wake.wait_until(lock, due);
    }
};

// What one load plays: the file's readers and the stretches of it that play.
struct Media {
    std::unique_ptr<VideoFrameReader> video;  // none for a file of sound alone
    std::unique_ptr<AudioSampleReader> audio;
    std::vector<ClipPreviewSource::Segment> segments;
    VideoTrackInfo info;
    double duration = 0;
    double frameRate = 30;  // of the picture; the clock's steps for sound alone

    // The time in the file shown at `t` of the player; the last picture from
    // the end on.
    std::optional<double> sourceTime(double t) const {
        if (segments.empty()) return std::nullopt;
        t = std::clamp(t, 0.0, duration);
        for (const auto& s : segments)
            if (t < s.timelineStart + s.duration) return s.sourceStart + (t - s.timelineStart);
        const auto& last = segments.back();
        return last.sourceStart + std::max(0.0, last.duration - 1e-6);
    }
};

// The whole file's length by its header, 0 when unknown.
double fileDuration(double known, const fs::path& file, const std::string& name) {
    double duration = known;
    if (!(duration > 0)) duration = probeMedia(file, name).duration;
    return std::isfinite(duration) && duration > 0 ? duration : 0.0;
}

// A file played for its sound alone: throws MediaError when it has no
// decodable sound either.
std::shared_ptr<Media> openSound(const fs::path& file, const PreviewRanges& ranges) {
    auto media = std::make_shared<Media>();
    const std::string name = file.filename().string();
    media->audio = std::make_unique<AudioSampleReader>(file, name);
    if (ranges) {
        media->segments = ClipPreviewSource::join(*ranges);
        if (!media->segments.empty())
            media->duration = media->segments.back().timelineStart + media->segments.back().duration;
    } else {
        media->duration = fileDuration(media->audio->info().duration, file, name);
        if (media->duration > 0) media->segments.push_back({0, 0, media->duration});
    }
    return media;
}

std::shared_ptr<Media> openMedia(const fs::path& file, const PreviewRanges& ranges, bool soundAlone) {
    auto media = std::make_shared<Media>();
    const std::string name = file.filename().string();
    std::optional<ClipPreviewSource> made;
    try {
        made = ClipPreviewSource::make(file, ranges.value_or(std::vector<ClipPreviewRange>{}));
    } catch (const PublishingPackError& e) {
        // No picture: played for its sound where that is wanted; otherwise
        // (or when it has no sound either) the file cannot be shown.
        if (!soundAlone || e.kind() != PublishingPackError::Kind::missingVideoTrack) throw;
        return openSound(file, ranges);
    }
    ClipPreviewSource& source = *made;
    media->info = source.video();
    media->video = std::make_unique<VideoFrameReader>(file, name, decoderThreads);
    if (ranges) {
        media->segments = source.segments();
        media->duration = source.duration();
    } else {
        media->duration = fileDuration(media->info.duration, file, name);
        if (media->duration > 0) media->segments.push_back({0, 0, media->duration});
    }
    const double rate = media->info.frameRate;
    media->frameRate = std::isfinite(rate) && rate >= 1 ? std::min(rate, 60.0) : 30.0;
    if (source.hasAudio()) {
        try {
            media->audio = std::make_unique<AudioSampleReader>(file, name);
        } catch (const MediaError&) {
            media->audio.reset();  // the picture plays without sound
        }
    }
    return media;
}

// Sound handed from the worker to the audio device: whatever is not there yet
// plays as silence, and so does everything while the feed is held (while the
// picture prerolls, its sound waits with it).
class SoundFeed final : public QIODevice {
public:
    void push(const float* samples, std::size_t count) {
        std::lock_guard lock(mutex_);
        buffer_.insert(buffer_.end(), samples, samples + count);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        buffer_.clear();
    }
    void hold(bool held) {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const std::size_t wanted = static_cast<std::size_t>(maxSize) / sizeof(float);
        auto* out = reinterpret_cast<float*>(data);
        std::lock_guard lock(mutex_);
        const std::size_t n = held_ ? 0 : std::min(wanted, buffer_.size());
        std::copy_n(buffer_.begin(), n, out);
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
        std::fill(out + n, out + wanted, 0.0f);
        return static_cast<qint64>(wanted) * static_cast<qint64>(sizeof(float));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::mutex mutex_;
    std::deque<float> buffer_;
    bool held_ = false;
};

QString errorText(const std::exception& e) { return QString::fromStdString(e.what()); }

}  // namespace

struct PreviewPlaybackEngine::Worker {
    struct OpenRequest {
        uint64_t revision = 0;
        fs::path file;
        PreviewRanges ranges;
        bool soundAlone = false;
    };
    struct SeekRequest {
        uint64_t revision = 0;  // 0: nobody waits for it
    };

    // A frame composed ahead of its time.
    struct Composed {
        int64_t index = 0;  // the frame's number on the player's time
        double t = 0;
        QImage image;  // null for sound alone
        double source = 0;
    };
    // Frames composed ahead of the clock while playing: enough to ride out
    // a composition or a wake-up that comes late on a busy machine.
    static constexpr std::size_t aheadFrames = 4;

    explicit Worker(PreviewPlaybackEngine* owner) : owner(owner) {
        // The preview is drawn at the size it is shown: pictures are scaled
        // down while they are converted.
        compositor.setScalesWhileConverting(true);
        thread = std::thread([this] { run(); });
        presenter = std::thread([this] { present(); });
    }
    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        presenter.join();
        thread.join();
    }

    // Under the lock.
    double position(Clock::time_point now) const {
        if (!playing || prerolling) return anchor;
        return std::min(anchor + secondsBetween(anchorTime, now), media ? media->duration : 0.0);
    }
    // Frames composed for the old state are thrown away, and a composition
    // under way is not kept.
    void interrupt() {
        ++serial;
        ahead.clear();
        composeKnown = false;
        shownKnown = false;
        endOnItsWay = false;
    }
    // Sound alone is fed ahead and has no frames to stutter: its clock starts
    // at once.
    bool prerollsPicture() const { return prerolls && media && media->video; }
    // The sound is held with the clock, so that both start together.
    void setPrerolling(bool held) {
        prerolling = held;
        feed.hold(held);
    }
    // The last frame is composed and waits in `ahead` (once it is shown,
    // playing stops and `ahead` is cleared).
    bool endComposed() const { return media && !ahead.empty() && ahead.back().t >= media->duration; }
    Clock::time_point dueTime(double t) const {
        return anchorTime + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t - anchor));
    }

    void run();
    void composeAhead(std::unique_lock<std::mutex>& lock);
    void present();
    void showDue(std::unique_lock<std::mutex>& lock);
    void feedSound(const std::shared_ptr<Media>& media, double until);
    bool render(const Media& media, double t, const PlayerFraming& framing, QSize output, QImage& out, double& source);

    PreviewPlaybackEngine* owner;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;

    bool soundAlone = false;  // files without a picture load
    std::optional<OpenRequest> open;
    std::optional<SeekRequest> seek;
    bool redraw = false;

    uint64_t madeRevision = 0;
    std::shared_ptr<Media> made;
    uint64_t installedRevision = 0;
    std::shared_ptr<Media> media;

    PlayerFraming framing;
    QSize output;

    bool playing = false;
    // Playing, with the clock held at `anchor` until the frames ahead are
    // composed: a start (or a jump while playing) on a busy machine begins a
    // moment later instead of with a stutter of frames that came too late.
    bool prerolling = false;
    bool prerolls = true;
    double anchor = 0;  // the player's time at anchorTime
    std::shared_ptr<PlaybackClock> clock = std::make_shared<MonotonicClock>();
    Clock::time_point anchorTime = clock->now();
    uint64_t serial = 0;  // raised by every play, pause, seek, installation and framing
    std::deque<Composed> ahead;
    bool composeKnown = false;
    int64_t composeNext = 0;
    bool shownKnown = false;
    int64_t lastShown = 0;
    int presented = 0;
    int dropped = 0;
    // The last frame is on its way to the GUI, with the end behind it: the
    // clock is already at the end, but until the frame is there, nothing
    // reports that time.
    bool endOnItsWay = false;

    bool soundOn = false;
    int64_t soundCursor = 0;  // next sample to feed, on the player's time
    SoundFeed feed;

    // Composes (and opens, seeks, feeds the sound); the presenter hands
    // composed frames to the GUI when they are due.
    std::thread thread;  // these last: they start once everything above exists
    std::thread presenter;

    // Worker-thread only.
    FrameCompositor compositor;
    // Frames are composed into the first of these that nobody else holds any
    // more (the frames ahead, the frame shown and one on its way to the GUI
    // hold the others), so playing allocates no picture per frame.
    std::array<QImage, aheadFrames + 3> canvases;
    QImage& freeCanvas();
};

QImage& PreviewPlaybackEngine::Worker::freeCanvas() {
    for (QImage& canvas : canvases)
        if (canvas.isNull() || canvas.isDetached()) return canvas;
    // All still held: the compositor makes a new picture in the first.
    return canvases.front();
}

bool PreviewPlaybackEngine::Worker::render(const Media& m, double t, const PlayerFraming& f, QSize out, QImage& image,
                                           double& source) {
    const QSize renderSize = PreviewFraming::renderSize({f.renderWidth, f.renderHeight});
    double scale = 1;
    if (out.width() > 0 && out.height() > 0)
        scale = std::min({1.0, static_cast<double>(out.width()) / renderSize.width(),
                          static_cast<double>(out.height()) / renderSize.height()});
    const int w = std::max(1, static_cast<int>(std::lround(renderSize.width() * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(renderSize.height() * scale)));

    VideoComposition composition;
    composition.width = w;
    composition.height = h;
    composition.duration = m.duration;
    QImage& canvas = freeCanvas();
    const std::optional<double> at = m.sourceTime(t);
    source = at.value_or(0);
    ffmpeg::SharedFrame frame = at ? m.video->frameAt(*at) : nullptr;
    if (!frame) {
        compositor.compose(composition, nullptr, t, nullptr, nullptr, canvas);
        image = canvas;
        return true;
    }
    PreviewFramingInput input;
    input.targetWidth = renderSize.width();
    input.targetHeight = renderSize.height();
    input.digitalZoomFactor = f.digitalZoomFactor;
    input.rotationDegrees = f.rotationDegrees;
    input.formatScale = f.formatScale;
    input.formatOffsetX = f.offsetX;
    input.formatOffsetY = f.offsetY;
    input.motionStyle = f.motionStyle;
    LayerPlacement layer = PreviewFraming::placement(m.info, input, m.duration);
    const QTransform toOutput = QTransform::fromScale(static_cast<double>(w) / renderSize.width(),
                                                      static_cast<double>(h) / renderSize.height());
    layer.startTransform *= toOutput;
    layer.endTransform *= toOutput;
    FootagePlacement footage;
    footage.pixelAspect = m.info.pixelAspect;
    footage.layer = layer;
    footage.viewport = QRect(0, 0, w, h);
    composition.pieces.push_back(VideoPiece{0, m.duration, footage});
    compositor.compose(composition, &composition.pieces.front(), std::clamp(t, 0.0, m.duration), frame.get(), nullptr,
                       canvas);
    image = canvas;
    return true;
}

void PreviewPlaybackEngine::Worker::feedSound(const std::shared_ptr<Media>& m, double until) {
    if (!m->audio) return;
    const int64_t end = static_cast<int64_t>(std::min(until, m->duration) * sampleRate);
    std::vector<float> chunk;
    while (soundCursor < end) {
        const double t = static_cast<double>(soundCursor) / sampleRate;
        const ClipPreviewSource::Segment* segment = nullptr;
        for (const auto& s : m->segments)
            if (t < s.timelineStart + s.duration) {
                segment = &s;
                break;
            }
        if (!segment) break;
        const int64_t segmentEnd =
            static_cast<int64_t>(std::ceil((segment->timelineStart + segment->duration) * sampleRate));
        const int count = static_cast<int>(std::clamp<int64_t>(std::min(end, segmentEnd) - soundCursor, 1, 2048));
        const int64_t from =
            static_cast<int64_t>(std::llround((segment->sourceStart + (t - segment->timelineStart)) * sampleRate));
        chunk.resize(static_cast<std::size_t>(count) * channels);
        m->audio->read(from, count, chunk.data());
        feed.push(chunk.data(), chunk.size());
        soundCursor += count;
    }
}

void PreviewPlaybackEngine::Worker::run() {
    // Frames are composed in short bursts against the clock; the decoder's
    // threads, started from here, inherit the request.
    askForShortTurns();
    std::unique_lock lock(mutex);
    while (!stopping) {
        if (open) {
            OpenRequest request = std::move(*open);
            open.reset();
            lock.unlock();
            std::shared_ptr<Media> opened;
            QString failure;
            try {
                opened = openMedia(request.file, request.ranges, request.soundAlone);
            } catch (const std::exception& e) {
                failure = errorText(e);
            }
            lock.lock();
            if (opened) {
                made = opened;
                madeRevision = request.revision;
                const double duration = opened->duration;
                QMetaObject::invokeMethod(
                    owner, [o = owner, r = request.revision, duration] { emit o->assetMade(r, duration); },
                    Qt::QueuedConnection);
            } else {
                QMetaObject::invokeMethod(
                    owner, [o = owner, r = request.revision, failure] { emit o->assetFailed(r, failure); },
                    Qt::QueuedConnection);
            }
            continue;
        }
        if ((seek || redraw) && media) {
            const std::optional<SeekRequest> request = seek;
            seek.reset();
            redraw = false;
            const std::shared_ptr<Media> m = media;
            const uint64_t revision = installedRevision;
            const double at = position(clock->now());
            const PlayerFraming f = framing;
            const QSize out = output;
            lock.unlock();
            QImage image;
            double source = 0;
            QString failure;
            try {
                if (m->video) render(*m, at, f, out, image, source);
            } catch (const std::exception& e) {
                failure = errorText(e);
            }
            lock.lock();
            if (!failure.isEmpty()) {
                playing = false;
                interrupt();
                QMetaObject::invokeMethod(
                    owner, [o = owner, revision, failure] { emit o->playbackFailed(revision, failure); },
                    Qt::QueuedConnection);
            } else if (m->video) {  // sound alone has nothing to draw
                QMetaObject::invokeMethod(
                    owner, [o = owner, image, at, source] { o->deliverFrame(image, at, source); },
                    Qt::QueuedConnection);
            }
            if (request && request->revision != 0)
                QMetaObject::invokeMethod(
                    owner, [o = owner, r = request->revision, ok = failure.isEmpty()] { emit o->seekCompleted(r, ok); },
                    Qt::QueuedConnection);
            continue;
        }
        if (seek && !media) {
            const uint64_t r = seek->revision;
            seek.reset();
            if (r != 0)
                QMetaObject::invokeMethod(
                    owner, [o = owner, r] { emit o->seekCompleted(r, false); }, Qt::QueuedConnection);
            continue;
        }
        if (playing && media && !endComposed() && ahead.size() < aheadFrames) {
            composeAhead(lock);
            continue;
        }
        redraw = false;
        wake.wait(lock);
    }
}

void PreviewPlaybackEngine::Worker::composeAhead(std::unique_lock<std::mutex>& lock) {
    const std::shared_ptr<Media> m = media;
    const double fps = m->frameRate;
    const double duration = m->duration;
    const uint64_t mark = serial;
    const uint64_t revision = installedRevision;
    const double now = position(clock->now());
    // Never a frame the clock has already left behind: it would only be
    // skipped when its turn came.
    const int64_t current = static_cast<int64_t>(std::floor(now * fps + 1e-6));
    composeNext = composeKnown ? std::max(composeNext, current) : current + 1;
    composeKnown = true;
    const int64_t index = composeNext;
    const double t = std::min(static_cast<double>(index) / fps, duration);
    const PlayerFraming f = framing;
    const QSize out = output;
    const bool sound = soundOn;
    lock.unlock();

    Composed frame{index, t, {}, 0};
    QString failure;
    try {
        if (sound) feedSound(m, now + soundAhead);
        if (m->video) render(*m, t, f, out, frame.image, frame.source);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }

    lock.lock();
    if (mark != serial || stopping) return;
    if (!failure.isEmpty()) {
        anchor = position(clock->now());
        playing = false;
        interrupt();
        QMetaObject::invokeMethod(
            owner, [o = owner, revision, failure] { emit o->playbackFailed(revision, failure); }, Qt::QueuedConnection);
        return;
    }
    ahead.push_back(std::move(frame));
    composeNext = index + 1;
    wake.notify_all();
}

void PreviewPlaybackEngine::Worker::present() {
    askForShortTurns();
    std::unique_lock lock(mutex);
    while (!stopping) {
        if (!playing || !media) {
            wake.wait(lock);
            continue;
        }
        if (prerolling) {
            if (ahead.size() < aheadFrames && !endComposed()) {
                wake.wait(lock);
                continue;
            }
            // The clock starts from the held time now.
            setPrerolling(false);
            anchorTime = clock->now();
        }
        if (ahead.empty()) {
            wake.wait(lock);
            continue;
        }
        const auto due = dueTime(ahead.front().t);
        if (clock->now() < due) {
            // Woken early by anything that changes the state: looked at again.
            clock->waitUntil(wake, lock, due);
            continue;
        }
        showDue(lock);
    }
}

void PreviewPlaybackEngine::Worker::showDue(std::unique_lock<std::mutex>&) {
    const std::shared_ptr<Media> m = media;
    const uint64_t revision = installedRevision;
    const double duration = m->duration;
    const int64_t current = static_cast<int64_t>(std::floor(position(clock->now()) * m->frameRate + 1e-6));
    // The newest frame that is due is shown; any before it came too late.
    while (ahead.size() > 1 && ahead[1].index <= current) ahead.pop_front();
    Composed frame = std::move(ahead.front());
    ahead.pop_front();
    wake.notify_all();  // room for the next composition
    if (m->video) {
        if (shownKnown && frame.index > lastShown + 1) dropped += static_cast<int>(frame.index - lastShown - 1);
        lastShown = frame.index;
        shownKnown = true;
        ++presented;
        QMetaObject::invokeMethod(
            owner,
            [o = owner, image = std::move(frame.image), t = frame.t, source = frame.source] {
                o->deliverFrame(image, t, source);
            },
            Qt::QueuedConnection);
    }
    if (frame.t >= duration) {
        anchor = duration;
        playing = false;
        interrupt();
        endOnItsWay = true;
        QMetaObject::invokeMethod(
            owner,
            [o = owner, revision] {
                {
                    std::lock_guard lock(o->worker_->mutex);
                    o->worker_->endOnItsWay = false;
                }
                o->stopSound();
                o->report();  // the end, reported once more now that the clock stopped
                o->reports_.stop();
                emit o->playbackEnded(revision);
            },
            Qt::QueuedConnection);
    }
}

// --- Engine (GUI thread) ---------------------------------------------------------------

Player* Player::create(QObject* parent) { return new PreviewPlaybackEngine(parent); }

PreviewPlaybackEngine::PreviewPlaybackEngine(QObject* parent)
    : Player(parent), worker_(std::make_unique<Worker>(this)) {
    reports_.setInterval(reportMilliseconds);
    reports_.setTimerType(Qt::PreciseTimer);
    connect(&reports_, &QTimer::timeout, this, &PreviewPlaybackEngine::report);
}

PreviewPlaybackEngine::~PreviewPlaybackEngine() {
    stopSound();
    worker_.reset();
}

void PreviewPlaybackEngine::makeAsset(uint64_t loadRevision, const fs::path& file, const PreviewRanges& ranges) {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->open = Worker::OpenRequest{loadRevision, file, ranges, worker_->soundAlone};
    }
    worker_->wake.notify_all();
}

void PreviewPlaybackEngine::install(uint64_t loadRevision) {
    stopSound();
    {
        std::lock_guard lock(worker_->mutex);
        Worker& w = *worker_;
        if (w.madeRevision == loadRevision && w.made) {
            w.media = w.made;
            w.made.reset();
        }
        w.installedRevision = loadRevision;
        w.playing = false;
        w.anchor = 0;
        w.interrupt();
        if (w.seek && w.seek->revision != 0) {
            const uint64_t r = w.seek->revision;
            QMetaObject::invokeMethod(
                this, [this, r] { emit seekCompleted(r, false); }, Qt::QueuedConnection);
        }
        w.seek.reset();
    }
    reporting_ = true;
}

bool PreviewPlaybackEngine::hasPlayer() const {
    std::lock_guard lock(worker_->mutex);
    return worker_->media != nullptr;
}

double PreviewPlaybackEngine::currentTime() const {
    std::lock_guard lock(worker_->mutex);
    if (!worker_->media) return std::nan("");
    return worker_->position(worker_->clock->now());
}

double PreviewPlaybackEngine::itemDuration() const {
    std::lock_guard lock(worker_->mutex);
    return worker_->media ? worker_->media->duration : 0.0;
}

void PreviewPlaybackEngine::setPlaysSoundAlone(bool playsSoundAlone) {
    std::lock_guard lock(worker_->mutex);
    worker_->soundAlone = playsSoundAlone;
}

bool PreviewPlaybackEngine::hasPicture() const {
    std::lock_guard lock(worker_->mutex);
    return worker_->media && worker_->media->video;
}

QSizeF PreviewPlaybackEngine::pictureSize() const {
    std::lock_guard lock(worker_->mutex);
    if (!worker_->media || !worker_->media->video) return {};
    const VideoTrackInfo& info = worker_->media->info;
    const QRectF upright = info.preferredTransform.mapRect(QRectF(0, 0, info.naturalWidth(), info.naturalHeight()));
    return upright.size();
}

bool PreviewPlaybackEngine::isPlaying() const {
    std::lock_guard lock(worker_->mutex);
    return worker_->playing;
}

int PreviewPlaybackEngine::presentedFrames() const {
    std::lock_guard lock(worker_->mutex);
    return worker_->presented;
}

int PreviewPlaybackEngine::droppedFrames() const {
    std::lock_guard lock(worker_->mutex);
    return worker_->dropped;
}

void PreviewPlaybackEngine::makeComposition(uint64_t compositionRevision, const PlayerFraming& framing) {
    // The framing is worked out per frame on the worker; the request only
    // has to answer after the caller has moved on, as a built composition would.
    QMetaObject::invokeMethod(
        this,
        [this, compositionRevision, framing] {
            pendingFramingRevision_ = compositionRevision;
            pendingFraming_ = framing;
            emit compositionMade(compositionRevision);
        },
        Qt::QueuedConnection);
}

void PreviewPlaybackEngine::applyComposition(uint64_t compositionRevision) {
    if (compositionRevision != pendingFramingRevision_) return;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->framing = pendingFraming_.sanitised();
        worker_->redraw = true;
        // Frames composed ahead in the old framing are not shown.
        if (worker_->playing) worker_->interrupt();
    }
    worker_->wake.notify_all();
}

void PreviewPlaybackEngine::seek(uint64_t seekRevision, double seconds) {
    {
        std::lock_guard lock(worker_->mutex);
        Worker& w = *worker_;
        if (w.seek && w.seek->revision != 0) {
            const uint64_t r = w.seek->revision;
            QMetaObject::invokeMethod(
                this, [this, r] { emit seekCompleted(r, false); }, Qt::QueuedConnection);
        }
        const double duration = w.media ? w.media->duration : 0.0;
        w.anchor = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, duration);
        w.anchorTime = w.clock->now();
        w.interrupt();
        w.seek = Worker::SeekRequest{seekRevision};
        w.feed.clear();
        w.soundCursor = static_cast<int64_t>(w.anchor * sampleRate);
        // A jump while playing goes on once the new place's frames are ready.
        w.setPrerolling(w.playing && w.prerollsPicture());
    }
    worker_->wake.notify_all();
}

void PreviewPlaybackEngine::seekQuietly(double seconds) { seek(0, seconds); }

void PreviewPlaybackEngine::play() {
    {
        std::lock_guard lock(worker_->mutex);
        Worker& w = *worker_;
        if (!w.media || w.playing) return;
        if (w.anchor >= w.media->duration) return;  // at the end: a seek has to come first
        w.playing = true;
        w.anchorTime = w.clock->now();
        w.interrupt();
        w.feed.clear();
        w.setPrerolling(w.prerollsPicture());
        w.soundCursor = static_cast<int64_t>(w.anchor * sampleRate);
    }
    worker_->wake.notify_all();
    startSound();
    if (reporting_) reports_.start(reportMilliseconds);
}

void PreviewPlaybackEngine::pause() {
    {
        std::lock_guard lock(worker_->mutex);
        Worker& w = *worker_;
        if (!w.playing) return;
        w.anchor = w.position(w.clock->now());
        w.playing = false;
        w.prerolling = false;
        w.interrupt();
        // A frame late behind the clock may still be showing: the paused
        // time's frame replaces it.
        w.redraw = true;
    }
    worker_->wake.notify_all();
    stopSound();
    reports_.stop();
}

void PreviewPlaybackEngine::stopTimeReports() {
    reporting_ = false;
    reports_.stop();
}

void PreviewPlaybackEngine::setPrerolls(bool prerolls) {
    std::lock_guard lock(worker_->mutex);
    worker_->prerolls = prerolls;
}

void PreviewPlaybackEngine::setClock(std::shared_ptr<PlaybackClock> clock) {
    std::lock_guard lock(worker_->mutex);
    worker_->clock = std::move(clock);
    worker_->anchorTime = worker_->clock->now();
}

void PreviewPlaybackEngine::setOutputSize(QSize size) {
    {
        std::lock_guard lock(worker_->mutex);
        if (worker_->output == size) return;
        worker_->output = size;
        worker_->redraw = !worker_->playing;
        if (worker_->playing) worker_->interrupt();
    }
    worker_->wake.notify_all();
}

void PreviewPlaybackEngine::setMuted(bool muted) {
    if (muted_ == muted) return;
    muted_ = muted;
    if (muted) {
        stopSound();
    } else if (isPlaying()) {
        startSound();
    }
}

void PreviewPlaybackEngine::setVolume(double volume) {
    volume_ = std::clamp(std::isfinite(volume) ? volume : 1.0, 0.0, 1.0);
#if OVENQUILL_PREVIEW_SOUND
    if (sink_) sink_->setVolume(volume_);
#endif
}

void PreviewPlaybackEngine::report() {
    if (!reporting_) return;
    uint64_t revision = 0;
    {
        std::lock_guard lock(worker_->mutex);
        // The end is reported once the last frame is shown.
        if (worker_->endOnItsWay) return;
        revision = worker_->installedRevision;
    }
    lastReport_.start();
    emit timeReport(revision, currentTime());
}

void PreviewPlaybackEngine::deliverFrame(const QImage& image, double seconds, double sourceSeconds) {
    frame_ = image;
    emit frameReady(seconds, sourceSeconds);
    // While frames come, the time is reported with them (at most every
    // report interval), so that the page moves its playhead in the same paint
    // as the picture; the timer reports only when no frame comes for a while.
    if (reports_.isActive()) {
        if (!lastReport_.isValid() || lastReport_.elapsed() >= reportMilliseconds - 4) report();
        reports_.start(frameGapMilliseconds);
    }
}

void PreviewPlaybackEngine::startSound() {
#if OVENQUILL_PREVIEW_SOUND
    if (muted_ || sink_) return;
    {
        std::lock_guard lock(worker_->mutex);
        if (!worker_->media || !worker_->media->audio || !worker_->playing) return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return;  // no device: the picture plays on the wall clock alone
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) return;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->feed.clear();
        worker_->soundCursor = static_cast<int64_t>(worker_->position(worker_->clock->now()) * sampleRate);
        worker_->soundOn = true;
    }
    if (!worker_->feed.isOpen()) worker_->feed.open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(device, format, this);
    sink_->setVolume(volume_);
    sink_->setBufferSize(sampleRate * channels * static_cast<int>(sizeof(float)) / 10);
    sink_->start(&worker_->feed);
#endif
}

void PreviewPlaybackEngine::stopSound() {
#if OVENQUILL_PREVIEW_SOUND
    {
        std::lock_guard lock(worker_->mutex);
        worker_->soundOn = false;
        worker_->feed.clear();
    }
    if (!sink_) return;
    sink_->stop();
    delete sink_;
    sink_ = nullptr;
#endif
}

}  // namespace ovenquill
