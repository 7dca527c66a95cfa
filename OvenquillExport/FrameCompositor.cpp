#include "OvenquillExport/FrameCompositor.h"

#include "OvenquillExport/FootageTransitions.h"
#include "OvenquillExport/Raster.h"

#include <algorithm>
#include <cmath>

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
    raster::fill(image, QRect(0, 0, all.width(), inside.top()), opaqueBlack);
    raster::fill(image, QRect(0, inside.bottom() + 1, all.width(), all.height() - inside.bottom() - 1), opaqueBlack);
    raster::fill(image, QRect(0, inside.top(), inside.left(), inside.height()), opaqueBlack);
    raster::fill(image, QRect(inside.right() + 1, inside.top(), all.width() - inside.right() - 1, inside.height()),
                 opaqueBlack);
}

}  // namespace

QTransform LayerPlacement::transformAt(double t) const {
    if (!ramped) return startTransform;
    const double p = rampDuration > 0 ? clamp01((t - rampStart) / rampDuration) : 0.0;
    const QTransform& a = startTransform;
    const QTransform& b = endTransform;
    return QTransform(lerp(a.m11(), b.m11(), p), lerp(a.m12(), b.m12(), p), lerp(a.m21(), b.m21(), p),
                      lerp(a.m22(), b.m22(), p), lerp(a.dx(), b.dx(), p), lerp(a.dy(), b.dy(), p));
}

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
    if (!(duration > 0.0)) return 1;
    return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(duration * frameRate - 1e-6)));
}

const VideoPiece* VideoComposition::pieceAt(double t) const {
    constexpr double epsilon = 1e-9;
    auto it = std::upper_bound(pieces.begin(), pieces.end(), t + epsilon,
                               [](double time, const VideoPiece& p) { return time < p.start; });
    if (it == pieces.begin()) return nullptr;
    --it;
    if (t + epsilon >= it->end()) return nullptr;
    return &*it;
}

QTransform FrameCompositor::convert(const AVFrame& source, const QTransform& toTarget, const QRect& area) {
    bool invertible = false;
    const QTransform back = toTarget.inverted(&invertible);
    QRect wanted(0, 0, source.width, source.height);
    if (invertible) wanted = back.mapRect(QRectF(area)).toAlignedRect().adjusted(-2, -2, 2, 2);
    if (wanted.isEmpty()) wanted = QRect(0, 0, 2, 2);
    const QRect got = converter_.toImage(source, picture_, wanted);
    return QTransform::fromTranslate(got.left(), got.top()) * toTarget;
}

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
    const QTransform placement =
        QTransform::fromScale(footage.pixelAspect, 1.0) * footage.layer.transformAt(seconds);
    const double opacity = composition.transitions ? 1.0 : footage.layer.opacityAt(seconds);
    const QTransform transform = convert(*source, placement, viewport);

    const double elapsed = seconds - piece->start;
    if (composition.transitions && still && still->size() == viewport.size() && footage.transitionDuration > 0 &&
        footage.transitionDuration > elapsed) {
        raster::fill(canvas, canvas.rect(), opaqueBlack);
        prepareImage(incoming_, viewport.size());
        raster::fill(incoming_, incoming_.rect(), 0u);
        raster::drawTransformed(incoming_, picture_,
                                transform * QTransform::fromTranslate(-viewport.left(), -viewport.top()), 1.0,
                                incoming_.rect(), true);
        QImage frame = FootageTransitions::blend(*still, incoming_, footage.style, elapsed / footage.transitionDuration);
        raster::drawOver(canvas, frame, viewport.topLeft(), 1.0, viewport);
        return;
    }

    // Opaque footage that covers its whole picture area leaves nothing of the
    // black background to show there: only the rest of the frame is cleared.
    const bool covers = opacity >= 1.0 && placement.type() <= QTransform::TxScale &&
                        placement.mapRect(QRectF(0, 0, source->width, source->height))
                            .contains(QRectF(viewport).adjusted(0.25, 0.25, -0.25, -0.25));
    if (covers)
        fillOutside(canvas, viewport);
    else
        raster::fill(canvas, canvas.rect(), opaqueBlack);
    raster::drawTransformed(canvas, picture_, transform, opacity, viewport, true);
}

QImage FrameCompositor::captureStill(const FootagePlacement& footage, const AVFrame& source) {
    const QRect viewport = footage.viewport;
    QImage still = raster::makeImage(std::max(viewport.width(), 1), std::max(viewport.height(), 1));
    const QTransform placement = QTransform::fromScale(footage.pixelAspect, 1.0) * footage.layer.finalTransform();
    const QTransform transform =
        convert(source, placement, viewport) * QTransform::fromTranslate(-viewport.left(), -viewport.top());
    raster::drawTransformed(still, picture_, transform, 1.0, still.rect(), true);
    return still;
}

QImage FrameCompositor::refitStill(const QImage& still, QSize from, QSize to) {
    if (from == to) return still;
    QImage out = raster::makeImage(std::max(to.width(), 1), std::max(to.height(), 1));
    const double s = std::max(static_cast<double>(to.width()) / std::max(from.width(), 1),
                              static_cast<double>(to.height()) / std::max(from.height(), 1));
    const QTransform transform = QTransform::fromTranslate(-from.width() / 2.0, -from.height() / 2.0) *
                                 QTransform::fromScale(s, s) *
                                 QTransform::fromTranslate(to.width() / 2.0, to.height() / 2.0);
    raster::drawTransformed(out, still, transform, 1.0, out.rect());
    return out;
}

}  // namespace ovenquill
