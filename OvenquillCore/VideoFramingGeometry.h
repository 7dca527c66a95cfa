#pragma once

// The one rule that decides how a recorded picture fills an output frame of
// another shape: scaled to cover the whole frame (aspect fill), optionally
// zoomed further, then slid within the part that overflows the frame. The
// renderer and the editor's cropped preview both use it, so what the user sees
// while reframing is what the export produces.
//
// Placing the picture, in the target frame's own coordinates: move the
// oriented source to the origin, scale it by `scale`, then translate it by
//   ((tw - scaledWidth) * 0.5 + horizontalShift, (th - scaledHeight) * 0.5 - verticalShift)
// (the horizontal shift is added, the vertical shift subtracted). The
// straightening rotation goes last, around the point
//   (tw * 0.5 + horizontalShift, th * 0.5 - verticalShift).

#include <cstddef>
#include <functional>

namespace ovenquill {

// All values in pixels of the target frame.
struct VideoFramingLayout {
    double scale = 0;            // factor applied to the source picture
    double scaledWidth = 0;      // width of the scaled picture, at least the target's
    double scaledHeight = 0;     // height of the scaled picture, at least the target's
    double horizontalShift = 0;  // along x from the centred position
    double verticalShift = 0;    // from the centred position, positive against the target's y axis

    friend bool operator==(const VideoFramingLayout&, const VideoFramingLayout&) = default;
};

class VideoFramingGeometry {
public:
    VideoFramingGeometry() = delete;

    // Sizes not greater than 1 count as 1; zoom below 1 counts as 1; offsets
    // are clamped to -1 ... 1. An offset of +-1 brings one edge of the scaled
    // picture exactly to the matching edge of the frame; along an axis where
    // the picture does not overflow the shift is 0. Never fails: a size or
    // zoom that is not finite counts as 1 and an offset that is not a number
    // as 0, so the result is finite for any finite or non-finite input short
    // of sizes and zooms so large that their product overflows.
    static VideoFramingLayout layout(double sourceWidth, double sourceHeight, double targetWidth, double targetHeight,
                                     double zoom, double offsetX, double offsetY);
};

}  // namespace ovenquill

template <>
struct std::hash<ovenquill::VideoFramingLayout> {
    std::size_t operator()(const ovenquill::VideoFramingLayout& l) const noexcept {
        std::size_t h = 0;
        for (double d : {l.scale, l.scaledWidth, l.scaledHeight, l.horizontalShift, l.verticalShift}) {
            // 0 and -0 are equal, so they hash alike.
            std::size_t e = std::hash<double>{}(d == 0 ? 0.0 : d);
            h ^= e + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        }
        return h;
    }
};
