// Frames with an overlay drawn straight into the encoder's picture: the same
// frame as composing the image, painting the overlay over it and converting it.

#include "OvenquillExport/FrameCompositor.h"
#include "OvenquillExport/Mp4Encoder.h"
#include "OvenquillExport/PresetFonts.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/support/OverlayFixtures.h"
#include "OvenquillExport/support/TestMedia.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace ovenquill {
namespace {

using namespace testing;

// Checks that blending an overlay straight into a YUV 4:2:0 frame gives nearly the same pixels as
// composing an RGB image, painting the overlay on it and converting the result. One synthetic clip
// and footage frame go through both routes, and the planes are compared sample by sample with
// small tolerances. Other tests check which overlays the direct route refuses, and that a layer
// paints nothing outside the extent it reports. Qt has to be set up with ensureGui before text
// layers are made or painted.
constexpr int width = 270;
constexpr int height = 480;
const QRect viewport(0, 0, 270, 400);  // a footer band below

// The samples are left unset, and rows may be padded beyond the width, so readers have to step by
// linesize. The check is an EXPECT because ASSERT cannot be used in a function that returns a
// value.
ffmpeg::FramePtr yuvFrame() {
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

// Decoded-looking footage of the picture area's size.
ffmpeg::FramePtr rampFootage() { return smoothRampFootage(viewport.width(), viewport.height()); }

// The piece lasts the whole 2 seconds, and its viewport leaves the bottom 80 rows without footage.
// The tests hand the decoded frame to the compositor themselves.
VideoComposition plainClip() {
    VideoComposition composition;
    composition.width = width;
    composition.height = height;
    composition.duration = 2;
    VideoPiece piece;
    piece.duration = 2;
    FootagePlacement placement;
    placement.file = "take.mov";
    placement.viewport = viewport;
    piece.footage = placement;
    composition.pieces.push_back(piece);
    return composition;
}

LayerPtr filled(const QRectF& frame, QColor colour) {
    auto layer = OverlayLayer::make(frame);
    layer->background = colour;
    return layer;
}

// A footer band over the black below the footage, touching three edges of
// the frame; a caption at fractional coordinates; a title at odd ones; a
// stroked medallion over the right edge; a title that fades and slides in
// between 0.4 s and 0.8 s.
std::vector<LayerPtr> captionLayers() {
    std::vector<LayerPtr> layers;
    layers.push_back(filled(QRectF(0, 400, 270, 80), QColor(20, 20, 24, 232)));
    layers.push_back(PresetOverlay::textLayer(QRectF(13.5, 201.25, 121, 37), "Stir gently until golden", "DejaVu Sans",
                                              15, Qt::white, Qt::AlignLeft));
    auto title = filled(QRectF(37, 51, 63, 25), QColor(200, 40, 40, 150));
    // The text's frame is relative to the title: (3, 3) inside a title at (37, 51) lands at (40,
    // 54) in the picture.
    title->add(PresetOverlay::textLayer(QRectF(3, 3, 57, 19), "STEP 1", "DejaVu Sans", 13, QColor(255, 240, 200),
                                        Qt::AlignLeft));
    layers.push_back(title);
    // The frame runs from x 251 to 291, so 21 of its 40 columns fall beyond the 270 pixel picture
    // and have to be clipped.
    auto medallion = OverlayLayer::make(QRectF(251, 9, 40, 40));
    medallion->shape.addEllipse(QRectF(0, 0, 40, 40));
    medallion->shapeFill = QColor(240, 200, 40, 200);
    medallion->shapeStroke = Qt::white;
    medallion->lineWidth = 3;
    layers.push_back(medallion);
    auto moving = filled(QRectF(21, 121, 91, 33), QColor(30, 60, 200, 220));
    moving->opacity = 0;
    LayerAnimation fade;
    fade.property = AnimatedProperty::opacity;
    fade.begin = 0.4;
    fade.duration = 0.4;
    fade.keyTimes = {0, 1};
    fade.values = {0, 1};
    // Holds the end values outside the animated span: opacity 0 before 0.4 s and 1 after 0.8 s,
    // whatever the layer's own opacity of 0 says.
    fade.fillBoth = true;
    // Copied once the timing is complete, so that both animations share begin, duration, key times
    // and fill.
    LayerAnimation slide = fade;
    slide.property = AnimatedProperty::translationX;
    slide.values = {-30, 0};
    moving->animations = {fade, slide};
    layers.push_back(moving);
    return layers;
}

struct Frames {
    ffmpeg::FramePtr plain;   // the footage alone, the fast way
    ffmpeg::FramePtr direct;  // with the overlay, the fast way
    ffmpeg::FramePtr image;   // with the overlay, composed as an image
};

// Clip, time and footage are the same for all three frames, so plain and direct differ by the
// overlay alone, and direct and image by the route alone.
Frames render(const FrameOverlay& overlay, double t) {
    const VideoComposition composition = plainClip();
    const VideoPiece* piece = &composition.pieces[0];
    const ffmpeg::FramePtr footage = rampFootage();
    FrameCompositor compositor;
    Frames frames{yuvFrame(), yuvFrame(), yuvFrame()};
    EXPECT_TRUE(compositor.composeDirect(composition, piece, t, footage.get(), nullptr, frames.plain.get()));
    EXPECT_TRUE(compositor.composeDirect(composition, piece, t, footage.get(), nullptr, nullptr, &overlay,
                                         VideoAspect::vertical9x16, frames.direct.get()));
    QImage canvas;
    compositor.compose(composition, piece, t, footage.get(), nullptr, canvas);
    // The overlay goes on after compose has filled the canvas and before the conversion, so here
    // the blending happens in RGB.
    overlay.paint(canvas, t, VideoAspect::vertical9x16);
    YuvConverter().convert(canvas, frames.image.get());
    return frames;
}

// Coordinates are in the plane's own samples, so chroma callers pass halved ones. Nothing checks
// the range.
uint8_t sample(const AVFrame& frame, int plane, int x, int y) {
    return frame.data[plane][y * frame.linesize[plane] + x];
}

TEST(OverlayFastPath, CaptionsAndTitlesOverPlainFootageMatchTheImagePath) {
    ensureGui();
    const PresetLayerOverlay overlay(QSize(width, height), captionLayers());
    // Before the moving title shows, while it moves (painted afresh), after.
    for (double t : {0.2, 0.6, 1.5}) {
        SCOPED_TRACE(t);
        const Frames frames = render(overlay, t);
        const QImage drawn = overlay.picture(t);
        for (int plane = 0; plane < 3; ++plane) {
            // Both chroma planes have half the size each way, 135 × 240 samples against 270 × 480
            // for luma.
            const int shift = plane == 0 ? 0 : 1;
            double sum = 0;
            int worst = 0, count = 0;
            for (int y = 0; y < height >> shift; ++y)
                for (int x = 0; x < width >> shift; ++x) {
                    const int d = std::abs(sample(*frames.direct, plane, x, y) - sample(*frames.image, plane, x, y));
                    worst = std::max(worst, d);
                    sum += d;
                    ++count;
                }
            // The two routes round at different points, so equality is not expected. The mean
            // catches a slight shift over the whole plane that the limit on single samples would
            // let through.
            EXPECT_LT(sum / count, 1.5) << "plane " << plane;
            EXPECT_LE(worst, 4) << "plane " << plane;
        }
        // The overlay shows where it draws, and nothing else changes.
        long changed = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool clear = qAlpha(drawn.pixel(x, y)) == 0;
                // Luma alone is compared, because one chroma sample covers 2 × 2 pixels and may
                // rightly change beside a clear pixel.
                const bool same = sample(*frames.direct, 0, x, y) == sample(*frames.plain, 0, x, y);
                if (clear) {
                    // Stops at the first wrong pixel instead of reporting up to 129,600 of them.
                    ASSERT_TRUE(same) << x << "," << y;
                }
                changed += !same;
            }
        // An overlay that drew nothing would pass the check above. The footer band alone covers
        // 270 × 80 = 21,600 pixels, so this floor is a loose one.
        EXPECT_GT(changed, 2000);
    }
    // At the odd corner of the title, on the band at the frame's bottom edge
    // and on the medallion at the right edge.
    const Frames frames = render(overlay, 1.5);
    // The title covers x 37 to 99 and y 51 to 75, so the first two points are its first and last
    // pixels.
    for (QPoint p : {QPoint(37, 51), QPoint(99, 75), QPoint(0, 479), QPoint(269, 450), QPoint(269, 29)}) {
        EXPECT_NEAR(sample(*frames.direct, 0, p.x(), p.y()), sample(*frames.image, 0, p.x(), p.y()), 3)
            << p.x() << "," << p.y();
        // Two routes that both left the overlay out would agree with each other, so the overlay
        // must also be seen to change the pixel.
        EXPECT_NE(sample(*frames.direct, 0, p.x(), p.y()), sample(*frames.plain, 0, p.x(), p.y()))
            << p.x() << "," << p.y();
    }
}

TEST(OverlayFastPath, FullScreenSlidesAndOtherOverlaysTakeTheImagePath) {
    ensureGui();
    const VideoComposition composition = plainClip();
    const ffmpeg::FramePtr footage = rampFootage();
    struct TimeBar : FrameOverlay {
        // Paints nothing, so a refusal cannot be down to what it draws.
        void paint(QImage&, double, VideoAspect) const override {}
    };
    const TimeBar plainOverlay;
    const PresetLayerOverlay slide(QSize(width, height), {filled(QRectF(0, 0, 270, 480), Qt::white)});
    auto fading = filled(QRectF(0, 0, 270, 480), Qt::white);
    fading->opacity = 0.5;
    LayerAnimation fade;
    fade.property = AnimatedProperty::opacity;
    fade.duration = 2;
    fade.keyTimes = {0, 1};
    fade.values = {1, 0};
    // Keeps the opacity at 0 after the fade ends instead of going back to the layer's own 0.5,
    // which the last check relies on.
    fade.fillBoth = true;
    fading->animations = {fade};
    const PresetLayerOverlay movingSlide(QSize(width, height), {fading});
    const FrameOverlay* overlays[] = {&plainOverlay, &slide, &movingSlide};
    for (const FrameOverlay* overlay : overlays) {
        ffmpeg::FramePtr frame = yuvFrame();
        // A marker value over all luma rows, padding included, to show whether a refused call
        // wrote to the frame.
        std::memset(frame->data[0], 77, static_cast<std::size_t>(frame->linesize[0]) * height);
        FrameCompositor compositor;
        EXPECT_FALSE(compositor.composeDirect(composition, &composition.pieces[0], 0.5, footage.get(), nullptr, nullptr,
                                              overlay, VideoAspect::vertical9x16, frame.get()));
        EXPECT_EQ(frame->data[0][0], 77);
    }
    // Once the slide has faded away, nothing is left to draw.
    ffmpeg::FramePtr frame = yuvFrame();
    FrameCompositor compositor;
    // At 2.5 s the fade is over, so the same overlay that was refused at 0.5 s is now accepted,
    // even with no footage frame.
    EXPECT_TRUE(compositor.composeDirect(composition, &composition.pieces[0], 2.5, nullptr, nullptr, nullptr,
                                         &movingSlide, VideoAspect::vertical9x16, frame.get()));
}

TEST(OverlayFastPath, MovingLayersAreDrawnWithinTheirExtent) {
    // Everything a layer paints lies inside the rectangle it reports, so a
    // moving layer painted into a picture of that rectangle loses nothing.
    ensureGui();
    QImage art(40, 20, QImage::Format_ARGB32_Premultiplied);
    art.fill(QColor(200, 120, 40));
    // Refers to the art by reference, so it must run while the art is in scope.
    auto pictured = [&](const QRectF& frame, ContentsGravity gravity) {
        auto layer = OverlayLayer::make(frame);
        layer->contents = std::make_shared<LazyPicture>(art);
        layer->gravity = gravity;
        return layer;
    };
    struct Case {
        const char* name;
        std::function<LayerPtr()> make;
    };
    const Case cases[] = {
        {"turned and scaled",
         [] {
             auto l = filled(QRectF(60, 50, 50, 30), Qt::red);
             l->rotation = 30;
             LayerAnimation grow;
             grow.property = AnimatedProperty::scale;
             grow.duration = 1;
             grow.keyTimes = {0, 1};
             grow.values = {1, 1.6};
             l->animations = {grow};
             return l;
         }},
        {"a picture filling past its frame",
         [&] { return pictured(QRectF(70, 70, 30, 30), ContentsGravity::aspectFill); }},
        {"a picture with a shadow",
         [&] {
             // The frame has exactly the art's 40 × 20 size, so only the shadow reaches beyond it.
             auto l = pictured(QRectF(80, 40, 40, 20), ContentsGravity::aspect);
             l->shadowColour = QColor(0, 0, 0, 180);
             l->shadowRadius = 6;
             return l;
         }},
        {"a stroked shape beyond its frame",
         [] {
             auto l = OverlayLayer::make(QRectF(90, 90, 20, 20));
             // In the picture this spans x 80 to 130 and y 85 to 97, and the 5 pixel stroke adds
             // 2.5 on each side.
             l->shape.addRect(QRectF(-10, -5, 50, 12));
             l->shapeStroke = Qt::white;
             l->lineWidth = 5;
             return l;
         }},
        {"a sublayer sliding out of its parent",
         [] {
             auto parent = OverlayLayer::make(QRectF(40, 40, 30, 30));
             // Spans x 60 to 90 while its parent ends at 70, so it sticks out even before it
             // slides. The parent paints nothing of its own.
             auto child = filled(QRectF(20, 5, 30, 10), Qt::green);
             LayerAnimation slide;
             slide.property = AnimatedProperty::translationY;
             slide.duration = 1;
             slide.keyTimes = {0, 1};
             slide.values = {0, 60};
             child->animations = {slide};
             parent->add(child);
             return parent;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayerPtr layer = c.make();
        // Taken at the same time as the painting below. It is rounded outwards to whole pixels,
        // with 2 more on each side for soft edges.
        const QRect extent = layer->extentAt(0.5).toAlignedRect().adjusted(-2, -2, 2, 2);
        // As large as the whole frame, so that paint outside the extent is kept and can be found.
        QImage canvas = PresetFonts::canvas(width, height);
        {
            // The painter's scope ends before the pixels are read, which finishes its work on the
            // canvas.
            QPainter painter(&canvas);
            layer->paint(painter, 0.5);
        }
        long inside = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (qAlpha(canvas.pixel(x, y)) == 0) continue;
                ASSERT_TRUE(extent.contains(x, y)) << x << "," << y;
                ++inside;
            }
        // A layer that painted nothing would pass the loop without a single check.
        EXPECT_GT(inside, 100);
    }
}

}  // namespace
}  // namespace ovenquill
