/*
 * Turns edit choices into preview data: segments that map preview time to take time, a still
 * picture, transforms that place and move a picture, and a render plan cut down to two clips.
 * These parts keep no shared state and do not call one another. Range ends, zooms, angles, sizes
 * and durations that are out of range or not finite are skipped, clamped or replaced. A take
 * without video and a plan without two shots are reported by throwing, whereas a failed still is
 * just a null image.
 */
#include "OvenquillExport/PreviewCompositions.h"

#include "OvenquillCore/VideoFramingGeometry.h"
#include "OvenquillExport/PublishingPackError.h"
#include "OvenquillExport/RenderPlanner.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace fs = std::filesystem;

namespace {

// Rounds to the nearest 1/600 s: 1.001 s is 600.6 ticks, so it becomes 601/600 s.
double on600(double seconds) { return std::round(seconds * 600.0) / 600.0; }

// Below `low` gives `low`; above `high`, or not a number, gives `high`.
double limit(double value, double low, double high) {
    // Tested first because std::clamp would hand a NaN straight back, both of its comparisons
    // being false.
    if (std::isnan(value)) return high;
    return std::clamp(value, low, high);
}

}  // namespace

ClipPreviewSource ClipPreviewSource::make(const fs::path& file, const std::vector<ClipPreviewRange>& ranges) {
    const std::string name = file.filename().string();
    MediaInfo info;
    try {
        info = probeMedia(file, name);
    } catch (const MediaError& e) {
        // These two kinds get the same error as a readable file that has only audio; other media
        // errors pass through unchanged.
        if (e.kind() == MediaError::Kind::notMedia || e.kind() == MediaError::Kind::noTrack)
            throw PublishingPackError::missingVideoTrack(name);
        throw;
    }
    if (!info.video) throw PublishingPackError::missingVideoTrack(name);
    ClipPreviewSource source;
    source.video_ = *info.video;
    source.hasAudio_ = info.audio.has_value();
    source.segments_ = join(ranges);
    return source;
}

// The cursor is the sum of the lengths kept so far, so the segments are gapless and in the order
// given, even if ranges overlap or go back in time. Ranges 1 to 3 and 5 to 6 give segments at 0
// (source 1, length 2) and 2 (source 5, length 1).
std::vector<ClipPreviewSource::Segment> ClipPreviewSource::join(const std::vector<ClipPreviewRange>& ranges) {
    std::vector<Segment> segments;
    double cursor = 0;
    for (const ClipPreviewRange& r : ranges) {
        if (!(r.end > r.start) || !std::isfinite(r.start) || !std::isfinite(r.end)) continue;
        const double start = on600(r.start);
        // The length is rounded by itself, not taken from two rounded ends, so timeline positions
        // advance by whole ticks.
        const double length = on600(r.end - r.start);
        // A range shorter than half a tick has rounded to 0 here; dropping it keeps every segment
        // longer than zero.
        if (!(length > 0)) continue;
        segments.push_back({cursor, start, length});
        cursor += length;
    }
    return segments;
}

double ClipPreviewSource::duration() const {
    return segments_.empty() ? 0.0 : segments_.back().timelineStart + segments_.back().duration;
}

std::optional<double> ClipPreviewSource::sourceTime(double seconds) const {
    // Written as a negation so that NaN is refused along with negative times.
    if (!(seconds >= 0)) return std::nullopt;
    // The segments are gapless and ascending, so the first one ending after the time is the right
    // one and its start needs no test. A time exactly on a join belongs to the later segment: with
    // the ranges 1 to 3 and 5 to 6, preview time 2 gives source time 5.
    for (const Segment& s : segments_)
        if (seconds < s.timelineStart + s.duration) return s.sourceStart + (seconds - s.timelineStart);
    return std::nullopt;
}

