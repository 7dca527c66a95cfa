/*
 * Draws one output frame of a composition: the current piece's footage, placed, cropped to its
 * picture area and, during a transition, blended with a still of the clip before. compose() paints
 * into an image; composeDirect() scales the source's planes straight into a 4:2:0 frame, and
 * returns false where planDirect() rules that out, so that the caller can fall back on compose().
 * captureStill(), refitStill() and stillPlanes() prepare the still that both paths take. The
 * members picture_, incoming_, patches_ and directScaler_ are working storage reused from call to
 * call, so calls on one compositor must not overlap.
 */
#include "OvenquillExport/FrameCompositor.h"

#include "OvenquillExport/FootageTransitions.h"
#include "OvenquillExport/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace ovenquill {

namespace {

double clamp01(double x) {
    if (!(x > 0.0)) return 0.0;
    return std::min(x, 1.0);
}

double lerp(double a, double b, double p) { return a + (b - a) * p; }

constexpr QRgb opaqueBlack = 0xff000000u;

// Makes `image` a private, padded image of `size`. Its pixels are left as
// they were when it already was one: the caller draws or clears every pixel.
void prepareImage(QImage& image, QSize size) {
    // A QImage that shares its pixels would copy them on the first write, a waste for pixels about
    // to be replaced, so a shared one is exchanged for a new one. The stride test checks the
    // padding: rows must be a multiple of 64 bytes apart.
    if (image.size() != size || image.format() != QImage::Format_ARGB32_Premultiplied || !image.isDetached() ||
        image.bytesPerLine() % 64 != 0) {
        image = raster::makeImage(size.width(), size.height());
    }
}

// Fills the parts of `image` outside `area` with black.
void fillOutside(QImage& image, const QRect& area) {
    const QRect all = image.rect();
    const QRect inside = area & all;
    if (inside.isEmpty()) {
        raster::fill(image, all, opaqueBlack);
        return;
    }
    // QRect's bottom() and right() are the last row and column inside, hence the + 1 and - 1. With
    // a 1080 × 608 area at top 656 of a 1920-high image, bottom() is 1263, so the lower strip
    // starts at 1264 and is 656 high. The side strips span just the area's own rows, so the four
    // strips do not overlap.
    raster::fill(image, QRect(0, 0, all.width(), inside.top()), opaqueBlack);
    raster::fill(image, QRect(0, inside.bottom() + 1, all.width(), all.height() - inside.bottom() - 1), opaqueBlack);
    raster::fill(image, QRect(0, inside.top(), inside.left(), inside.height()), opaqueBlack);
    raster::fill(image, QRect(inside.right() + 1, inside.top(), all.width() - inside.right() - 1, inside.height()),
                 opaqueBlack);
}

// Black in BT.709 limited range.
constexpr uint8_t blackLuma = 16;
// Chroma is stored around 128, so this value means no colour.
constexpr uint8_t blackChroma = 128;

// Fills what lies outside [left, right) × [top, bottom) of a 4:2:0 picture
// with black; the coordinates are even.
void fillYuvOutside(AVFrame* frame, int left, int top, int right, int bottom) {
    // The two chroma planes have half the width and height, so the edges are halved for them; an
    // odd edge would not match the luma plane. When the four edges are 0, every row counts as
    // below the area and the whole picture turns black.
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const uint8_t value = plane == 0 ? blackLuma : blackChroma;
        const int w = frame->width >> shift;
        const int h = frame->height >> shift;
        const int l = left >> shift, r = right >> shift, t = top >> shift, b = bottom >> shift;
        for (int y = 0; y < h; ++y) {
            uint8_t* line = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
            if (y < t || y >= b) {
                std::memset(line, value, static_cast<std::size_t>(w));
                continue;
            }
            if (l > 0) std::memset(line, value, static_cast<std::size_t>(l));
            if (r < w) std::memset(line + r, value, static_cast<std::size_t>(w - r));
        }
    }
}

// The nearest even number.
int nearestEven(double x) { return static_cast<int>(std::lround(x / 2.0)) * 2; }

