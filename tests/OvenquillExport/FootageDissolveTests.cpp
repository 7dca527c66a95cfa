// A soft dissolve is drawn straight into the frame: the incoming footage over
// the still of the previous shot at the dissolve's progress. It must give the
// frame that blending the still with the footage's own picture gives, and
// mixed in the encoder's planes the frame that converting that picture gives.

#include "OvenquillExport/FootageTransitions.h"
#include "OvenquillExport/FrameCompositor.h"
#include "OvenquillExport/Mp4Encoder.h"
#include "OvenquillExport/Raster.h"
#include "OvenquillExport/support/TestMedia.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace ovenquill {
namespace {

constexpr int width = 270;
constexpr int height = 480;
const QRect viewport(0, 0, 270, 400);  // a footer band below

// Decoded-looking footage of the picture area's size.
ffmpeg::FramePtr rampFootage() { return testing::smoothRampFootage(viewport.width(), viewport.height()); }

// One clip that dissolves in from the still over its first second.
VideoComposition dissolvingClip() {
    VideoComposition composition;
    composition.width = width;
    composition.height = height;
    composition.duration = 2;
    composition.transitions = true;
    VideoPiece piece;
    piece.duration = 2;
    FootagePlacement placement;
    placement.file = "take.mov";
    placement.viewport = viewport;
    placement.style = VideoTransitionStyle::softDissolve;
    placement.transitionDuration = 1.0;
    placement.blendsFromStill = true;
    piece.footage = placement;
    composition.pieces.push_back(piece);
    return composition;
}

TEST(FootageDissolve, DrawsTheBlendOfTheStillAndTheFootage) {
    const VideoComposition composition = dissolvingClip();
    const VideoPiece* piece = &composition.pieces[0];
    const ffmpeg::FramePtr footage = rampFootage();
    FrameCompositor compositor;
    // The footage's own picture, once the dissolve is over.
    QImage after;
    compositor.compose(composition, piece, 1.5, footage.get(), nullptr, after);
    const QImage incoming = after.copy(viewport);

    // An opaque still, and one whose left part the previous footage left clear.
    QImage opaque = raster::makeImage(viewport.width(), viewport.height());
    opaque.fill(qRgb(200, 30, 40));
    QImage partly = opaque.copy();
    raster::fill(partly, QRect(0, 0, viewport.width() / 3, viewport.height()), 0u);
    for (const auto& [name, still] : {std::pair{"opaque still", opaque}, std::pair{"partly clear still", partly}}) {
        for (double progress : {0.0, 0.1, 0.5, 0.97}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(progress));
            QImage expected = raster::makeImage(width, height);
            expected.fill(qRgb(0, 0, 0));
            raster::drawOver(expected,
                             FootageTransitions::blend(still, incoming, VideoTransitionStyle::softDissolve, progress),
                             viewport.topLeft(), 1.0, viewport);
            QImage frame;
            compositor.compose(composition, piece, progress, footage.get(), &still, frame);
            ASSERT_EQ(frame.size(), expected.size());
            int differing = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (frame.pixel(x, y) != expected.pixel(x, y)) ++differing;
            EXPECT_EQ(differing, 0);
        }
    }
}

ffmpeg::FramePtr yuvFrame() {
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

// The largest and the mean absolute difference of two pictures' samples,
// over all three planes.
std::pair<int, double> difference(const AVFrame& a, const AVFrame& b) {
    int largest = 0;
    double sum = 0;
    int count = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        for (int y = 0; y < a.height >> shift; ++y)
            for (int x = 0; x < a.width >> shift; ++x) {
                const int d = std::abs(int(a.data[plane][y * a.linesize[plane] + x]) -
                                       int(b.data[plane][y * b.linesize[plane] + x]));
                largest = std::max(largest, d);
                sum += d;
                ++count;
            }
    }
    return {largest, sum / count};
}

TEST(FootageDissolve, MixedInTheEncodersPlanesGivesTheConvertedBlend) {
    const VideoComposition composition = dissolvingClip();
    const VideoPiece* piece = &composition.pieces[0];
    const ffmpeg::FramePtr footage = rampFootage();
    QImage opaque = raster::makeImage(viewport.width(), viewport.height());
    opaque.fill(qRgb(200, 30, 40));
    QImage partly = opaque.copy();
    raster::fill(partly, QRect(0, 0, viewport.width() / 3, viewport.height()), 0u);
    for (const auto& [name, still] : {std::pair{"opaque still", opaque}, std::pair{"partly clear still", partly}}) {
        const ffmpeg::FramePtr planes = FrameCompositor::stillPlanes(still);
        ASSERT_TRUE(planes);
        for (double progress : {0.0, 0.1, 0.5, 0.97}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(progress));
            FrameCompositor compositor;
            QImage image;
            compositor.compose(composition, piece, progress, footage.get(), &still, image);
            const ffmpeg::FramePtr expected = yuvFrame();
            YuvConverter().convert(image, expected.get());
            const ffmpeg::FramePtr frame = yuvFrame();
            ASSERT_TRUE(compositor.composeDirect(composition, piece, progress, footage.get(), &still, planes.get(),
                                                 nullptr, VideoAspect::vertical9x16, frame.get()));
            const auto [largest, mean] = difference(*frame, *expected);
            // What remains is the footage's own round trip through RGB on
            // the image path, as for footage drawn straight without a blend.
            EXPECT_LE(largest, 3);
            EXPECT_LT(mean, 1.0);
        }
    }
}

TEST(FootageDissolve, OnlyASoftDissolveFromPlanesOfTheAreasSizeIsMixedInThePlanes) {
    const ffmpeg::FramePtr footage = rampFootage();
    QImage still = raster::makeImage(viewport.width(), viewport.height());
    still.fill(qRgb(200, 30, 40));
    const ffmpeg::FramePtr planes = FrameCompositor::stillPlanes(still);
    const ffmpeg::FramePtr smaller = FrameCompositor::stillPlanes(still.copy(0, 0, 200, 300));
    EXPECT_FALSE(FrameCompositor::stillPlanes(still.copy(0, 0, 201, 300))) << "odd sides have no 4:2:0 planes";
    struct Case {
        const char* name;
        VideoTransitionStyle style;
        const AVFrame* planes;
    };
    const Case cases[] = {
        {"no planes", VideoTransitionStyle::softDissolve, nullptr},
        {"planes of another size", VideoTransitionStyle::softDissolve, smaller.get()},
        {"a zoom dissolve", VideoTransitionStyle::zoomDissolve, planes.get()},
        {"a push", VideoTransitionStyle::pushLeft, planes.get()},
    };
    for (const Case& c : cases) {
        VideoComposition composition = dissolvingClip();
        composition.pieces[0].footage->style = c.style;
        const ffmpeg::FramePtr frame = yuvFrame();
        std::memset(frame->data[0], 77, static_cast<std::size_t>(frame->linesize[0]) * height);
        FrameCompositor compositor;
        EXPECT_FALSE(compositor.composeDirect(composition, &composition.pieces[0], 0.5, footage.get(), &still, c.planes,
                                              nullptr, VideoAspect::vertical9x16, frame.get()))
            << c.name;
        EXPECT_EQ(frame->data[0][0], 77) << c.name;
        // Once the blend is over, the clip is drawn straight in any case.
        EXPECT_TRUE(compositor.composeDirect(composition, &composition.pieces[0], 1.5, footage.get(), &still, c.planes,
                                             nullptr, VideoAspect::vertical9x16, frame.get()))
            << c.name;
    }
}

}  // namespace
}  // namespace ovenquill
