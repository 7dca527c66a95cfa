/*
 * Checks the pixel routines and the footage transitions on small synthetic images, against values
 * worked out by hand or reached by a second route. Helpers build flat or two-coloured pictures,
 * the routine under test runs on them, and single pixels are read back and compared exactly or
 * within a small tolerance. Blending over YUV planes is judged against painting the same picture
 * with QPainter and converting the result. The last test leaves pixels aside and checks which
 * transition style a plan ends up with. Each test builds its own images and plans, so no order
 * between them matters.
 */
#include "OvenquillExport/FootageTransitions.h"
#include "OvenquillExport/Raster.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillExport/support/TestMedia.h"
#include "OvenquillExport/support/TestPlans.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>
#include <limits>

using namespace ovenquill;
using namespace ovenquill::testing;

namespace {

const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor blue(0, 0, 255);
const QColor yellow(255, 255, 0);

QImage filled(int w, int h, QColor c) {
    QImage image = raster::makeImage(w, h);
    image.fill(c);
    return image;
}

// Uses the same painter that gives test movies their frames, called directly for frame 0.
QImage halvesImage(int w, int h, QColor left, QColor right) {
    QImage image = raster::makeImage(w, h);
    halves(left, right)(image, 0);
    return image;
}

// Reads the plain colour, not the premultiplied one: the alpha test below gets its full colour
// back at half opacity.
QColor at(const QImage& image, int x, int y) { return QColor::fromRgba(raster::pixelAt(image, x, y)); }

// Linear mix of each channel, rounded to the nearest value; the result is opaque. Red to blue at
// 0.25 gives (191, 0, 64).
QColor mixed(QColor a, QColor b, double t) {
    return QColor(int(std::lround(a.red() * (1 - t) + b.red() * t)),
                  int(std::lround(a.green() * (1 - t) + b.green() * t)),
                  int(std::lround(a.blue() * (1 - t) + b.blue() * t)));
}

}  // namespace

TEST(Raster, DrawTransformedPlacesSamplesAndClips) {
    QImage source = halvesImage(20, 10, red, blue);
    // Identity: an exact copy.
    QImage target = filled(20, 10, Qt::black);
    raster::drawTransformed(target, source, QTransform(), 1.0, target.rect());
    EXPECT_EQ(target, source);

    // Scaled 2x and moved: the picture covers (10, 5)-(50, 25) of a 60x30 target.
    target = filled(60, 30, Qt::black);
    // With QTransform the left factor applies first, so the picture is scaled and then moved.
    // Target pixel (47, 23) comes from around (18.5, 9) in the source, which is in the blue half.
    // The other order would double the offset as well.
    raster::drawTransformed(target, source, QTransform::fromScale(2, 2) * QTransform::fromTranslate(10, 5), 1.0,
                            target.rect());
    EXPECT_EQ(at(target, 5, 15), QColor(Qt::black));
    EXPECT_EQ(at(target, 12, 6), red);
    EXPECT_EQ(at(target, 47, 23), blue);
    EXPECT_EQ(at(target, 55, 15), QColor(Qt::black));
    EXPECT_EQ(at(target, 30, 2), QColor(Qt::black));

    // A quarter turn clockwise about the origin, then moved into view: the
    // left (red) half ends up on top.
    target = filled(10, 20, Qt::black);
    // Maps a source point (x, y) to (10 - y, x), so the 20x10 picture exactly fills the 10x20
    // target. Without the shift by 10 it would lie left of the origin.
    QTransform turn(0, 1, -1, 0, 10, 0);
    raster::drawTransformed(target, source, turn, 1.0, target.rect());
    EXPECT_EQ(at(target, 5, 2), red);
    EXPECT_EQ(at(target, 5, 17), blue);

    // Only the clip changes; opacity scales the drawn colour over what is there.
    target = filled(20, 10, Qt::black);
    // The clip covers the left half only. Half of (200, 100, 50) over black is (100, 50, 25),
    // while x = 15 must stay black.
    raster::drawTransformed(target, filled(20, 10, QColor(200, 100, 50)), QTransform(), 0.5, QRect(0, 0, 10, 10));
    EXPECT_TRUE(near(at(target, 5, 5), QColor(100, 50, 25), 1));
    EXPECT_EQ(at(target, 15, 5), QColor(Qt::black));
}

