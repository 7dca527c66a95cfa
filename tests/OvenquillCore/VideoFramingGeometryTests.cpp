/*
 * Tests how a video picture is scaled and shifted to fill a target frame, using worked numbers,
 * limits and non-finite input. The layout takes the larger of the width and height ratios times
 * the zoom, and each shift is the offset times half the overflow on its axis. Many checks compare
 * two layouts with each other, so a clamped input is shown to equal its limit, and this relies on
 * the equality that the last test covers along with hashing.
 */
#include "OvenquillCore/VideoFramingGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace ovenquill;

namespace {

// Holds the arguments of one layout call in parameter order, so table rows can be plain lists.
struct Input {
    double sw, sh, tw, th, zoom, x, y;
};

VideoFramingLayout run(const Input& in) {
    return VideoFramingGeometry::layout(in.sw, in.sh, in.tw, in.th, in.zoom, in.x, in.y);
}

// isfinite rejects NaN as well as both infinities, so one check per field is enough.
void expectFinite(const VideoFramingLayout& l) {
    for (double d : {l.scale, l.scaledWidth, l.scaledHeight, l.horizontalShift, l.verticalShift}) {
        EXPECT_TRUE(std::isfinite(d)) << d;
    }
}

}  // namespace

TEST(VideoFramingGeometry, WorkedExamples) {
    struct Row {
        Input in;
        VideoFramingLayout expected;
    };
    // In the second row the scale is 1920 / 1080 * 2 = 3.5556 and the width 6826.67. The overflow
    // of 5746.67 is halved and multiplied by 0.5 to give 1436.67; vertically, 1920 / 2 * -1 gives
    // -960. The last row counts its sizes as 1 and its zoom as 1, so the scale is 1080.
    const Row rows[] = {
        {{1920, 1080, 1080, 1920, 1, 0.5, 0.5}, {1.7778, 3413.33, 1920, 583.33, 0}},
        {{1920, 1080, 1080, 1920, 2, 0.5, -1}, {3.5556, 6826.67, 3840, 1436.67, -960}},
        {{1920, 1080, 1920, 1080, 1, 1, 1}, {1, 1920, 1080, 0, 0}},
        {{1920, 1080, 1920, 1080, 1.5, -2, 0.25}, {1.5, 2880, 1620, -480, 67.5}},
        {{1080, 1920, 1080, 1350, 1, 0, 1}, {1, 1080, 1920, 0, 285}},
        {{0, 0, 1080, 1080, 0.5, 0, 0}, {1080, 1080, 1080, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.in.sw) + "x" + std::to_string(row.in.sh) + " -> " + std::to_string(row.in.tw) +
                     "x" + std::to_string(row.in.th));
        VideoFramingLayout l = run(row.in);
        // The tolerances allow for the rounding of the expected values in the table.
        EXPECT_NEAR(l.scale, row.expected.scale, 0.0001);
        EXPECT_NEAR(l.scaledWidth, row.expected.scaledWidth, 0.01);
        EXPECT_NEAR(l.scaledHeight, row.expected.scaledHeight, 0.01);
        EXPECT_NEAR(l.horizontalShift, row.expected.horizontalShift, 0.01);
        EXPECT_NEAR(l.verticalShift, row.expected.verticalShift, 0.01);
        // The scaled picture always covers the target.
        EXPECT_GE(l.scaledWidth, std::max(row.in.tw, 1.0) - 1e-9);
        EXPECT_GE(l.scaledHeight, std::max(row.in.th, 1.0) - 1e-9);
    }
}