// Mixes the 4:2:0 picture `still` (the area's size) into the area of
// `frame` (even edges): each sample becomes the frame's with `weight` / 256
// and the still's with the rest.
void mixIntoArea(AVFrame* frame, const QRect& area, const AVFrame& still, int weight) {
    // The weights add up to 256, so the shift by 8 divides by their sum and the 128 rounds to
    // nearest. With weight 64, a frame sample of 200 and a still sample of 100 give (12800 + 19200
    // + 128) >> 8 = 125. The result cannot exceed 255.
    const unsigned keep = static_cast<unsigned>(std::clamp(weight, 0, 256));
    const unsigned rest = 256u - keep;
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const int w = area.width() >> shift;
        const int h = area.height() >> shift;
        for (int y = 0; y < h; ++y) {
            uint8_t* out = frame->data[plane] +
                           static_cast<std::ptrdiff_t>((area.top() >> shift) + y) * frame->linesize[plane] +
                           (area.left() >> shift);
            const uint8_t* in = still.data[plane] + static_cast<std::ptrdiff_t>(y) * still.linesize[plane];
            // At weight 0 the frame's samples do not count, so the still's row is copied.
            if (keep == 0) {
                std::memcpy(out, in, static_cast<std::size_t>(w));
                continue;
            }
            for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>((out[x] * keep + in[x] * rest + 128u) >> 8);
        }
    }
}

}  // namespace

// Blends the six affine elements one by one and holds the start before the ramp and the end after
// it. With a ramp from scale 1 to 1.2 that starts at 10 s and lasts 4 s, t = 11 gives p = 0.25 and
// scale 1.05. A ramp without a duration stays at the start transform.
QTransform LayerPlacement::transformAt(double t) const {
    if (!ramped) return startTransform;
    const double p = rampDuration > 0 ? clamp01((t - rampStart) / rampDuration) : 0.0;
    const QTransform& a = startTransform;
    const QTransform& b = endTransform;
    return QTransform(lerp(a.m11(), b.m11(), p), lerp(a.m12(), b.m12(), p), lerp(a.m21(), b.m21(), p),
                      lerp(a.m22(), b.m22(), p), lerp(a.dx(), b.dx(), p), lerp(a.dy(), b.dy(), p));
}

// The ramps must be sorted by start, because the search stops at the first one still to come.
// Before the first ramp the opacity is 1; after a ramp its end value holds until the next begins.
// A ramp from 1 to 0 at 2 s lasting 1 s gives 0.75 at 2.25 s and 0 at 3.5 s. A ramp without a
// duration is a jump at its start.
double LayerPlacement::opacityAt(double t) const {
    double opacity = 1.0;
    for (const auto& ramp : opacityRamps) {
        if (t < ramp.start) break;
        if (ramp.duration > 0 && t < ramp.start + ramp.duration)
            return lerp(ramp.from, ramp.to, (t - ramp.start) / ramp.duration);
        opacity = ramp.to;
    }
    return opacity;
}

int64_t VideoComposition::frameCount() const {
    // A zero, negative or NaN duration still yields one frame.
    if (!(duration > 0.0)) return 1;
    // A part of a frame counts as a whole one, but an excess under a millionth of a frame is taken
    // for rounding error: at 30 frames per second 2.01 s gives 61 frames, while 2.0000000001 s
    // gives 60.
    return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(duration * frameRate - 1e-6)));
}

const VideoPiece* VideoComposition::pieceAt(double t) const {
    // The pieces must be sorted by start: the search finds the first piece that starts after t,
    // and the one before it is the candidate. The same epsilon in the start and end tests hands a
    // time just short of a boundary to the next piece: with pieces [0, 2) and [2, 5), t =
    // 1.9999999999 gives the second. Times in a gap or past the end give null.
    constexpr double epsilon = 1e-9;
    auto it = std::upper_bound(pieces.begin(), pieces.end(), t + epsilon,
                               [](double time, const VideoPiece& p) { return time < p.start; });
    if (it == pieces.begin()) return nullptr;
    --it;
    if (t + epsilon >= it->end()) return nullptr;
    return &*it;
}