TEST(Raster, BlurSpreadsEdgesButKeepsFlatAreasAndBorders) {
    QImage flat = filled(64, 48, QColor(90, 140, 200));
    raster::gaussianBlur(flat, 12);
    // Corners show how the blur treats pixels beyond the border: counting them as black or clear
    // would darken a flat picture here.
    EXPECT_TRUE(near(at(flat, 0, 0), QColor(90, 140, 200), 1));
    EXPECT_TRUE(near(at(flat, 63, 47), QColor(90, 140, 200), 1));

    // The edge lies at x = 100 and the blur is 8, so the samples at 2 and 197 are some twelve
    // deviations away and must keep their colour.
    QImage edge = halvesImage(200, 20, Qt::black, Qt::white);
    raster::gaussianBlur(edge, 8);
    EXPECT_TRUE(near(at(edge, 2, 10), QColor(Qt::black), 2));
    EXPECT_TRUE(near(at(edge, 197, 10), QColor(Qt::white), 2));
    // Column 100 is the first white one, so its value lies slightly above the exact middle; the
    // tolerance covers that.
    int mid = at(edge, 100, 10).red();
    EXPECT_NEAR(mid, 128, 12);
    // About one standard deviation out, a Gaussian edge is at 16 % and 84 %.
    EXPECT_NEAR(at(edge, 92, 10).red(), 0.16 * 255, 15);
    EXPECT_NEAR(at(edge, 108, 10).red(), 0.84 * 255, 15);

    QImage matrix = filled(4, 4, QColor(200, 100, 50));
    // Halving alpha must leave the colour alone once it is read back. Premultiplied storage at
    // half alpha keeps fewer steps per channel, hence the tolerance of 2.
    raster::applyColourMatrix(matrix, raster::ColourMatrix::alpha(0.5));
    EXPECT_NEAR(qAlpha(matrix.pixel(1, 1)), 128, 1);
    EXPECT_TRUE(near(at(matrix, 1, 1), QColor(200, 100, 50), 2));
}

TEST(Raster, ConvertsToBt709LimitedRangeYuv) {
    // Luma runs from 16 to 235 and chroma from 16 to 240 around 128. For pure red, luma is 16 +
    // 219 x 0.2126, about 63, and Cr reaches its limit of 240.
    struct Case {
        QRgb colour;
        int y, cb, cr;  // the BT.709 limited-range values
    } cases[] = {
        {0xff000000u, 16, 128, 128}, {0xffffffffu, 235, 128, 128}, {0xff808080u, 126, 128, 128},
        {0xffff0000u, 63, 102, 240}, {0xff00ff00u, 173, 42, 26},   {0xff0000ffu, 32, 240, 118},
    };
    for (const auto& c : cases) {
        // Wide enough for the vector loops, with an odd number of pairs.
        QImage image = raster::makeImage(38, 4);
        image.fill(c.colour);
        // Full-size luma and two quarter-size chroma planes, with strides equal to the widths, so
        // no padding bytes get into the checks of every sample.
        std::vector<uint8_t> y(38 * 4), u(19 * 2), v(19 * 2);
        raster::toYuv420(image, {y.data(), u.data(), v.data()}, {38, 19, 19});
        for (uint8_t value : y) ASSERT_NEAR(value, c.y, 1) << std::hex << c.colour;
        for (uint8_t value : u) ASSERT_NEAR(value, c.cb, 1) << std::hex << c.colour;
        for (uint8_t value : v) ASSERT_NEAR(value, c.cr, 1) << std::hex << c.colour;
    }
    // Each chroma sample is the mean of its 2 x 2 pixels: one red pixel in four.
    QImage image = raster::makeImage(2, 2);
    image.fill(0xff000000u);
    image.setPixel(1, 1, 0xffff0000u);
    uint8_t y[4], u[1], v[1];
    raster::toYuv420(image, {y, u, v}, {2, 1, 1});
    // Luma is kept per pixel, so the black corner stays 16 and the red one is 63. Chroma moves a
    // quarter of the way to red: Cb from 128 to 121.5 and Cr to 156.
    EXPECT_EQ(y[0], 16);
    EXPECT_EQ(y[3], 63);
    EXPECT_NEAR(u[0], 128 - (128 - 102) / 4.0, 1);
    EXPECT_NEAR(v[0], 128 + (240 - 128) / 4.0, 1);
    // An odd width cannot be split into 2 x 2 blocks and must be refused. The refusal has to come
    // before any write, since y holds only 4 bytes and this image has 6 pixels.
    EXPECT_THROW(raster::toYuv420(raster::makeImage(3, 2), {y, u, v}, {3, 1, 1}), std::invalid_argument);
}

