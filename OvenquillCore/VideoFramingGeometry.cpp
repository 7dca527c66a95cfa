/*
 * Computes how a source picture is scaled and shifted to cover a target frame. Inputs are first
 * made finite and brought into range, then the scale gives the scaled size, the size gives the
 * overflow, and the overflow limits the shift. The result depends on the arguments alone.
 */
#include "OvenquillCore/VideoFramingGeometry.h"

#include <algorithm>
#include <cmath>

namespace ovenquill {

namespace {

double atLeastOnePixel(double size) { return std::isfinite(size) && size > 1 ? size : 1; }

double clampedOffset(double offset) {
    // std::clamp would let NaN through; infinities are left to it and become -1 or 1.
    if (std::isnan(offset)) return 0;
    return std::clamp(offset, -1.0, 1.0);
}

// offset x half overflow, without 0 x infinity turning into NaN.
double shift(double offset, double halfOverflow) { return offset == 0 ? 0 : offset * halfOverflow; }

}  // namespace

VideoFramingLayout VideoFramingGeometry::layout(double sourceWidth, double sourceHeight, double targetWidth,
                                                double targetHeight, double zoom, double offsetX, double offsetY) {
    const double sw = atLeastOnePixel(sourceWidth);
    const double sh = atLeastOnePixel(sourceHeight);
    const double tw = atLeastOnePixel(targetWidth);
    const double th = atLeastOnePixel(targetHeight);

    // The larger ratio covers both axes. A 1920x1080 source in a 1080x1920 frame has ratios 0.5625
    // and 1.778, so it is scaled by 1.778 to about 3413x1920.
    const double fill = std::max(tw / sw, th / sh);
    const double z = std::isfinite(zoom) && zoom >= 1 ? zoom : 1;

    VideoFramingLayout out;
    out.scale = fill * z;
    out.scaledWidth = sw * out.scale;
    out.scaledHeight = sh * out.scale;
    // Half the excess lies on either side of the centred picture: (3413 - 1080) / 2 is about 1167,
    // so offset 0.5 shifts by about 583. The lower bound of 0 absorbs a size rounded just below
    // the target's.
    const double halfOverflowX = std::max((out.scaledWidth - tw) * 0.5, 0.0);
    const double halfOverflowY = std::max((out.scaledHeight - th) * 0.5, 0.0);
    out.horizontalShift = shift(clampedOffset(offsetX), halfOverflowX);
    out.verticalShift = shift(clampedOffset(offsetY), halfOverflowY);
    return out;
}

}  // namespace ovenquill