namespace {

// The scale a picture is converted at when it is drawn at `drawn` times its
// size: 1 when it is not drawn smaller, else the drawn scale rounded up to a
// quarter step of a power of two, so that a slowly changing scale (a push-in)
// keeps the converter's set-up for many frames and the picture is never
// converted smaller than it is drawn.
double conversionScale(double drawn) {
    if (!(drawn > 0.0) || !std::isfinite(drawn) || drawn >= 1.0) return 1.0;
    // For drawn = 0.6, log2 is about -0.737, which rounds up to -0.5 and gives a scale of about
    // 0.707. The 1e-9 keeps a scale that lies on a step, such as 0.5, from slipping to the next
    // one. Steps stop at -6, so the result is not below 1/64.
    const double step = std::ceil(std::log2(drawn) * 4.0 - 1e-9) / 4.0;
    return std::min(1.0, std::exp2(std::max(step, -6.0)));
}

}  // namespace

// Converts the part of the source that `area` shows into picture_ and returns the transform that
// takes picture_'s own pixels to the target. The two belong together: the next call overwrites
// picture_, so the caller must draw it first.
QTransform FrameCompositor::convert(const AVFrame& source, const QTransform& toTarget, const QRect& area) {
    bool invertible = false;
    const QTransform back = toTarget.inverted(&invertible);
    QRect wanted(0, 0, source.width, source.height);
    // The target area is mapped back to source pixels; the margin of 2 gives the later resampling
    // neighbours at the edges. A transform without an inverse keeps the whole source.
    if (invertible) wanted = back.mapRect(QRectF(area)).toAlignedRect().adjusted(-2, -2, 2, 2);
    if (wanted.isEmpty()) wanted = QRect(0, 0, 2, 2);
    if (scalesWhileConverting_) {
        // How much one source pixel grows along each of its axes when drawn.
        const double sx = conversionScale(std::hypot(toTarget.m11(), toTarget.m12()));
        const double sy = conversionScale(std::hypot(toTarget.m21(), toTarget.m22()));
        if (sx < 1.0 || sy < 1.0) {
            const QRect got = converter_.toImage(source, picture_, wanted, sx, sy);
            // Undoes the conversion before placing the picture: up to source size, over to the
            // corner of the converted part, then to the target. If 960 source columns from column
            // 40 became 480, pixel 100 is source column 240. The ratio comes from the real sizes,
            // since these are whole pixels and may differ slightly from sx and sy.
            return QTransform::fromScale(static_cast<double>(got.width()) / picture_.width(),
                                         static_cast<double>(got.height()) / picture_.height()) *
                   QTransform::fromTranslate(got.left(), got.top()) * toTarget;
        }
    }
    const QRect got = converter_.toImage(source, picture_, wanted);
    return QTransform::fromTranslate(got.left(), got.top()) * toTarget;
}