TEST(Raster, BlendsAnOverlayIntoYuvPlanesAsConvertingTheCompositeWould) {
    // Footage whose colour is flat over each 2 x 2 block (so its one chroma
    // sample is exact), and a premultiplied picture of varied colours and
    // alphas with clear pixels: blending the picture into the footage's
    // planes gives the planes of the composited image.
    const QSize size(40, 30);
    QImage footage = raster::makeImage(size.width(), size.height());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            footage.setPixel(x, y, qRgb(x / 2 * 12 % 256, y / 2 * 17 % 256, (x / 2 + y / 2) * 9 % 256));
    // Odd in both directions, so even when placed on even pixels its right and bottom edges cut
    // through chroma blocks.
    QImage top = raster::makeImage(13, 9);
    for (int y = 0; y < top.height(); ++y)
        for (int x = 0; x < top.width(); ++x) {
            // Scatters clear pixels among varied alphas: (0, 0) and (5, 0) are clear, while (1, 0)
            // gets alpha 61.
            const int alpha = (x * 37 + y * 53) % 5 == 0 ? 0 : (x * 61 + y * 29) % 256;
            top.setPixel(x, y, qPremultiply(qRgba(x * 19 % 256, 255 - y * 23 % 256, (x * y * 7) % 256, alpha)));
        }
    struct Case {
        const char* name;
        QRect area;  // of `top`
        // Where the corner of the whole picture would land, not the corner of the area. The area
        // at (3, 1) with position (9, 3) is therefore drawn from (12, 4).
        QPoint position;
    } cases[] = {
        {"on even pixels", top.rect(), QPoint(4, 6)},
        {"at odd coordinates, odd sized", top.rect(), QPoint(7, 11)},
        {"a part of the picture", QRect(3, 1, 8, 5), QPoint(9, 3)},
        {"over the top-left edge", top.rect(), QPoint(-5, -3)},
        {"over the bottom-right edge", top.rect(), QPoint(33, 25)},
        {"outside the frame", top.rect(), QPoint(50, 2)},
    };
    const std::array<int, 3> strides{size.width(), size.width() / 2, size.width() / 2};
    auto planesOf = [&](const QImage& image) {
        // One buffer holds Y, then U, then V: 1200 + 300 + 300 bytes for 40 x 30. A single loop
        // can then compare all three planes.
        std::vector<uint8_t> planes(static_cast<std::size_t>(size.width() * size.height() * 3 / 2));
        uint8_t* y = planes.data();
        uint8_t* u = y + size.width() * size.height();
        uint8_t* v = u + size.width() * size.height() / 4;
        raster::toYuv420(image, {y, u, v}, strides);
        return planes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage composite = footage.copy();
        {
            // The inner block ends the painter before the composite is read.
            QPainter painter(&composite);
            painter.drawImage(c.position + c.area.topLeft(), top, c.area);
        }
        const std::vector<uint8_t> expected = planesOf(composite);
        std::vector<uint8_t> blended = planesOf(footage);
        // Kept from before the blend, as the reference for pixels that must not change.
        const std::vector<uint8_t> before = blended;
        uint8_t* y = blended.data();
        uint8_t* u = y + size.width() * size.height();
        raster::drawOverYuv420({y, u, u + size.width() * size.height() / 4}, strides, size, top, c.area, c.position);
        int worst = 0;
        // Bytes are promoted to int, so the difference may be negative. The two routes round at
        // different points, so a difference of up to 2 is accepted.
        for (std::size_t i = 0; i < blended.size(); ++i) worst = std::max(worst, std::abs(blended[i] - expected[i]));
        EXPECT_LE(worst, 2);
        // Luma outside the drawn rectangle, and under clear pixels, is untouched.
        const QRect drawn = c.area.translated(c.position);
        for (int py = 0; py < size.height(); ++py)
            for (int px = 0; px < size.width(); ++px) {
                const QPoint in = QPoint(px, py) - c.position;
                // The rectangle test must come first, because only inside it is the point sure to
                // lie within the picture. Chroma is left out of this check, since one sample is
                // shared by four pixels and may change because of a neighbour.
                if (drawn.contains(px, py) && qAlpha(top.pixel(in)) != 0) continue;
                const std::size_t i = static_cast<std::size_t>(py) * static_cast<std::size_t>(size.width()) +
                                      static_cast<std::size_t>(px);
                ASSERT_EQ(blended[i], before[i]) << px << "," << py;
            }
    }
}

