/*
 * Pins down the transition styles and the limits on transition length. One table fixes the order,
 * stored string, label and explanation of the styles, and the other feeds optional durations to
 * boundedDuration and compares the results exactly. Both loops set a SCOPED_TRACE, so a failure
 * names the row it came from.
 */
#include "OvenquillCore/VideoTransition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace ovenquill;

TEST(VideoTransitionStyle, CasesLabelsAndExplanations) {
    struct Row {
        VideoTransitionStyle style;
        const char* value;
        const char* label;
        const char* explanation;
    };
    const Row rows[] = {
        {VideoTransitionStyle::themeDefault, "themeDefault", "Theme default",
         "Use the transition supplied by the theme."},
        {VideoTransitionStyle::cut, "cut", "Cut", "A direct, clean change of shot."},
        {VideoTransitionStyle::dipToBlack, "dipToBlack", "Dip to black", "A short, deliberate pause through black."},
        {VideoTransitionStyle::softDissolve, "softDissolve", "Soft dissolve", "A gentle blend into the next shot."},
        {VideoTransitionStyle::pushLeft, "pushLeft", "Push left", "Move the outgoing image left as the next enters."},
        {VideoTransitionStyle::pushRight, "pushRight", "Push right",
         "Move the outgoing image right as the next enters."},
        {VideoTransitionStyle::frameReveal, "frameReveal", "Frame reveal",
         "Reveal the next shot with a clean horizontal wipe."},
        {VideoTransitionStyle::zoomDissolve, "zoomDissolve", "Zoom dissolve",
         "Push right in, visibly dissolve into the wider next shot, then pull back out."},
        {VideoTransitionStyle::focusFade, "focusFade", "Focus fade",
         "Fall into a strong defocus, then resolve sharply into the next shot."},
    };
    auto cases = enumCases<VideoTransitionStyle>();
    // This has to stop the test on a mismatch, because the loop indexes rows by the position in
    // cases and would read past the array if the enum had grown.
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.value);
        EXPECT_EQ(cases[i], row.style);
        EXPECT_EQ(enumString(row.style), row.value);
        EXPECT_EQ(displayName(row.style), row.label);
        EXPECT_EQ(detail(row.style), row.explanation);
        EXPECT_EQ(json::read<VideoTransitionStyle>(json::write(row.style)), row.style);
    }
    // Labels are not accepted as stored values, and case matters: "Cut" fails where "cut" works,
    // and "softdissolve" makes the JSON reader throw.
    EXPECT_FALSE(enumFromString<VideoTransitionStyle>("Cut"));
    EXPECT_FALSE(enumFromString<VideoTransitionStyle>("Theme default"));
    EXPECT_THROW(json::read<VideoTransitionStyle>(json::Value("softdissolve")), json::DecodingError);
}

TEST(VideoTransitionStyle, BoundedDuration) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        std::optional<double> given;
        double expected;
    };
    // An absent, infinite or NaN length gives the default 0.45, while a finite one is clamped to
    // 0.15 through 1.2. So 5 becomes 1.2, but infinity becomes 0.45 and not the upper limit.
    const Row rows[] = {
        {std::nullopt, 0.45},
        {0.1, 0.15},
        {0.15, 0.15},
        {0.8, 0.8},
        {1.2, 1.2},
        {5, 1.2},
        {-1, 0.15},
        {0, 0.15},
        {-0.0, 0.15},
        {inf, 0.45},
        {-inf, 0.45},
        {std::nan(""), 0.45},
        {std::numeric_limits<double>::max(), 1.2},
        {std::numeric_limits<double>::denorm_min(), 0.15},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given ? std::to_string(*row.given) : "absent");
        EXPECT_EQ(boundedDuration(row.given), row.expected);
    }
}