// Overwrites the whole canvas whichever way it returns: prepareImage() may leave the last frame's
// pixels in it, so each path has to clear or cover the picture area and what lies around it.
void FrameCompositor::compose(const VideoComposition& composition, const VideoPiece* piece, double seconds,
                              const AVFrame* source, const QImage* still, QImage& canvas) {
    prepareImage(canvas, QSize(composition.width, composition.height));
    if (!piece || !piece->footage || !source) {
        raster::fill(canvas, canvas.rect(), opaqueBlack);
        return;
    }
    const FootagePlacement& footage = *piece->footage;
    // Both paths crop the footage to its picture area; only the plain path
    // fades (the dips of dipping presets).
    const QRect viewport = footage.viewport & canvas.rect();
    if (viewport.isEmpty()) {
        raster::fill(canvas, canvas.rect(), opaqueBlack);
        return;
    }
    // The pixel aspect applies first, stretching the source's columns before the layer's transform
    // places them.
    const QTransform placement = QTransform::fromScale(footage.pixelAspect, 1.0) * footage.layer.transformAt(seconds);
    const double opacity = composition.transitions ? 1.0 : footage.layer.opacityAt(seconds);
    const double elapsed = seconds - piece->start;
    // A still of another size than the cropped picture area is ignored and the footage drawn
    // plainly. The test for a positive duration also guards the divisions by it further down.
    const bool blends = composition.transitions && still && still->size() == viewport.size() &&
                        footage.transitionDuration > 0 && footage.transitionDuration > elapsed;
    // Opaque footage that covers its whole picture area leaves nothing of the
    // black background to show there: only the rest of the frame is cleared.
    const bool covers = opacity >= 1.0 && placement.type() <= QTransform::TxScale &&
                        placement.mapRect(QRectF(0, 0, source->width, source->height))
                            .contains(QRectF(viewport).adjusted(0.25, 0.25, -0.25, -0.25));
    // A still framing that shows the footage no larger than it is, and no
    // smaller than half its size (the editor's preview on a high-density
    // screen), is converted at the size it is drawn, straight into the
    // picture area: one resampling instead of two. Smaller than that, the
    // converter's wider filter costs more than it saves.
    constexpr double smallestExactScale = 0.5;
    auto exact = [](double s) { return s >= smallestExactScale && s <= 1.0; };
    if (scalesWhileConverting_ && !blends && covers && !footage.layer.ramped && exact(placement.m11()) &&
        exact(placement.m22())) {
        // The inverse gives the source rectangle that lands exactly on the picture area. If
        // toArea() returns false, the general path below draws the frame instead.
        const QRectF part = placement.inverted().mapRect(QRectF(viewport));
        if (converter_.toArea(*source, part, canvas, viewport)) {
            fillOutside(canvas, viewport);
            return;
        }
    }
    const QTransform transform = convert(*source, placement, viewport);

    if (blends) {
        raster::fill(canvas, canvas.rect(), opaqueBlack);
        if (footage.style == VideoTransitionStyle::softDissolve) {
            // The incoming footage over the still at the dissolve's progress,
            // drawn straight into the frame: no whole pictures in between.
            const double progress = elapsed / footage.transitionDuration;
            // The still goes down at full strength and the footage over it at the progress, so the
            // two need no separate weights. At zero or non-finite progress the still stands alone.
            raster::drawOver(canvas, *still, viewport.topLeft(), 1.0, viewport);
            if (std::isfinite(progress) && progress > 0)
                raster::drawTransformed(canvas, picture_, transform, std::min(progress, 1.0), viewport, true);
            return;
        }
        // blend() needs two pictures of the same size, so the footage is drawn into an image of
        // the picture area's size, with the transform shifted to its corner. Clearing to
        // transparent first removes the last frame and leaves uncovered parts see-through.
        prepareImage(incoming_, viewport.size());
        raster::fill(incoming_, incoming_.rect(), 0u);
        raster::drawTransformed(incoming_, picture_,
                                transform * QTransform::fromTranslate(-viewport.left(), -viewport.top()), 1.0,
                                incoming_.rect(), true);
        QImage frame =
            FootageTransitions::blend(*still, incoming_, footage.style, elapsed / footage.transitionDuration);
        raster::drawOver(canvas, frame, viewport.topLeft(), 1.0, viewport);
        return;
    }

    // Inside the area the old pixels may stay only because opaque footage replaces them; faded or
    // partly covering footage needs black beneath it.
    if (covers)
        fillOutside(canvas, viewport);
    else
        raster::fill(canvas, canvas.rect(), opaqueBlack);
    raster::drawTransformed(canvas, picture_, transform, opacity, viewport, true);
}

// An overlay that does not override this offers no patches, and the false makes composeDirect()
// give up, so such an overlay needs the image path.
bool FrameOverlay::patches(double, VideoAspect, double, std::vector<OverlayPatch>& out) const {
    out.clear();
    return false;
}