TEST(FootageTransitions, BlendEndsAndCuts) {
    QImage out = filled(40, 20, red);
    QImage in = filled(40, 20, blue);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Runs through every style in the enumeration, so a newly added one is held to the same end
    // points.
    for (VideoTransitionStyle style : enumCases<VideoTransitionStyle>()) {
        SCOPED_TRACE(std::string(enumString(style)));
        QColor start = at(FootageTransitions::blend(out, in, style, 0.0), 20, 10);
        // A cut already shows the incoming picture at 0; the other styles still show the outgoing
        // one. NaN and negative progress must act like 0, and anything above 1 like 1.
        EXPECT_EQ(start, style == VideoTransitionStyle::cut ? blue : red);
        EXPECT_EQ(at(FootageTransitions::blend(out, in, style, nan), 20, 10), start);
        EXPECT_EQ(at(FootageTransitions::blend(out, in, style, -3), 20, 10), start);
        EXPECT_EQ(at(FootageTransitions::blend(out, in, style, 1.0), 20, 10), blue);
        EXPECT_EQ(at(FootageTransitions::blend(out, in, style, 7.0), 20, 10), blue);
        // An unresolved themeDefault starts on the outgoing picture at exactly 0 but, like a cut,
        // shows only the incoming one by 0.3.
        if (style == VideoTransitionStyle::cut || style == VideoTransitionStyle::themeDefault) {
            EXPECT_EQ(at(FootageTransitions::blend(out, in, style, 0.3), 20, 10), blue);
        }
    }
}

