// The live camera picture: clamped framing, the transform, newest-frame
// painting, and a screenshot for review.

#include "OvenquillApp/Capture/CapturePreviewFrames.h"
#include "OvenquillApp/Capture/CapturePreviewView.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace ovenquill {
namespace {

namespace fs = std::filesystem;

// Checks the camera preview widget in three ways: through its option getters, through the static
// transform that places a picture in the view, and through pixels grabbed from the painted widget.
// The painting tests put images into a frame store that the view holds by pointer, then grab the
// view and sample colours. The store is declared before the view so that it outlives it.
TEST(CapturePreviewView, FramingIsClamped) {
    struct Case {
        double zoom, tilt, shownZoom, shownTilt;
    };
    // Zoom is held to 1 to 2.5 and tilt to -5 to 5 degrees. NaN passes through an ordinary min/max
    // comparison unpredictably, so it has its own row and must give the neutral 1 and 0.
    const Case cases[] = {
        {0.5, 12, 1, 5},
        {4, -9, 2.5, -5},
        {1.7, 2.5, 1.7, 2.5},
        {std::nan(""), std::nan(""), 1, 0},
    };
    for (const Case& c : cases) {
        CapturePreviewView view(nullptr, {true, false, c.zoom, c.tilt});
        EXPECT_EQ(view.digitalZoomFactor(), c.shownZoom) << c.zoom;
        EXPECT_EQ(view.rotationDegrees(), c.shownTilt) << c.tilt;
    }
}

TEST(CapturePreviewView, InactiveUpdatesChangeNothing) {
    CapturePreviewView view(nullptr, {true, false, 1, 0});
    // With the first flag false the whole update is dropped, mirroring and framing alike. The
    // later call differs only in that flag, so the flag alone decides.
    view.updateOptions({false, true, 2, 3});
    EXPECT_FALSE(view.isMirrored());
    EXPECT_EQ(view.digitalZoomFactor(), 1);
    view.updateOptions({true, true, 2, 3});
    EXPECT_TRUE(view.isMirrored());
    EXPECT_EQ(view.digitalZoomFactor(), 2);
    EXPECT_EQ(view.rotationDegrees(), 3);
}

TEST(CapturePreviewView, PictureFillsTheViewAboutItsCentre) {
    // A 16:9 picture in a square view is scaled to the height and cropped.
    QTransform fill = CapturePreviewView::pictureTransform({400, 400}, {160, 90}, false, 1, 0);
    // The larger of 400/160 and 400/90 wins, about 4.44, so the picture is 711 wide and loses
    // about 156 on each side.
    QRectF drawn = fill.mapRect(QRectF(0, 0, 160, 90));
    EXPECT_NEAR(drawn.height(), 400, 1e-9);
    EXPECT_NEAR(drawn.center().x(), 200, 1e-9);
    EXPECT_NEAR(drawn.center().y(), 200, 1e-9);
    // Mirroring swaps left and right; zoom grows the picture about the centre.
    QTransform mirrored = CapturePreviewView::pictureTransform({400, 400}, {160, 90}, true, 2, 0);
    // The picture's left edge must land right of the centre at 200, here near x = 911.
    EXPECT_GT(mirrored.map(QPointF(0, 45)).x(), 200);
    EXPECT_NEAR(mirrored.mapRect(QRectF(0, 0, 160, 90)).height(), 800, 1e-9);
    // A tilt turns the picture by that many degrees.
    QTransform tilted = CapturePreviewView::pictureTransform({400, 400}, {160, 90}, false, 1, 5);
    QPointF a = tilted.map(QPointF(0, 45)), b = tilted.map(QPointF(160, 45));
    EXPECT_NEAR(std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / M_PI, 5, 1e-9);
}

QImage testPicture() {
    QImage image(640, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    // Integer starts such as 91 and 182 are unevenly spaced, so the extra pixel of width closes
    // the gaps; the last bar runs from 548 to exactly 640.
    for (int i = 0; i < 7; ++i) painter.fillRect(i * 640 / 7, 0, 640 / 7 + 1, 300, bars[i]);
    painter.fillRect(0, 300, 320, 60, QColor(20, 20, 60));
    painter.fillRect(320, 300, 320, 60, Qt::black);
    return image;
}

TEST(CapturePreviewView, PaintsOnlyTheNewestFrame) {
    CapturePreviewFrames frames;
    QImage red(64, 36, QImage::Format_RGB32), blue(64, 36, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    frames.setFrame(red);
    frames.setFrame(blue);
    EXPECT_EQ(frames.frameCount(), 2);
    CapturePreviewView view(&frames, {});
    view.resize(320, 180);
    QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(160, 90), QColor(Qt::blue));
    frames.clear();
    // Clearing must also drop the picture already painted, leaving the black background.
    shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(160, 90), QColor(Qt::black));
}

TEST(CapturePreviewView, Screenshot) {
    CapturePreviewFrames frames;
    frames.setFrame(testPicture());
    CapturePreviewView view(&frames, {true, true, 1.2, 3});
    view.resize(1280, 800);
    QImage shot = view.grab().toImage();
    fs::path folder = fs::current_path() / "screenshots";
    fs::create_directories(folder);
    ASSERT_TRUE(shot.save(QString::fromStdString((folder / "capture-preview.png").string())));
    // The picture fills the view: no black bars at the sides.
    EXPECT_NE(shot.pixelColor(2, 400), QColor(Qt::black));
    // Both samples sit at mid-height, where even the tilted picture shows colour bars, so its own
    // black strip cannot be mistaken for an uncovered edge.
    EXPECT_NE(shot.pixelColor(1277, 400), QColor(Qt::black));
}

}  // namespace
}  // namespace ovenquill