TEST(VideoFramingGeometry, ClampsZoomOffsetsAndSizes) {
    // Same shape at zoom 1: scale tw / sw and no shift whatever the offsets.
    for (double x : {-1.0, 0.3, 1.0}) {
        VideoFramingLayout l = VideoFramingGeometry::layout(1280, 720, 1920, 1080, 1, x, -x);
        EXPECT_DOUBLE_EQ(l.scale, 1.5);
        EXPECT_EQ(l.horizontalShift, 0);
        EXPECT_EQ(l.verticalShift, 0);
    }
    EXPECT_EQ(VideoFramingGeometry::layout(1920, 1080, 1080, 1350, 0.5, 0.2, 0.2),
              VideoFramingGeometry::layout(1920, 1080, 1080, 1350, 1, 0.2, 0.2));
    // Offsets are held between -1 and 1, so the picture's edge never moves inside the frame.
    EXPECT_EQ(VideoFramingGeometry::layout(1920, 1080, 1080, 1920, 2, -2, 5),
              VideoFramingGeometry::layout(1920, 1080, 1080, 1920, 2, -1, 1));
    // A landscape source in a vertical target does not overflow vertically at zoom 1.
    for (double y : {-1.0, 0.0, 1.0}) {
        EXPECT_EQ(VideoFramingGeometry::layout(1920, 1080, 1080, 1920, 1, 0, y).verticalShift, 0);
    }
    EXPECT_EQ(VideoFramingGeometry::layout(1920, 1080, 1080, 1920, 2, 0, -1).verticalShift, -960);
    // Sizes of 1 or less count as 1.
    EXPECT_EQ(VideoFramingGeometry::layout(0.5, -3, 1080, 1080, 1, 0, 0),
              VideoFramingGeometry::layout(1, 1, 1080, 1080, 1, 0, 0));
    // The target counts as 1 by 1, and the larger of 1 / 1920 and 1 / 1080 is used.
    EXPECT_EQ(VideoFramingGeometry::layout(1920, 1080, 0, 0, 1, 0, 0).scale, 1.0 / 1080);
}

TEST(VideoFramingGeometry, NonFiniteInputGivesAFiniteLayout) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const VideoFramingLayout plain = VideoFramingGeometry::layout(1920, 1080, 1080, 1920, 1, 0, 0);
    // A NaN zoom counts as 1 and a NaN offset as 0.
    EXPECT_EQ(VideoFramingGeometry::layout(1920, 1080, 1080, 1920, nan, nan, nan), plain);
    // An infinite zoom falls back to 1, unlike infinite offsets, which go to the nearer end of
    // their range.
    EXPECT_EQ(VideoFramingGeometry::layout(1920, 1080, 1080, 1920, inf, 0, 0), plain);
    EXPECT_EQ(VideoFramingGeometry::layout(1920, 1080, 1080, 1920, -inf, 0, 0), plain);
    EXPECT_EQ(VideoFramingGeometry::layout(1920, 1080, 1080, 1920, 2, inf, -inf),
              VideoFramingGeometry::layout(1920, 1080, 1080, 1920, 2, 1, -1));

    const Input odd[] = {
        {nan, nan, nan, nan, nan, nan, nan},
        {inf, 1080, 1080, 1920, 1, 1, 1},
        {1920, inf, 1080, 1920, 1, 1, 1},
        {1920, 1080, inf, -inf, 1, 1, 1},
        {-inf, nan, 1080, inf, 3, -1, 1},
        // A product so large that it overflows: the shift stays a number when the offset is 0.
        {2, 2, 1e308, 1e308, 1e308, 0, 0},
    };
    for (const auto& in : odd) {
        VideoFramingLayout l = run(in);
        EXPECT_FALSE(std::isnan(l.horizontalShift));
        EXPECT_FALSE(std::isnan(l.verticalShift));
        // The 1e308 row is left out because its scale overflows to infinity. There infinity times
        // an offset of 0 would be NaN, so only the shifts are checked. The row with a NaN zoom
        // also gets just the NaN checks.
        if (std::isfinite(in.zoom) && in.zoom < 1e300) expectFinite(l);
    }
}

TEST(VideoFramingLayout, EqualityAndHashing) {
    // 0.0 and -0.0 compare equal but differ in their bits, so a hash of the raw bits would give
    // equal layouts different hashes.
    VideoFramingLayout a{1, 1920, 1080, 0.0, -0.0};
    VideoFramingLayout b{1, 1920, 1080, -0.0, 0.0};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<VideoFramingLayout>{}(a), std::hash<VideoFramingLayout>{}(b));
    VideoFramingLayout n{std::nan(""), 1, 1, 0, 0};
    // A layout holding NaN is not equal even to itself, as with plain doubles.
    EXPECT_NE(n, n);
    EXPECT_NE(a, (VideoFramingLayout{1, 1920, 1080, 0, 1}));
}