// Decides whether scaling planes alone can make this frame, and from which source rectangle. An
// empty optional means it cannot; a DirectScale with an empty viewport means a black frame;
// otherwise directScaler_ has been set up for exactly the returned sizes and must be used before
// the next plan replaces it.
std::optional<FrameCompositor::DirectScale> FrameCompositor::planDirect(const VideoComposition& composition,
                                                                        const VideoPiece* piece, double seconds,
                                                                        const AVFrame* source, const QImage* still,
                                                                        const AVFrame* stillPlanes,
                                                                        const AVFrame* frame) {
    if (!frame || frame->format != AV_PIX_FMT_YUV420P || frame->width != composition.width ||
        frame->height != composition.height || ((frame->width | frame->height) & 1) != 0) {
        return std::nullopt;
    }
    if (!piece || !piece->footage || !source) return DirectScale{};
    const FootagePlacement& footage = *piece->footage;
    // Full-range samples would need their values converted to limited range, which a plain scaling
    // of the planes does not do.
    if (source->format != AV_PIX_FMT_YUV420P || source->color_range == AVCOL_RANGE_JPEG) return std::nullopt;
    // The colours go through unchanged only when the footage is BT.709 (or
    // unmarked HD, which is read as BT.709).
    const bool bt709 =
        source->colorspace == AVCOL_SPC_BT709 || (source->colorspace == AVCOL_SPC_UNSPECIFIED && source->height >= 720);
    if (!bt709 || footage.layer.ramped) return std::nullopt;
    const QRect viewport = footage.viewport & QRect(0, 0, frame->width, frame->height);
    // Or-ing the four values leaves the lowest bit set if one of them is odd, and an odd edge
    // would cut through a chroma sample.
    if (viewport.isEmpty() || ((viewport.left() | viewport.top() | viewport.width() | viewport.height()) & 1) != 0) {
        return std::nullopt;
    }
    const double elapsed = seconds - piece->start;
    std::optional<int> dissolveWeight;
    if (composition.transitions && still && footage.transitionDuration > 0 && footage.transitionDuration > elapsed) {
        // Only a soft dissolve from a still of the area's size (as the image
        // path blends it) is mixed in the planes.
        if (footage.style != VideoTransitionStyle::softDissolve || still->size() != viewport.size() || !stillPlanes ||
            stillPlanes->format != AV_PIX_FMT_YUV420P || stillPlanes->width != viewport.width() ||
            stillPlanes->height != viewport.height()) {
            return std::nullopt;
        }
        // Progress as a share of 256, the unit mixIntoArea() takes: 0.3 becomes 76.8 and so 77. At
        // 0 the area shows the still alone.
        const double progress = elapsed / footage.transitionDuration;
        dissolveWeight = std::isfinite(progress) && progress > 0
                             ? static_cast<int>(std::lround(std::min(progress, 1.0) * 256.0))
                             : 0;
    }
    // Nothing here can fade to black, so dimmed footage is left to compose(). With transitions on,
    // the ramps are ignored, as they are there.
    if (!composition.transitions && footage.layer.opacityAt(seconds) < 1.0) return std::nullopt;
    const QTransform placement = QTransform::fromScale(footage.pixelAspect, 1.0) * footage.layer.transformAt(seconds);
    // Rotated, sheared or mirrored footage cannot be had by scaling one rectangle onto another.
    if (placement.type() > QTransform::TxScale || !(placement.m11() > 0) || !(placement.m22() > 0)) {
        return std::nullopt;
    }
    const QRectF picture = placement.mapRect(QRectF(0, 0, source->width, source->height));
    // Uncovered parts would need black inside the picture area. The quarter pixel of slack
    // forgives rounding in the transform, as in compose().
    if (!picture.contains(QRectF(viewport).adjusted(0.25, 0.25, -0.25, -0.25))) return std::nullopt;

    // The part of the source the picture area shows, on whole chroma samples.
    const QRectF wanted = placement.inverted().mapRect(QRectF(viewport));
    DirectScale scale;
    scale.viewport = viewport;
    scale.dissolveWeight = dissolveWeight;
    // An edge at 101.3 moves to 102, so the crop can be off by up to one source pixel. The clamp
    // keeps it inside the source, and `& ~1` leaves out the last column or row of an odd-sized
    // one.
    scale.x0 = std::clamp(nearestEven(wanted.left()), 0, source->width & ~1);
    scale.x1 = std::clamp(nearestEven(wanted.right()), 0, source->width & ~1);
    scale.y0 = std::clamp(nearestEven(wanted.top()), 0, source->height & ~1);
    scale.y1 = std::clamp(nearestEven(wanted.bottom()), 0, source->height & ~1);
    if (scale.x1 - scale.x0 < 2 || scale.y1 - scale.y0 < 2) return std::nullopt;

    // sws_getCachedContext() takes over the old context: it returns the same one if the settings
    // match, and otherwise frees it and makes another. The pointer must therefore be released
    // first, or it would be freed twice.
    directScaler_.reset(sws_getCachedContext(directScaler_.release(), scale.x1 - scale.x0, scale.y1 - scale.y0,
                                             AV_PIX_FMT_YUV420P, viewport.width(), viewport.height(),
                                             AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!directScaler_) return std::nullopt;
    return scale;
}

// Without still planes, a transition that has a still to blend from is refused. The aspect passed
// on has no effect, because there is no overlay to receive it.
bool FrameCompositor::composeDirect(const VideoComposition& composition, const VideoPiece* piece, double seconds,
                                    const AVFrame* source, const QImage* still, AVFrame* frame) {
    return composeDirect(composition, piece, seconds, source, still, nullptr, nullptr, VideoAspect::vertical9x16,
                         frame);
}

bool FrameCompositor::composeDirect(const VideoComposition& composition, const VideoPiece* piece, double seconds,
                                    const AVFrame* source, const QImage* still, const AVFrame* stillPlanes,
                                    const FrameOverlay* overlay, VideoAspect aspect, AVFrame* frame) {
    // The plan and the overlay's patches are settled before the first sample is written, so a
    // refusal by either leaves the frame as it was.
    const std::optional<DirectScale> scale = planDirect(composition, piece, seconds, source, still, stillPlanes, frame);
    if (!scale) return false;
    // Beyond half the frame, blending the overlay into the planes saves
    // little over converting the whole painted picture.
    constexpr double maxOverlayShare = 0.5;
    patches_.clear();
    if (overlay && !overlay->patches(seconds, aspect, maxOverlayShare, patches_)) {
        patches_.clear();
        return false;
    }
    const QRect viewport = scale->viewport;
    if (!viewport.isEmpty()) {
        // y0 and x0 are even, so halving them finds the matching chroma sample exactly.
        const int x0 = scale->x0, y0 = scale->y0;
        const uint8_t* in[4] = {source->data[0] + static_cast<std::ptrdiff_t>(y0) * source->linesize[0] + x0,
                                source->data[1] + static_cast<std::ptrdiff_t>(y0 / 2) * source->linesize[1] + x0 / 2,
                                source->data[2] + static_cast<std::ptrdiff_t>(y0 / 2) * source->linesize[2] + x0 / 2,
                                nullptr};
        uint8_t* out[4] = {
            frame->data[0] + static_cast<std::ptrdiff_t>(viewport.top()) * frame->linesize[0] + viewport.left(),
            frame->data[1] + static_cast<std::ptrdiff_t>(viewport.top() / 2) * frame->linesize[1] + viewport.left() / 2,
            frame->data[2] + static_cast<std::ptrdiff_t>(viewport.top() / 2) * frame->linesize[2] + viewport.left() / 2,
            nullptr};
        const int inStride[4] = {source->linesize[0], source->linesize[1], source->linesize[2], 0};
        const int outStride[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], 0};
        // The input pointers already start at the crop, so it is passed as one slice from row 0.
        // After a failure here the area may be partly written, and the caller has to draw the
        // whole frame again.
        if (sws_scale(directScaler_.get(), in, inStride, 0, scale->y1 - y0, out, outStride) <= 0) {
            patches_.clear();
            return false;
        }
        // The mix reads the scaled footage back from the frame, so it must follow the scaling. A
        // weight is set only after planDirect() has checked stillPlanes, so the pointer is not
        // null here.
        if (scale->dissolveWeight) mixIntoArea(frame, viewport, *stillPlanes, *scale->dissolveWeight);
        fillYuvOutside(frame, viewport.left(), viewport.top(), viewport.right() + 1, viewport.bottom() + 1);
    } else {
        fillYuvOutside(frame, 0, 0, 0, 0);
    }
    const std::array<uint8_t*, 3> planes{frame->data[0], frame->data[1], frame->data[2]};
    const std::array<int, 3> strides{frame->linesize[0], frame->linesize[1], frame->linesize[2]};
    // The patches go on last, so a dissolve does not mix them with the still and a later patch
    // lies over an earlier one.
    for (const OverlayPatch& patch : patches_) {
        if (patch.image)
            raster::drawOverYuv420(planes, strides, QSize(frame->width, frame->height), *patch.image, patch.area,
                                   patch.position);
    }
    patches_.clear();
    return true;
}