QImage takeStill(const fs::path& file, QSize size) {
    try {
        VideoFrameReader reader(file, file.filename().string(), 1);
        const auto frame = reader.frameAt(0);
        if (!frame) return {};
        FrameConverter converter;
        QImage picture;
        converter.toImage(*frame, picture);
        const VideoTrackInfo& info = reader.info();
        // Qt applies the left factor first, so pixels are stretched to their true shape before the
        // track's own transform turns them.
        QTransform upright = QTransform::fromScale(info.pixelAspect, 1) * info.preferredTransform;
        const QRectF bounds = upright.mapRect(QRectF(0, 0, picture.width(), picture.height()));
        // The larger ratio fills both sides and lets the other overflow. A 1920 by 1080 picture in
        // a 300 by 300 still takes 300/1080, so it is about 533 wide and its sides are cropped.
        // The lower bound of 1 prevents a division by zero.
        const double scale =
            std::max(size.width() / std::max(bounds.width(), 1.0), size.height() / std::max(bounds.height(), 1.0));
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::black);
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Painter steps act on the picture in reverse order: it is made upright, its centre goes
        // to the origin, it is scaled, and then it moves to the middle of the output.
        painter.translate(size.width() / 2.0, size.height() / 2.0);
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
        painter.setTransform(upright, true);
        painter.drawImage(0, 0, picture);
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

QSize PreviewFraming::renderSize(const PreviewFramingInput& input) {
    // The finite test precedes the clamp, so infinity gives 1 rather than 16384, and the cast
    // never sees a NaN. Fractions are cut off.
    auto side = [](double v) { return static_cast<int>(std::clamp(std::isfinite(v) ? v : 1.0, 1.0, 16384.0)); };
    return QSize(side(input.targetWidth), side(input.targetHeight));
}

LayerPlacement PreviewFraming::placement(const VideoTrackInfo& video, const PreviewFramingInput& input,
                                         double duration) {
    const QSize size = renderSize(input);
    const double W = size.width(), H = size.height();
    const double zoom = limit(input.digitalZoomFactor, 1, 2.5);
    const double formatScale = limit(input.formatScale, 1, 3);
    const double angle = limit(input.rotationDegrees, -20, 20) * M_PI / 180.0;

    const QTransform& preferred = video.preferredTransform;
    // A rotating track transform can leave the picture at negative coordinates, so base first
    // moves this rectangle's corner back to the origin.
    const QRectF oriented = preferred.mapRect(QRectF(0, 0, video.naturalWidth(), video.naturalHeight()));
    const VideoFramingLayout L =
        VideoFramingGeometry::layout(std::abs(oriented.width()), std::abs(oriented.height()), W, H, zoom * formatScale,
                                     input.formatOffsetX, input.formatOffsetY);
    const double cx = W / 2 + L.horizontalShift;
    const double cy = H / 2 - L.verticalShift;
    const double c = std::cos(angle), s = std::sin(angle);
    // Factors apply from left to right: orient, return to the origin, scale, centre with the
    // layout's shifts, then rotate. The rotation turns about (cx, cy), the shifted centre of the
    // picture, so changing the angle does not move the picture off its place.
    const QTransform base = preferred * QTransform::fromTranslate(-oriented.left(), -oriented.top()) *
                            QTransform::fromScale(L.scale, L.scale) *
                            QTransform::fromTranslate((W - L.scaledWidth) / 2 + L.horizontalShift,
                                                      (H - L.scaledHeight) / 2 - L.verticalShift) *
                            QTransform::fromTranslate(-cx, -cy) * QTransform(c, s, -s, c, 0, 0) *
                            QTransform::fromTranslate(cx, cy);

    // Scales about the centre of the frame, then slides sideways by tx pixels. It is applied after
    // base, so the slide stays horizontal in the frame even when the clip is rotated.
    auto motion = [&](double scale, double tx) {
        return QTransform::fromTranslate(-W / 2, -H / 2) * QTransform::fromScale(scale, scale) *
               QTransform::fromTranslate(W / 2, H / 2) * QTransform::fromTranslate(tx, 0);
    };
    LayerPlacement placement;
    placement.startTransform = base;
    switch (input.motionStyle) {
        case ClipMotionStyle::none:
            return placement;
        case ClipMotionStyle::gentlePushIn:
            placement.startTransform = base * motion(1.0, 0);
            placement.endTransform = base * motion(1.16, 0);
            break;
        case ClipMotionStyle::gentlePullOut:
            placement.startTransform = base * motion(1.16, 0);
            placement.endTransform = base * motion(1.16 - 0.16, 0);
            break;
        case ClipMotionStyle::panLeft:
            // Scaling by 1.1 gives 5% of the width to spare on each side, more than the 3.5%
            // slide. At a width of 1080 that is 54 pixels against 37.8, so a picture that fills
            // the frame unrotated keeps its edges outside it.
            placement.startTransform = base * motion(1.1, 0.035 * W);
            placement.endTransform = base * motion(1.1, -0.035 * W);
            break;
        case ClipMotionStyle::panRight:
            placement.startTransform = base * motion(1.1, -0.035 * W);
            placement.endTransform = base * motion(1.1, 0.035 * W);
            break;
    }
    placement.ramped = true;
    placement.rampStart = 0;
    placement.rampDuration = std::isfinite(duration) ? std::max(0.0, duration) : 0.0;
    return placement;
}

RenderPlan TransitionPreviewPlan::make(const ProductionProject& original, const VisualPreset& preset,
                                       const std::optional<Uuid>& incomingShotID, VideoTransitionStyle style,
                                       double duration, VideoAspect aspect) {
    const double bounded = std::isfinite(duration) ? std::clamp(duration, 0.15, 1.2) : 0.45;
    const bool themeDefault = style == VideoTransitionStyle::themeDefault;
    ProductionProject project = original;
    EditDecision* incoming = nullptr;
    if (incomingShotID)
        for (EditDecision& d : project.editDecisions)
            if (d.shotID == *incomingShotID) {
                incoming = &d;
                break;
            }
    // The choice is stored before planning so that the planner works with it. A shot's own
    // decision takes it if there is one; otherwise the project-wide style does, on the copy only.
    if (incoming) {
        incoming->transitionStyle = themeDefault ? std::nullopt : std::optional(style);
        incoming->transitionDuration = themeDefault ? std::nullopt : std::optional(bounded);
    } else {
        project.style.transitionStyle = style;
        project.style.transitionDuration = bounded;
    }
    RenderPlan plan = RenderPlanner::makePlan(project, preset);

    std::vector<RenderClip> pair;
    if (incomingShotID) {
        // Stops at the shot's first clip, so the clip before it belongs to another shot. If the
        // shot opens the plan, the pair stays empty and the fallback below chooses.
        for (std::size_t i = 0; i < plan.clips.size(); ++i) {
            if (plan.clips[i].shotID != *incomingShotID) continue;
            if (i > 0) pair = {plan.clips[i - 1], plan.clips[i]};
            break;
        }
    }
    // Starts the pair again with the first clips of two different shots, in plan order.
    // Instruction clips are tried alone first, then clips of any purpose.
    auto collect = [&](bool instructionsOnly) {
        pair.clear();
        for (const RenderClip& c : plan.clips) {
            if (pair.size() == 2) break;
            if (instructionsOnly && c.purpose != ShotPurpose::instruction) continue;
            if (std::any_of(pair.begin(), pair.end(), [&](const RenderClip& p) { return p.shotID == c.shotID; }))
                continue;
            pair.push_back(c);
        }
    };
    if (pair.size() != 2) collect(true);
    if (pair.size() < 2) collect(false);
    if (pair.size() != 2)
        throw PublishingPackError::exportFailed("Select footage for two different shots to preview a transition.");

    // The outgoing shot may be cut into several clips, and the join should leave from its last
    // one: with clips A1, A2, B the pair A1, B becomes A2, B.
    for (auto it = plan.clips.rbegin(); it != plan.clips.rend(); ++it)
        if (it->shotID == pair[0].shotID) {
            pair[0] = *it;
            break;
        }

    // Keeps at most 2.4 s on each side of the join and cuts the motion progress in proportion, so
    // the movement keeps its speed. For a clip from 1 to 7 s with progress 0 to 1, part is 0.4: as
    // the outgoing clip it starts at 4.6 s with progress 0.6, as the incoming one it ends at 3.4 s
    // with progress 0.4.
    for (int k = 0; k < 2; ++k) {
        RenderClip& clip = pair[static_cast<std::size_t>(k)];
        const double in = clip.trimIn.seconds(), out = clip.trimOut.seconds();
        const double length = out - in;
        const double keep = std::min(length, 2.4);
        const double u = clip.motionStartProgress.value_or(0);
        const double v = clip.motionEndProgress.value_or(1);
        const double part = keep * (v - u) / std::max(length, 0.001);
        if (k == 0) {
            clip.trimIn = MediaTime::fromSeconds(out - keep);
            clip.motionStartProgress = v - part;
        } else {
            clip.trimOut = MediaTime::fromSeconds(in + keep);
            clip.motionEndProgress = u + part;
            clip.transitionStyle = themeDefault ? std::nullopt : std::optional(style);
            clip.transitionDuration = themeDefault ? std::nullopt : std::optional(bounded);
        }
    }

    plan.clips = pair;
    plan.introDurationSeconds = 0;
    plan.outroDurationSeconds = 0;
    plan.audioTracks.clear();
    const PixelSize px = pixelSize(aspect);
    // Fits the format into a 640 by 640 box without changing its shape: 1080 by 1920 becomes 360
    // by 640. Each side is then cut down to an even number, never below 2.
    const double f = std::min(640.0 / px.width, 640.0 / px.height);
    auto even = [](double v) { return std::max<int64_t>(2, static_cast<int64_t>(v) / 2 * 2); };
    plan.targets = {RenderTarget{aspect, even(px.width * f), even(px.height * f), 2'000'000}};
    return plan;
}

}  // namespace ovenquill