TEST(FootageTransitions, BlendFramesBetweenTheEnds) {
    // Four different colours tell which half of which picture a pixel came from. With pushLeft
    // half way, everything has moved by 20: x = 5 shows the outgoing x = 25, green, and x = 35
    // shows the incoming x = 15, blue.
    const QImage out = halvesImage(40, 20, red, green);
    const QImage in = halvesImage(40, 20, blue, yellow);
    struct Case {
        VideoTransitionStyle style;
        double progress;
        QPoint where;
        // The dip spends half its time on each picture, so at 0.25 red is down to 128 and at 0.75
        // yellow is back up to 128. Focus fade is sampled at x = 2, far from the colour edge, so
        // that the blur does not bring in the other half.
        QColor expected;
    } cases[] = {
        // Dip: the outgoing picture fades to black, then the incoming one rises.
        {VideoTransitionStyle::dipToBlack, 0.5, {5, 10}, QColor(0, 0, 0)},
        {VideoTransitionStyle::dipToBlack, 0.25, {5, 10}, QColor(128, 0, 0)},
        {VideoTransitionStyle::dipToBlack, 0.75, {35, 10}, QColor(128, 128, 0)},
        // Dissolve: linear, not smoothed (25 %, not 15.6 %).
        {VideoTransitionStyle::softDissolve, 0.25, {5, 10}, mixed(red, blue, 0.25)},
        // Push left half way: the outgoing right half on the left, the incoming left half on the right.
        {VideoTransitionStyle::pushLeft, 0.5, {5, 10}, green},
        {VideoTransitionStyle::pushLeft, 0.5, {35, 10}, blue},
        {VideoTransitionStyle::pushRight, 0.5, {5, 10}, yellow},
        {VideoTransitionStyle::pushRight, 0.5, {35, 10}, red},
        // Reveal half way: the incoming picture over the left half.
        {VideoTransitionStyle::frameReveal, 0.5, {5, 10}, blue},
        {VideoTransitionStyle::frameReveal, 0.5, {35, 10}, green},
        {VideoTransitionStyle::focusFade, 0.5, {2, 10}, mixed(red, blue, 0.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(enumString(c.style)) + " at " + std::to_string(c.progress));
        QImage frame = FootageTransitions::blend(out, in, c.style, c.progress);
        ASSERT_EQ(frame.size(), in.size());
        QColor got = at(frame, c.where.x(), c.where.y());
        EXPECT_TRUE(near(got, c.expected, 3)) << describe(got);
    }
    // Zoom dissolve: the incoming picture is not yet visible at 20 %, half at 50 %.
    QImage zoomed =
        FootageTransitions::blend(filled(40, 20, red), filled(40, 20, blue), VideoTransitionStyle::zoomDissolve, 0.2);
    // Both pictures are flat, so the zoom cannot alter a colour and only the mix between them
    // shows.
    EXPECT_EQ(at(zoomed, 20, 10), red);
    QImage zoomHalf =
        FootageTransitions::blend(filled(40, 20, red), filled(40, 20, blue), VideoTransitionStyle::zoomDissolve, 0.5);
    EXPECT_TRUE(near(at(zoomHalf, 20, 10), mixed(red, blue, 0.5), 3)) << describe(at(zoomHalf, 20, 10));
    // Focus fade blurs the edge between the halves most at the middle.
    QImage focus =
        FootageTransitions::blend(halvesImage(200, 100, Qt::black, Qt::white),
                                  halvesImage(200, 100, Qt::black, Qt::white), VideoTransitionStyle::focusFade, 0.5);
    // Both pictures are identical, so mixing them changes nothing and only blur can lighten x =
    // 95, five pixels inside the black half. Near the start, at 0.02, it must still be almost
    // black.
    EXPECT_NEAR(at(focus, 95, 50).red(), 110, 40);
    QImage focusEarly =
        FootageTransitions::blend(halvesImage(200, 100, Qt::black, Qt::white),
                                  halvesImage(200, 100, Qt::black, Qt::white), VideoTransitionStyle::focusFade, 0.02);
    EXPECT_LT(at(focusEarly, 95, 50).red(), 10);
}

TEST(FootageTransitions, ActiveAndResolvedStyles) {
    RenderPlan plan = makePlan({makeClip(Uuid::random(), "a.mov", 0, 1), makeClip(Uuid::random(), "b.mov", 0, 1)});
    EXPECT_FALSE(FootageTransitions::active(plan));
    // Naming themeDefault on the plan or a clip counts the same as naming no style.
    plan.transitionStyle = VideoTransitionStyle::themeDefault;
    plan.clips[1].transitionStyle = VideoTransitionStyle::themeDefault;
    EXPECT_FALSE(FootageTransitions::active(plan));
    plan.clips[0].transitionStyle = VideoTransitionStyle::cut;  // an explicit cut counts
    EXPECT_TRUE(FootageTransitions::active(plan));

    // The clip's style comes first, then the plan's, then the preset's; an unset style or
    // themeDefault passes the choice on. In the last row focusFade on the clip wins over both
    // others, and in the first row slide from the preset becomes pushLeft.
    struct Case {
        std::optional<VideoTransitionStyle> clip, plan;
        PresetTransition preset;
        VideoTransitionStyle expected;
    } cases[] = {
        {{}, VideoTransitionStyle::themeDefault, PresetTransition::slide, VideoTransitionStyle::pushLeft},
        {{}, {}, PresetTransition::cut, VideoTransitionStyle::cut},
        {{}, {}, PresetTransition::dissolve, VideoTransitionStyle::softDissolve},
        {VideoTransitionStyle::themeDefault, {}, PresetTransition::dipToColour, VideoTransitionStyle::dipToBlack},
        {{}, VideoTransitionStyle::zoomDissolve, PresetTransition::slide, VideoTransitionStyle::zoomDissolve},
        {VideoTransitionStyle::focusFade, VideoTransitionStyle::pushRight, PresetTransition::cut,
         VideoTransitionStyle::focusFade},
    };
    for (const auto& c : cases) {
        // The clip's style is passed as its own argument, so the cut set on the first clip above
        // plays no part in these rows.
        plan.transitionStyle = c.plan;
        EXPECT_EQ(FootageTransitions::resolved(c.clip, plan, makePreset(c.preset)), c.expected)
            << enumString(c.expected);
    }
}
