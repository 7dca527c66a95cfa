/*
 * Paints the newest picture from a CapturePreviewFrames, centred and filling the widget, with
 * mirroring, zoom and tilt. A frameAvailable only schedules a repaint; paintEvent then fetches
 * whatever picture is newest. Options go through apply, which clamps zoom and tilt.
 */
#include "OvenquillApp/Capture/CapturePreviewView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ovenquill {

CapturePreviewView::CapturePreviewView(CapturePreviewFrames* frames, const CapturePreviewOptions& options,
                                       QWidget* parent)
    : QWidget(parent), frames_(frames) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 90);
    apply(options);
    if (frames_) connect(frames_, &CapturePreviewFrames::frameAvailable, this, qOverload<>(&QWidget::update));
}

void CapturePreviewView::updateOptions(const CapturePreviewOptions& options) {
    // Inactive options are ignored whole, so the previous mirror, zoom and tilt stay.
    if (!options.isActive) return;
    apply(options);
}

void CapturePreviewView::apply(const CapturePreviewOptions& options) {
    mirrored_ = options.mirrored;
    zoom_ = clampedZoom(options.digitalZoomFactor);
    tilt_ = clampedTilt(options.rotationDegrees);
    update();
}

double CapturePreviewView::clampedZoom(double zoom) {
    // std::clamp would let NaN through into the transform.
    if (!std::isfinite(zoom)) return minimumZoom;
    return std::clamp(zoom, minimumZoom, maximumZoom);
}

double CapturePreviewView::clampedTilt(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    return std::clamp(degrees, -maximumTilt, maximumTilt);
}

QTransform CapturePreviewView::pictureTransform(QSizeF view, QSizeF image, bool mirrored, double zoom,
                                                double tiltDegrees) {
    if (view.isEmpty() || image.isEmpty()) return {};
    // The larger ratio covers the view and crops the excess: 1920x1080 in 400x300 gives max(0.208,
    // 0.278), so about 533x300.
    double fill = std::max(view.width() / image.width(), view.height() / image.height());
    QTransform transform;
    // A point meets these calls in reverse order: centred on the origin, filled, mirrored, zoomed,
    // tilted, then moved to the view's centre. Mirroring before the tilt keeps the tilt's
    // direction on screen the same either way.
    transform.translate(view.width() / 2, view.height() / 2);
    transform.rotate(tiltDegrees);
    transform.scale(zoom, zoom);
    if (mirrored) transform.scale(-1, 1);
    transform.scale(fill, fill);
    transform.translate(-image.width() / 2, -image.height() / 2);
    return transform;
}

void CapturePreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!frames_ || width() <= 0 || height() <= 0) return;
    QImage frame = frames_->frame();
    if (frame.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    painter.setTransform(pictureTransform(QSizeF(size()), QSizeF(frame.size()), mirrored_, zoom_, tilt_));
    painter.drawImage(QPointF(0, 0), frame);
}

}  // namespace ovenquill
