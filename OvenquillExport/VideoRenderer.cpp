/*
 * Turns a render plan into a timeline and hands it to RenderPipeline to be drawn, mixed and
 * encoded. composeTarget does the planning for makeComposition, render and renderAll alike: it
 * lays an intro gap, the clips and an outro gap end to end along a running cursor, collecting
 * camera sound on the way. Added audio comes last, because it is cut or looped to the finished
 * timeline's length. RecordingProbes reads the recordings on worker threads while the clips are
 * placed in order. renderAll composes every target first, then groups those that can share decoded
 * pictures into passes.
 */
#include "OvenquillExport/VideoRenderer.h"

#include "OvenquillCore/ProjectPackageStore.h"
#include "OvenquillCore/VideoFramingGeometry.h"
#include "OvenquillExport/CancellationError.h"
#include "OvenquillExport/FootageTransitions.h"
#include "OvenquillExport/Mp4Encoder.h"
#include "OvenquillExport/PublishingPackError.h"
#include "OvenquillExport/RenderPipeline.h"
#include "OvenquillPresets/PresetValidation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Seconds one output frame lasts; addTransition steps back by this much from a clip's end to reach
// its last picture.
constexpr double frameDuration = 1.0 / VideoComposition::frameRate;

// Seconds on the grid of timescale 600, as every time made from seconds is.
double on600(double seconds) { return std::round(seconds * 600.0) / 600.0; }

// A length read from the plan: negative or not a finite number counts as 0.
double nonNegative(double seconds) {
    // The finite test is needed as well as the sign test: NaN compares false with 0 and would
    // otherwise pass through.
    if (!std::isfinite(seconds) || seconds < 0) return 0.0;
    return seconds;
}

// A missing value and a NaN or infinite one both give the fallback, so a clamp applied afterwards
// receives a real number.
double finiteOr(std::optional<double> value, double fallback) {
    return value && std::isfinite(*value) ? *value : fallback;
}

