#pragma once

// What the editor's players show: a take played as edited (its kept ranges
// end to end), one clip framed for an output aspect as the export frames it,
// a two-clip plan that previews one join with a chosen transition, and a
// take's first picture as its cards show it.

#include "OvenquillCore/Project.h"
#include "OvenquillExport/FrameCompositor.h"
#include "OvenquillExport/MediaDecoder.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillPresets/Preset.h"

#include <QSize>
#include <QTransform>

#include <filesystem>
#include <optional>
#include <vector>

namespace ovenquill {

// A stretch of a take's media, in seconds; used only when end > start.
struct ClipPreviewRange {
    double start = 0;
    double end = 0;
    friend bool operator==(const ClipPreviewRange&, const ClipPreviewRange&) = default;
};

// The kept ranges of one take joined without gaps.
class ClipPreviewSource {
public:
    struct Segment {
        double timelineStart = 0;  // seconds in the preview
        double sourceStart = 0;    // seconds in the take
        double duration = 0;
    };

    // Reads the take's header. Throws PublishingPackError missingVideoTrack
    // (with the file name) for a file without video, MediaError for a file
    // that cannot be read.
    static ClipPreviewSource make(const std::filesystem::path& file, const std::vector<ClipPreviewRange>& ranges);
    // The ranges joined from 0, each end on the 1/600 s grid; empty ranges
    // and ranges that are not numbers are left out.
    static std::vector<Segment> join(const std::vector<ClipPreviewRange>& ranges);

    const std::vector<Segment>& segments() const { return segments_; }
    double duration() const;
    bool hasAudio() const { return hasAudio_; }
    const VideoTrackInfo& video() const { return video_; }
    // The time in the take shown at `seconds` of the preview; nothing before
    // 0 or from the end on.
    std::optional<double> sourceTime(double seconds) const;

private:
    std::vector<Segment> segments_;
    VideoTrackInfo video_;
    bool hasAudio_ = false;
};

struct PreviewFramingInput {
    double targetWidth = 1;
    double targetHeight = 1;
    double digitalZoomFactor = 1;
    double rotationDegrees = 0;
    double formatScale = 1;
    double formatOffsetX = 0;
    double formatOffsetY = 0;
    ClipMotionStyle motionStyle = ClipMotionStyle::none;
};

class PreviewFraming {
public:
    PreviewFraming() = delete;
    // The preview's pixel size: each side at least 1.
    static QSize renderSize(const PreviewFramingInput& input);
    // Where the picture of `video` goes over a preview lasting `duration`
    // seconds (the transform ramps over the whole preview when the clip moves).
    static LayerPlacement placement(const VideoTrackInfo& video, const PreviewFramingInput& input, double duration);
};

// The picture of a take at time 0, upright, scaled to fill `size` and cropped
// at its centre, on black; null when the file has no readable picture.
// Blocks while it decodes.
QImage takeStill(const std::filesystem::path& file, QSize size);

class TransitionPreviewPlan {
public:
    TransitionPreviewPlan() = delete;
    // Throws PublishingPackError exportFailed when the plan has no two
    // clips of different shots. The project is not changed.
    static RenderPlan make(const ProductionProject& project, const VisualPreset& preset,
                           const std::optional<Uuid>& incomingShotID, VideoTransitionStyle style, double duration,
                           VideoAspect aspect);
};

}  // namespace ovenquill
