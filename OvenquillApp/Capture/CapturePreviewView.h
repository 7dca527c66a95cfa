#pragma once

// The live camera picture: paints the newest preview frame of the capture
// controller filling the view (cropped, never letterboxed), mirrored when the
// user asks (the recording never is), with the shot's framing zoom and tilt
// about the centre, on black.

// Qt first: moc reads the standard library headers that follow in this order.
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include "OvenquillApp/Capture/CapturePreviewFrames.h"

namespace ovenquill {

struct CapturePreviewOptions {
    bool isActive = true;  // while false, new options change nothing
    bool mirrored = false;
    double digitalZoomFactor = 1;
    double rotationDegrees = 0;
};

class CapturePreviewView : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumZoom = 1.0;
    static constexpr double maximumZoom = 2.5;
    static constexpr double maximumTilt = 5.0;

    CapturePreviewView(CapturePreviewFrames* frames, const CapturePreviewOptions& options, QWidget* parent = nullptr);

    // Applies new options unless they say the preview is not active.
    void updateOptions(const CapturePreviewOptions& options);

    bool isMirrored() const { return mirrored_; }
    double digitalZoomFactor() const { return zoom_; }
    double rotationDegrees() const { return tilt_; }

    static double clampedZoom(double zoom);
    static double clampedTilt(double degrees);
    // Where a picture of `image` size is drawn in a view of `view` size:
    // scaled to fill, centred, then mirrored, turned and zoomed about the
    // view's centre.
    static QTransform pictureTransform(QSizeF view, QSizeF image, bool mirrored, double zoom, double tiltDegrees);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply(const CapturePreviewOptions& options);

    QPointer<CapturePreviewFrames> frames_;
    bool mirrored_ = false;
    double zoom_ = 1;
    double tilt_ = 0;
};

}  // namespace ovenquill