// Two decimals for error messages; snprintf cuts an enormous number short at 31 characters instead
// of running past the buffer.
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// Rounds the edges, not the width, so two areas that share an edge still meet after rounding. Left
// 10.4 with width 5.2 has its right edge at 15.6, which gives pixels 10 to 16 and a width of 6. A
// rectangle with a negative extent becomes empty.
QRect pixelRect(const QRectF& r) {
    const int x0 = static_cast<int>(std::lround(r.left()));
    const int y0 = static_cast<int>(std::lround(r.top()));
    const int x1 = static_cast<int>(std::lround(r.right()));
    const int y1 = static_cast<int>(std::lround(r.bottom()));
    return QRect(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

// With y growing downwards a positive angle turns clockwise on screen: at a quarter turn the point
// (1, 0) goes to (0, 1), which is below the origin.
QTransform rotation(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return QTransform(c, s, -s, c, 0, 0);
}

// The placement of a clip's footage before any camera motion.
QTransform baseTransform(const RenderClip& clip, VideoAspect aspect, const VideoTrackInfo& video,
                         const QRectF& picture) {
    // A neutral reframe stands unless the clip has one for this aspect; if several match, the
    // first in the list wins.
    AspectReframe reframe;
    reframe.scale = 1;
    reframe.offsetX = 0;
    reframe.offsetY = 0;
    reframe.rotationDegrees = 0.0;
    if (clip.aspectReframes) {
        for (const auto& r : *clip.aspectReframes) {
            if (r.aspect == aspect) {
                reframe = r;
                break;
            }
        }
    }
    // Neither this zoom nor the format scale below can go under 1, so they only ever enlarge. They
    // multiply in the layout call, up to 2.5 × 3 = 7.5.
    const double zoom = std::clamp(finiteOr(clip.digitalZoomFactor, 1.0), 1.0, 2.5);
    const double formatScale = std::clamp(std::isfinite(reframe.scale) ? reframe.scale : 1.0, 1.0, 3.0);
    // The limit applies to the sum of the two angles, not to each: 15 degrees on the clip and 10
    // on the reframe give 20, not 25.
    const double degrees =
        std::clamp(finiteOr(clip.rotationDegrees, 0.0) + finiteOr(reframe.rotationDegrees, 0.0), -20.0, 20.0);
    const double angle = degrees * M_PI / 180.0;

    // The recording's own transform may turn the picture and leave it at negative coordinates. A
    // 1920×1080 picture under a plain quarter turn covers 1080×1920 with its left edge at -1080,
    // so the size is taken from the mapped rectangle and its origin is moved back to zero below.
    const QTransform& preferred = video.preferredTransform;
    const QRectF oriented = preferred.mapRect(QRectF(0, 0, video.naturalWidth(), video.naturalHeight()));
    const double sw = std::abs(oriented.width());
    const double sh = std::abs(oriented.height());
    const double rw = picture.width();
    const double rh = picture.height();
    const VideoFramingLayout layout =
        VideoFramingGeometry::layout(sw, sh, rw, rh, zoom * formatScale, reframe.offsetX, reframe.offsetY);
    // Centre of the scaled footage after its shift, about which it is straightened. The vertical
    // shift is subtracted here and in the translation below, so a positive one moves the footage
    // up; both places must keep the same sign or the rotation would swing the picture sideways.
    const double cx = rw / 2 + layout.horizontalShift;
    const double cy = rh / 2 - layout.verticalShift;
    // QTransform products apply from left to right: orient, move to the origin, scale, place
    // within the picture area, turn about the footage's centre, and last move to where the picture
    // area lies in the frame. All steps but the last work in coordinates local to the picture
    // area.
    return preferred * QTransform::fromTranslate(-oriented.left(), -oriented.top()) *
           QTransform::fromScale(layout.scale, layout.scale) *
           QTransform::fromTranslate((rw - layout.scaledWidth) / 2 + layout.horizontalShift,
                                     (rh - layout.scaledHeight) / 2 - layout.verticalShift) *
           QTransform::fromTranslate(-cx, -cy) * rotation(angle) * QTransform::fromTranslate(cx, cy) *
           QTransform::fromTranslate(picture.left(), picture.top());
}

// Camera motion at progress p: a scale about the picture's centre, then a
// horizontal move.
QTransform motion(ClipMotionStyle style, double p, const QRectF& picture) {
    // The pushes run between scales 1.0 and 1.16. The pans hold 1.1, which leaves a spare margin
    // of 5% of the width on each side, more than the 3.5% they travel. At a width of 1080 that is
    // 54 pixels of margin for a move of 37.8, so a pan does not uncover an edge of footage that
    // filled the area.
    double k = 1.0;
    double dx = 0.0;
    const double rw = picture.width();
    switch (style) {
        case ClipMotionStyle::none:
            // An identity transform, so the clip keeps its base placement.
            return QTransform();
        case ClipMotionStyle::gentlePushIn:
            k = 1.0 + 0.16 * p;
            break;
        case ClipMotionStyle::gentlePullOut:
            k = 1.16 - 0.16 * p;
            break;
        case ClipMotionStyle::panLeft:
            k = 1.1;
            // Runs from +3.5% of the width at p = 0 through 0 at the middle to -3.5% at p = 1;
            // panRight is the mirror image.
            dx = 0.035 * rw * (1.0 - 2.0 * p);
            break;
        case ClipMotionStyle::panRight:
            k = 1.1;
            dx = 0.035 * rw * (2.0 * p - 1.0);
            break;
    }
    const QPointF c = picture.center();
    // The sideways move comes after the scale, so dx is in final pixels and is not enlarged by k.
    return QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(k, k) *
           QTransform::fromTranslate(c.x(), c.y()) * QTransform::fromTranslate(dx, 0);
}

// The fallback stands in only for a missing value; a value that is present but not finite gives 0,
// even where the fallback is 1.
double progressValue(std::optional<double> value, double fallback) {
    double v = value.value_or(fallback);
    if (!std::isfinite(v)) return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

// Counts a negative trim-in as 0, as composeTarget does, so the previous clip's length used for
// limiting a transition equals the length it was placed with.
double clipLength(const RenderClip& clip) { return clip.trimOut.seconds() - std::max(clip.trimIn.seconds(), 0.0); }

// A package-relative path made safe by the package's rule; a refused path
// fails with a message that says what named it and the path itself.
fs::path resolveInPackage(const std::string& relative, const fs::path& package, const std::string& owner) {
    // Only a refused path is reworded here; other exceptions pass through unchanged.
    try {
        return ProjectPackageStore::resolve(relative, package);
    } catch (const PackagePathError& e) {
        throw PublishingPackError::exportFailed(owner + " is refused: \"" + relative + "\". " + e.what());
    }
}

}  // namespace

// Clamps the trims to the file, clamps and sorts the cuts, then sweeps once from low to upper and
// emits the stretches between cuts. Trims 0–10 with cuts 2–4 and 3–5 give 0–2 and 5–10.
std::vector<std::pair<double, double>> AspectVideoRenderer::audioKeptRanges(const RenderAudioTrack& track,
                                                                            double sourceDuration) {
    // An unknown or unusable duration counts as 0, which leaves no room between the trims and so
    // gives no ranges.
    const double d = std::isfinite(sourceDuration) && sourceDuration > 0 ? sourceDuration : 0.0;
    double low = track.trimIn.seconds();
    if (!std::isfinite(low)) low = 0;
    low = std::max(std::min(low, d), 0.0);
    double high = track.trimOut.seconds();
    // A trim-out that is not finite means up to the end of the file.
    if (!std::isfinite(high)) high = d;
    high = std::min(high, d);
    // A millisecond or less counts as nothing. Trims in reverse order end here too, since the
    // larger of the two is then low itself.
    if (!(std::max(low, high) - low > 0.001)) return {};
    const double upper = std::max(low, high);
    struct Span {
        double start;
        double end;
    };
    std::vector<Span> spans;
    for (const auto& cut : track.cuts) {
        // Each cut is limited to the trimmed part. One that lies outside it comes out with its end
        // before its start and is dropped, as is a cut of a millisecond or less.
        const double s = std::max(low, cut.start.seconds());
        const double e = std::min(cut.end.seconds(), upper);
        if (e - s > 0.001) spans.push_back({s, e});
    }
    // The sweep below looks at each cut once and relies on their starts not decreasing.
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<std::pair<double, double>> ranges;
    double p = low;
    for (const auto& span : spans) {
        if (span.start > p) ranges.emplace_back(on600(p), on600(span.start));
        // Taking the larger value keeps a cut nested in an earlier, longer one from moving the
        // sweep back and restoring sound already cut out.
        p = std::max(p, span.end);
    }
    // What remains after the last cut, or the whole trimmed part when there are no cuts.
    if (upper > p) ranges.emplace_back(on600(p), on600(upper));
    return ranges;
}

namespace {

// Refuses what cannot be rendered at all: a plan without clips, a creator
// layout that does not serve the format, a size the encoder cannot take.
void checkRenderable(const RenderPlan& plan, const RenderTarget& target, const VisualPreset& preset,
                     const PresetSceneHooks& hooks) {
    if (plan.clips.empty()) throw PublishingPackError::noSelectedClips();
    // The format is questioned only when the preset has a creator layout and the hook is set.
    if (preset.creativeLayout && hooks.supports && !hooks.supports(*preset.creativeLayout, target.aspect))
        throw PublishingPackError::exportFailed(
            "This creator preset was designed for a different video format. Select its matching format before "
            "exporting.");
    // Both sides must be even and between 2 and 8192.
    if (target.width < 2 || target.height < 2 || target.width % 2 || target.height % 2 || target.width > 8192 ||
        target.height > 8192)
        throw PublishingPackError::exportFailed("The video size " + std::to_string(target.width) + "×" +
                                                std::to_string(target.height) + " cannot be encoded.");
}

// A clip's recording in the package, probed.
struct ClipSource {
    // The path as the plan writes it: the key under which probes are shared and the name used in
    // error messages.
    std::string relative;
    fs::path file;
    MediaInfo info;
};

// Probing a movie opens it and decodes its first pictures, about a twentieth
// of a second for a 1080p take: the distinct recordings of a plan are probed
// side by side, a few at a time, and each result (or error) waits for the
// first clip that asks for it.
class RecordingProbes {
public:
    // Queues each distinct path once, in the order of the clips, and starts the workers only when
    // the list is complete. After that neither the list nor the index changes, so the workers read
    // them without a lock.
    RecordingProbes(const RenderPlan& plan, const fs::path& package) {
        for (const RenderClip& clip : plan.clips) {
            std::string relative = clip.relativeMediaPath.str();
            if (index_.count(relative)) continue;
            fs::path file;
            try {
                file = resolveInPackage(relative, package, "A recording");
            } catch (...) {
                continue;  // reported in its clip's turn
            }
            index_[relative] = probes_.size();
            probes_.push_back(std::make_unique<Probe>(Probe{std::move(file), std::move(relative), {}, {}}));
        }
        // The futures are shared because several clips may use one recording, and a plain future
        // gives its result only once.
        for (auto& probe : probes_) probe->result = probe->promise.get_future().share();
        // At most four workers, and none when there is nothing to probe.
        const std::size_t workers = std::min<std::size_t>(probes_.size(), 4);
        try {
            // Failure to start a thread must not leave the constructor: destroying the threads
            // already running without joining them would end the program.
            for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads probe them all; with none, each clip probes its own.
        }
    }
    // Matters most when placing a clip throws while probes are still queued. Workers finish the
    // file they are on and take no more, so this waits for at most one probe per worker.
    ~RecordingProbes() {
        stopping_ = true;
        for (auto& t : threads_) t.join();
    }
    RecordingProbes(const RecordingProbes&) = delete;
    RecordingProbes& operator=(const RecordingProbes&) = delete;

    // What `file` holds; throws MediaError as probeMedia does.
    MediaInfo info(const fs::path& file, const std::string& relative) {
        auto found = index_.find(relative);
        // With no worker running nobody would fulfil the promises and get() would wait for ever,
        // so the caller probes the file itself. A path left out of the index is handled the same
        // way.
        if (threads_.empty() || found == index_.end()) return probeMedia(file, relative);
        // Waits for the worker if it is not done yet, and rethrows the error it stored; every clip
        // that names the same bad file gets that error.
        return probes_[found->second]->result.get();
    }

private:
    struct Probe {
        fs::path file;
        std::string relative;
        std::promise<MediaInfo> promise;
        std::shared_future<MediaInfo> result;
    };

    void work() {
        for (;;) {
            // The atomic increment gives each index to one worker only. Each worker ends by
            // drawing an index past the list or by seeing the stop flag.
            const std::size_t i = next_++;
            if (i >= probes_.size() || stopping_) return;
            Probe& probe = *probes_[i];
            try {
                probe.promise.set_value(probeMedia(probe.file, probe.relative));
            } catch (...) {
                // An exception that left the thread function would end the program; stored here,
                // it surfaces in info() on the thread that asks.
                probe.promise.set_exception(std::current_exception());
            }
        }
    }

    std::map<std::string, std::size_t> index_;
    std::vector<std::unique_ptr<Probe>> probes_;
    std::atomic<std::size_t> next_ = 0;
    std::atomic<bool> stopping_ = false;
    std::vector<std::thread> threads_;  // last: they start once everything above exists
};

// Checks in order that the path is allowed, the file exists, it can be read and it holds video, so
// the error names the first thing that is wrong.
ClipSource clipSource(const RenderClip& clip, const fs::path& package, RecordingProbes& probes) {
    ClipSource source;
    source.relative = clip.relativeMediaPath.str();
    const std::string& relative = source.relative;
    // Resolving again here is what reports a refused path that RecordingProbes skipped, now with
    // the clip's title in the message.
    source.file = resolveInPackage(relative, package, "The recording of the clip \"" + clip.title.str() + "\"");
    std::error_code ec;
    // The error_code form does not throw: a path whose state cannot be read counts as missing.
    if (!fs::exists(source.file, ec)) throw PublishingPackError::missingMedia(relative);
    try {
        source.info = probes.info(source.file, relative);
    } catch (const MediaError& e) {
        // The probe runs at another moment than the check above, so a file can still be gone by
        // then; both cases give the same error.
        if (e.kind() == MediaError::Kind::notFound) throw PublishingPackError::missingMedia(relative);
        if (e.kind() == MediaError::Kind::notMedia) throw PublishingPackError::missingVideoTrack(relative);
        throw;
    }
    // A file that opens properly can still hold sound alone.
    if (!source.info.video) throw PublishingPackError::missingVideoTrack(relative);
    return source;
}

// Where a clip's footage goes and how it moves: the picture rectangle (the
// clip's creator scene, else above the footer band) and the clip's camera
// move over the `length` seconds from `cursor`.
FootagePlacement placedFootage(const RenderClip& clip, const ClipSource& source, const RenderTarget& target,
                               const QRectF& picture, const QSize& frame, double in, double cursor, double length) {
    FootagePlacement footage;
    // Both paths crop the footage to its picture area: footage that
    // overflows it (aspect fill, zoom, rotation) never shows in the
    // footer band or beside a creator scene's video rectangle.
    footage.viewport = pixelRect(picture) & QRect(QPoint(0, 0), frame);
    footage.file = source.file;
    footage.displayName = source.relative;
    footage.sourceStart = in;
    footage.pixelAspect = source.info.video->pixelAspect;
    const QTransform base = baseTransform(clip, target.aspect, *source.info.video, picture);
    const ClipMotionStyle style = clip.motionStyle.value_or(ClipMotionStyle::none);
    // A still clip gets one transform and no ramp.
    if (style == ClipMotionStyle::none) {
        footage.layer.startTransform = base;
    } else {
        // The progress values let a clip play part of a move: a push-in from 0.5 to 1 scales from
        // 1.08 to 1.16, and so carries on without a jump from a clip that ran from 0 to 0.5.
        const double ps = progressValue(clip.motionStartProgress, 0.0);
        const double pe = progressValue(clip.motionEndProgress, 1.0);
        // Base first, then motion: the move acts on footage already placed in the frame, about the
        // picture's centre.
        footage.layer.startTransform = base * motion(style, ps, picture);
        footage.layer.endTransform = base * motion(style, pe, picture);
        footage.layer.ramped = true;
        // The ramp is in timeline seconds, not in seconds of the recording.
        footage.layer.rampStart = cursor;
        footage.layer.rampDuration = length;
    }
    return footage;
}

// Dips of presets that dip to a colour, drawn without transitions: every
// clip but a scrolling ingredients scene fades in and out.
void addDips(FootagePlacement& footage, const RenderClip& clip, const VisualPreset& preset,
             const PresetSceneHooks& hooks, double cursor, double length) {
    const bool scrolls = clip.purpose == ShotPurpose::ingredients && preset.creativeLayout &&
                         hooks.scrollsIngredients && hooks.scrollsIngredients(*preset.creativeLayout, clip);
    // Written as a negation so that a NaN length leaves as well.
    if (scrolls || preset.transition != PresetTransition::dipToColour || !(length >= 0)) return;
    const double presetDuration = std::isfinite(preset.transitionDuration) ? preset.transitionDuration : 0.0;
    // At least 0.05 s, but never over half the clip, so the two fades cannot overlap. With a
    // preset duration of 0.5 s, a 4 s clip fades for 0.5 s at each end, and a 0.6 s clip for 0.3
    // s, the fades meeting in the middle. A clip of length 0 gets none.
    const double f = std::min(length * 0.5, std::max(presetDuration, 0.05));
    if (f > 0) {
        footage.layer.opacityRamps.push_back({cursor, f, 0.0, 1.0});
        footage.layer.opacityRamps.push_back({cursor + length - f, f, 1.0, 0.0});
    }
}

// The blend into the i-th clip where a shot begins, and the still its last
// frame leaves where the next shot begins.
void addTransition(FootagePlacement& footage, const RenderPlan& plan, const VisualPreset& preset, std::size_t i,
                   double in, double out, double length) {
    const RenderClip& clip = plan.clips[i];
    // Neighbouring clips of the same shot join without a blend, and the first clip has nothing to
    // blend from.
    const bool boundary = i >= 1 && plan.clips[i - 1].shotID != clip.shotID;
    footage.style = FootageTransitions::resolved(clip.transitionStyle, plan, preset);
    footage.transitionDuration = 0;
    if (boundary && footage.style != VideoTransitionStyle::cut) {
        // The clip's own duration goes before the plan's.
        const std::optional<double> chosen =
            clip.transitionDuration ? clip.transitionDuration : plan.transitionDuration;
        const double D = boundedDuration(chosen);
        // Limited to half of this clip and half of the one before. A wish of 1 s into a 1.2 s clip
        // after a 4 s one becomes 0.6 s, and a neighbour of length 0 reduces it to 0.
        footage.transitionDuration = std::min({D, length / 2, clipLength(plan.clips[i - 1]) / 2});
    }
    footage.blendsFromStill = boundary;
    // The same test as the next clip's boundary, seen from this side. The two must agree, or a
    // clip would blend from a still that was not captured.
    footage.capturesStill = i + 1 < plan.clips.size() && plan.clips[i + 1].shotID != clip.shotID;
    // One frame before the trim-out, as the clip ends there. A clip shorter than a frame uses its
    // first picture.
    footage.stillTime = std::max(in, out - frameDuration);
}

// An added voice-over or music track placed on the timeline up to
// `timelineEnd`, looped when it loops to fit, with its gain and fades;
// nothing when it is silent or falls outside the timeline.
std::optional<AudioMixTrack> addedTrack(const RenderAudioTrack& track, const fs::path& package, double timelineEnd) {
    // The negated comparison also treats a NaN volume as silent.
    if (track.isMuted || !(track.volume > 0)) return std::nullopt;
    const std::string relative = track.relativePath.str();
    const fs::path file = resolveInPackage(relative, package, "An added audio file");
    std::error_code ec;
    if (!fs::exists(file, ec)) throw PublishingPackError::missingMedia(relative);
    MediaInfo info;
    try {
        info = probeMedia(file, relative);
    } catch (const MediaError& e) {
        if (e.kind() == MediaError::Kind::notFound) throw PublishingPackError::missingMedia(relative);
        if (e.kind() == MediaError::Kind::notMedia)
            throw PublishingPackError::exportFailed("Added audio has no playable audio track: " + relative);
        throw;
    }
    if (!info.audio) throw PublishingPackError::exportFailed("Added audio has no playable audio track: " + relative);
    const double start = track.startTime.seconds();
    // A track that starts at or after the end of the timeline is skipped without an error, as is a
    // file with no known length.
    if (!std::isfinite(start) || !(timelineEnd - start > 0) || !(info.duration > 0)) return std::nullopt;
    const auto ranges = AspectVideoRenderer::audioKeptRanges(track, info.duration);
    if (ranges.empty()) return std::nullopt;

    AudioMixTrack mixTrack;
    double keptTotal = 0;
    for (const auto& [s, e] : ranges) keptTotal += e - s;
    // Only a looping track plays its ranges again, and only up to two minutes of kept sound is
    // cached.
    mixTrack.cacheSegments = track.loopToFit && keptTotal <= 120.0;
    double position = start;
    double placed = 0;
    // Each pass lays the kept ranges one after another. Ranges 0–2 and 5–8 looped from 1 to a
    // timeline end of 10 are placed at 1 and 3, then at 6 and 8, with the last one cut to 2 s: 9 s
    // placed in all.
    for (;;) {
        double placedThisPass = 0;
        for (const auto& [s, e] : ranges) {
            if (!(position < timelineEnd)) continue;
            // The piece that reaches the end of the timeline is shortened to stop exactly there.
            const double piece = std::min(e - s, timelineEnd - position);
            if (piece > 0) mixTrack.segments.push_back({file, relative, position, s, piece});
            position += piece;
            placed += piece;
            placedThisPass += piece;
        }
        // A pass that places nothing ends the loop too.
        if (!track.loopToFit || !(position < timelineEnd) || !(placedThisPass > 0)) break;
    }
    if (mixTrack.segments.empty()) return std::nullopt;

    GainEnvelope envelope;
    // Volume above 1 does not amplify.
    envelope.gain = static_cast<float>(std::min(track.volume, 1.0));
    // Each fade is held to half of the placed sound, so they cannot overlap: 4 s placed with two
    // fades of 3 s gives 2 s each, the second starting 2 s after the start.
    const double half = placed * 0.5;
    envelope.start = start;
    envelope.fadeIn = std::min(nonNegative(track.fadeInSeconds), half);
    envelope.fadeOut = std::min(nonNegative(track.fadeOutSeconds), half);
    // Worked out from the fade-out before that is rounded, so the start is rounded once and does
    // not carry the error of the length.
    envelope.fadeOutStart = on600(start + placed - envelope.fadeOut);
    envelope.fadeIn = on600(envelope.fadeIn);
    envelope.fadeOut = on600(envelope.fadeOut);
    mixTrack.envelope = envelope;
    return mixTrack;
}

// The composition of one target, as makeComposition makes it. With `first`,
// the first clip's movie starts opening as soon as its placement is known,
// while the other recordings are still being probed.
RenderComposition composeTarget(const RenderPlan& plan, const RenderTarget& target, const VisualPreset& preset,
                                const fs::path& package, const RenderOptions& options,
                                std::shared_ptr<OpeningReader>* first) {
    // Cancellation is checked here and before each added track, but not between clips.
    throwIfCancelled(options.stop);
    const PresetSceneHooks& hooks = options.scenes;
    checkRenderable(plan, target, preset, hooks);

    RenderComposition result;
    VideoComposition& video = result.video;
    video.width = static_cast<int>(target.width);
    video.height = static_cast<int>(target.height);
    const double W = video.width;
    const double H = video.height;
    video.transitions = FootageTransitions::active(plan);
    // The height left for footage above the preset's footer; it applies to every clip that gets no
    // creator scene rectangle.
    const double footerPicture = PresetRenderLayout::pictureHeight(preset, H);
    const double intro = on600(nonNegative(plan.introDurationSeconds));
    double cursor = intro;

    // A piece without footage is a gap in the timeline.
    if (intro > 0) video.pieces.push_back(VideoPiece{0.0, intro, std::nullopt});

    AudioMixTrack cameraSound;
    // Set for the camera sound only; the added tracks keep the default.
    cameraSound.silentOnError = true;

    // Must outlive the loop, which collects one result per clip. Leaving the function joins the
    // workers, also when a clip throws.
    RecordingProbes probes(plan, package);
    for (std::size_t i = 0; i < plan.clips.size(); ++i) {
        const RenderClip& clip = plan.clips[i];
        const ClipSource source = clipSource(clip, package, probes);

        // A take has nothing before its start: a negative trim-in plays from 0.
        const double in = std::max(clip.trimIn.seconds(), 0.0);
        const double out = clip.trimOut.seconds();
        const double length = out - in;
        const double duration = source.info.duration;
        // A trim-out may pass the reported duration by up to 0.5 s: for a 10 s recording 10.4 is
        // accepted and 10.6 refused. A duration of 0 or less turns this test off. Length 0 is
        // allowed, a negative one is not.
        if (!std::isfinite(in) || !std::isfinite(out) || (duration > 0 && out > duration + 0.5) || length < 0)
            throw MediaError(source.relative, "the chosen part " + secondsText(in) + "–" + secondsText(out) +
                                                  " s lies outside the recording (" + secondsText(duration) + " s)");

        // Sound goes at the same cursor as the picture, so a recording without audio leaves
        // silence there and the later clips stay in step.
        if (source.info.audio) cameraSound.segments.push_back({source.file, source.relative, cursor, in, length});

        QRectF picture(0, 0, W, footerPicture);
        if (preset.creativeLayout && hooks.sceneVideoRect) {
            if (auto rect = hooks.sceneVideoRect(*preset.creativeLayout, clip, QSizeF(W, H))) picture = *rect;
        }
        FootagePlacement footage =
            placedFootage(clip, source, target, picture, QSize(video.width, video.height), in, cursor, length);
        // Dips and transitions exclude each other for the whole plan, not clip by clip.
        if (!video.transitions) {
            addDips(footage, clip, preset, hooks, cursor, length);
        } else {
            addTransition(footage, plan, preset, i, in, out, length);
        }

        // Has to come before the next line, which moves the footage away. Only a clip that starts
        // within the preroll is opened ahead, and no more are tried once a reader is held.
        if (first && !*first && cursor <= RenderPipeline::prerollSeconds) *first = RenderPipeline::openAhead(footage);
        video.pieces.push_back(VideoPiece{cursor, length, std::move(footage)});
        cursor += length;
    }

    const double outro = on600(nonNegative(plan.outroDurationSeconds));
    if (outro > 0) {
        video.pieces.push_back(VideoPiece{cursor, outro, std::nullopt});
        cursor += outro;
    }
    video.duration = cursor;
    // Written as a negation so that a NaN total is refused too.
    if (!(cursor <= AspectVideoRenderer::maximumDurationSeconds))
        throw PublishingPackError::exportFailed(
            "The video would last longer than 24 hours. Check the trims and the "
            "slide times of the project.");

    if (!cameraSound.segments.empty()) result.sound.push_back(std::move(cameraSound));

    // Added voice-over and music.
    for (const RenderAudioTrack& track : plan.audioTracks) {
        if (track.isMuted || !(track.volume > 0)) continue;
        throwIfCancelled(options.stop);
        // The cursor is now past the outro, so added tracks can play over the intro and the outro
        // as well as the clips.
        if (auto mixTrack = addedTrack(track, package, cursor)) result.sound.push_back(std::move(*mixTrack));
    }
    return result;
}

}  // namespace

RenderComposition AspectVideoRenderer::makeComposition(const RenderPlan& plan, const RenderTarget& target,
                                                       const VisualPreset& preset, const fs::path& package,
                                                       const RenderOptions& options) {
    // Without a place for a reader no movie is opened ahead.
    return composeTarget(plan, target, preset, package, options, nullptr);
}

namespace {

// What a render throws for a failure of its pipeline.
[[noreturn]] void rethrowRenderError(const std::exception_ptr& error) {
    // Only the two encoder errors are translated. Anything else leaves the try block as it came,
    // so the function never returns.
    try {
        std::rethrow_exception(error);
    } catch (const EncoderUnavailableError&) {
        throw PublishingPackError::cannotCreateExporter();
    } catch (const EncodeError& e) {
        throw PublishingPackError::exportFailed(e.what());
    }
}

TargetRenderError targetError(std::size_t target, const std::exception_ptr& error) {
    // Translates the error first and then takes the message from the result, so the text matches
    // the cause it carries. The default text remains for something thrown that is not a
    // std::exception.
    std::exception_ptr cause;
    try {
        rethrowRenderError(error);
    } catch (...) {
        cause = std::current_exception();
    }
    std::string message = "The render failed.";
    try {
        std::rethrow_exception(cause);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {}
    return TargetRenderError(target, cause, message);
}

}  // namespace

void AspectVideoRenderer::render(const RenderPlan& plan, const RenderTarget& target, const VisualPreset& preset,
                                 const fs::path& package, const fs::path& output, const RenderOptions& options) {
    std::shared_ptr<OpeningReader> first;
    RenderComposition composition = composeTarget(plan, target, preset, package, options, &first);

    // Owned here because the pipeline takes a bare pointer; it has to live until run returns.
    std::unique_ptr<FrameOverlay> overlay;
    if (options.scenes.makeOverlay) overlay = options.scenes.makeOverlay(plan, target, preset, package);

    RenderPipelineOptions pipeline;
    pipeline.stop = options.stop;
    pipeline.progress = options.progress;
    pipeline.overlay = overlay.get();
    pipeline.aspect = target.aspect;
    pipeline.videoBitrate = target.bitrate;
    pipeline.composeThreads = options.composeThreads;
    pipeline.firstReader = std::move(first);
    if (options.beforeEncodingFrame)
        pipeline.beforeEncodingFrame = [&](int64_t frame) { options.beforeEncodingFrame(target.aspect, frame); };
    try {
        RenderPipeline::run(composition.video, std::move(composition.sound), output, pipeline);
    } catch (const CancellationError&) {
        // Cancellation goes to the caller as it is. Errors of types not listed here pass unchanged
        // too, such as a MediaError.
        throw;
    } catch (const EncoderUnavailableError&) {
        rethrowRenderError(std::current_exception());
    } catch (const EncodeError&) {
        rethrowRenderError(std::current_exception());
    }
}

void AspectVideoRenderer::renderAll(const RenderPlan& plan, const std::vector<RenderTarget>& targets,
                                    const VisualPreset& preset, const fs::path& package,
                                    const std::vector<fs::path>& outputs, const RenderOptions& options) {
    // Outputs are matched to targets by position, so the counts must agree before anything else is
    // done.
    if (targets.size() != outputs.size()) throw std::invalid_argument("Every target needs one output file.");
    throwIfCancelled(options.stop);

    // Every target's checks and placements before any frame is drawn.
    // The first target is in the first pass: its first movie opens while
    // the compositions are made.
    std::shared_ptr<OpeningReader> first;
    // The passes below keep pointers into these compositions, so the list is filled completely
    // before the first pass and does not grow afterwards.
    std::vector<RenderComposition> compositions;
    std::vector<std::unique_ptr<FrameOverlay>> overlays;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        try {
            compositions.push_back(
                composeTarget(plan, targets[i], preset, package, options, i == 0 ? &first : nullptr));
            // An empty hook still adds a null entry, which keeps the overlays in step with the
            // target indices.
            overlays.push_back(
                options.scenes.makeOverlay ? options.scenes.makeOverlay(plan, targets[i], preset, package) : nullptr);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Wraps the failure with this target's index; cancellation above is left unwrapped.
            throw targetError(i, std::current_exception());
        }
    }

    // Targets that need the same decoded pictures share one pass; the sound
    // of a plan is the same in every target.
    std::vector<std::vector<std::size_t>> passes;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        auto alike = std::find_if(passes.begin(), passes.end(), [&](const std::vector<std::size_t>& pass) {
            // Comparing with a pass's first member is enough to place a target. Target 0 always
            // opens the first pass, which is why its opened movie can go there.
            return RenderPipeline::decodesAlike(compositions[pass.front()].video, compositions[i].video);
        });
        if (alike != passes.end())
            alike->push_back(i);
        else
            passes.push_back({i});
    }

    // Progress is weighted by frames over all targets, not by passes.
    int64_t total = 0;
    for (const RenderComposition& c : compositions) total += c.video.frameCount();
    int64_t done = 0;
    for (const std::vector<std::size_t>& pass : passes) {
        std::vector<RenderOutput> passOutputs;
        int64_t passFrames = 0;
        for (std::size_t i : pass) {
            RenderOutput output;
            output.composition = &compositions[i].video;
            output.file = outputs[i];
            output.overlay = overlays[i].get();
            output.aspect = targets[i].aspect;
            output.videoBitrate = targets[i].bitrate;
            passOutputs.push_back(output);
            passFrames += compositions[i].video.frameCount();
        }
        SharedRenderOptions shared;
        shared.stop = options.stop;
        shared.composeThreads = options.composeThreads;
        // The first pass takes the opened reader and leaves null for any later one.
        shared.firstReader = std::exchange(first, nullptr);
        if (options.progress) {
            shared.progress = [&](double share) {
                // Two targets of 300 frames in separate passes, halfway through the second: (300 +
                // 0.5 × 300) / 600 = 0.75.
                options.progress((static_cast<double>(done) + share * static_cast<double>(passFrames)) /
                                 static_cast<double>(total));
            };
        }
        if (options.beforeEncodingFrame) {
            shared.beforeEncodingFrame = [&](std::size_t output, int64_t frame) {
                // The pipeline numbers outputs within the pass; pass[output] turns that into the
                // index among all targets, as it also does for errors below.
                options.beforeEncodingFrame(targets[pass[output]].aspect, frame);
            };
        }
        try {
            // Each target belongs to one pass, so this sound is moved out only once. The sound of
            // the pass's other targets is not used.
            RenderPipeline::runShared(passOutputs, std::move(compositions[pass.front()].sound), shared);
        } catch (const OutputRenderError& e) {
            throw targetError(pass[e.output()], e.cause());
        }
        done += passFrames;
    }
}

}  // namespace ovenquill