// Draws the footage in its final placement at full opacity, with the picture area's corner as the
// origin. It overwrites picture_, so it must not come between convert() and the drawing of its
// result.
QImage FrameCompositor::captureStill(const FootagePlacement& footage, const AVFrame& source) {
    const QRect viewport = footage.viewport;
    QImage still = raster::makeImage(std::max(viewport.width(), 1), std::max(viewport.height(), 1));
    const QTransform placement = QTransform::fromScale(footage.pixelAspect, 1.0) * footage.layer.finalTransform();
    const QTransform transform =
        convert(source, placement, viewport) * QTransform::fromTranslate(-viewport.left(), -viewport.top());
    raster::drawTransformed(still, picture_, transform, 1.0, still.rect(), true);
    return still;
}

// Gives the dissolve in composeDirect() its still as 4:2:0 planes. A null image or an odd size has
// no such form and returns null, which makes planDirect() refuse the dissolve.
ffmpeg::FramePtr FrameCompositor::stillPlanes(const QImage& still) {
    if (still.isNull() || ((still.width() | still.height()) & 1) != 0) return nullptr;
    ffmpeg::FramePtr planes = ffmpeg::makeFrame();
    planes->format = AV_PIX_FMT_YUV420P;
    planes->width = still.width();
    planes->height = still.height();
    // The buffer's size follows from the format, width and height, so these must be set before
    // this call.
    if (av_frame_get_buffer(planes.get(), 0) < 0) throw std::bad_alloc();
    // Premultiplied colours are the still over black.
    const QImage premultiplied = still.format() == QImage::Format_ARGB32_Premultiplied
                                     ? still
                                     : still.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    raster::toYuv420(premultiplied, {planes->data[0], planes->data[1], planes->data[2]},
                     {planes->linesize[0], planes->linesize[1], planes->linesize[2]});
    return planes;
}

// Frees the two working images between uses; later calls make them anew.
void FrameCompositor::releaseScratch() {
    picture_ = QImage();
    incoming_ = QImage();
}

QImage FrameCompositor::refitStill(const QImage& still, QSize from, QSize to) {
    if (from == to) return still;
    QImage out = raster::makeImage(std::max(to.width(), 1), std::max(to.height(), 1));
    // The larger ratio fills the new size and crops the overhang evenly about the centre: from
    // 1000 × 500 to 500 × 500 the ratios are 0.5 and 1, so the scale is 1 and 250 columns fall off
    // on each side.
    const double s = std::max(static_cast<double>(to.width()) / std::max(from.width(), 1),
                              static_cast<double>(to.height()) / std::max(from.height(), 1));
    const QTransform transform = QTransform::fromTranslate(-from.width() / 2.0, -from.height() / 2.0) *
                                 QTransform::fromScale(s, s) *
                                 QTransform::fromTranslate(to.width() / 2.0, to.height() / 2.0);
    raster::drawTransformed(out, still, transform, 1.0, out.rect());
    return out;
}

}  // namespace ovenquill
