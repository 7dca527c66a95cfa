/*
 * Checks the time-based calculations of a preset: the frame a text animation shows at a given
 * moment, and the validity, reading time and offset of a scrolling ingredient list. The
 * calculations depend on each other through shared conventions, not state: readingDuration yields
 * the length of a scroll, and offset takes such a length and divides it into a start hold, a
 * steady move and an end hold. NaN, infinite and out-of-range inputs are passed throughout,
 * because the results must remain usable numbers.
 */
#include "OvenquillPresets/CreativePresetLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ovenquill;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Compares with a small tolerance because the expected values are themselves computed in floating
// point; what identifies the table row that failed.
void expectFrame(const MotionFrame& actual, const MotionFrame& expected, const std::string& what) {
    EXPECT_NEAR(actual.opacity, expected.opacity, 1e-12) << what;
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(actual.scale, expected.scale, 1e-12) << what;
    EXPECT_NEAR(actual.revealedFraction, expected.revealedFraction, 1e-12) << what;
}

}  // namespace

TEST(CreativeLayoutAnimation, SampleValuesForADurationOf0_6) {
    struct Row {
        double t;
        double p;
        double e;
    };
    // p is t / 0.6 capped at 1, and e is the eased value 1 - (1 - p)^3. For t = 0.15, p is 0.25
    // and e is 1 - 0.421875 = 0.578125.
    const Row rows[] = {{0, 0, 0}, {0.15, 0.25, 0.578125}, {0.3, 0.5, 0.875}, {0.6, 1, 1}, {5, 1, 1}};
    for (const auto& row : rows) {
        std::string at = "t=" + std::to_string(row.t);
        TextAnimation slideUp{TextMotion::slideUp, 0, 0.6};
        expectFrame(slideUp.frame(row.t, false), {row.e, 0, 0.08 * (1 - row.e), 1, 1}, "slideUp " + at);
        TextAnimation slideLeft{TextMotion::slideLeft, 0, 0.6};
        expectFrame(slideLeft.frame(row.t, false), {row.e, 0.08 * (1 - row.e), 0, 1, 1}, "slideLeft " + at);
        TextAnimation scaleIn{TextMotion::scaleIn, 0, 0.6};
        expectFrame(scaleIn.frame(row.t, false), {row.e, 0, 0, 0.88 + 0.12 * row.e, 1}, "scaleIn " + at);
        TextAnimation fade{TextMotion::fade, 0, 0.6};
        expectFrame(fade.frame(row.t, false), {row.p, 0, 0, 1, 1}, "fade " + at);
        TextAnimation typewriter{TextMotion::typewriter, 0, 0.6};
        // Typewriter and wipe stay fully opaque and put linear progress into revealedFraction, the
        // last value of the frame.
        expectFrame(typewriter.frame(row.t, false), {1, 0, 0, 1, row.p}, "typewriter " + at);
        TextAnimation wipe{TextMotion::wipe, 0, 0.6};
        expectFrame(wipe.frame(row.t, false), {1, 0, 0, 1, row.p}, "wipe " + at);
    }
    // Literal results guard against a mistake shared with the formulas above: 0.08 * 0.421875 =
    // 0.03375. The extra parentheses stop the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_NEAR((TextAnimation{TextMotion::slideUp, 0, 0.6}.frame(0.15, false).y), 0.03375, 1e-12);
    EXPECT_NEAR((TextAnimation{TextMotion::scaleIn, 0, 0.6}.frame(0.15, false).scale), 0.949375, 1e-12);
    EXPECT_NEAR((TextAnimation{TextMotion::slideUp, 0, 0.6}.frame(0.3, false).y), 0.01, 1e-12);
    EXPECT_NEAR((TextAnimation{TextMotion::scaleIn, 0, 0.6}.frame(0.3, false).scale), 0.985, 1e-12);
}

TEST(CreativeLayoutAnimation, NoneIsAlwaysTheRestFrame) {
    // The rest frame must come back exactly, so even a NaN time or delay may not leak into it.
    for (double t : {-1.0, 0.0, 0.3, 100.0, kNaN, kInf}) {
        for (double delay : {0.0, -2.0, kNaN}) {
            for (double duration : {0.6, 0.0, kNaN, -1.0}) {
                for (bool reduced : {false, true}) {
                    EXPECT_EQ((TextAnimation{TextMotion::none, delay, duration}.frame(t, reduced)), MotionFrame{});
                }
            }
        }
    }
}

TEST(CreativeLayoutAnimation, UnusableInputsAreReplaced) {
    // Duration 0 or below acts as 0.001: complete 0.001 s after the delay.
    for (double duration : {0.0, -5.0}) {
        TextAnimation a{TextMotion::fade, 1, duration};
        EXPECT_EQ(a.frame(1, false).opacity, 0);
        // Progress is 0.0005 / 0.001 = 0.5. The tolerance is wider here because subtracting a
        // delay of 1 from a time so close to it loses digits.
        EXPECT_NEAR(a.frame(1.0005, false).opacity, 0.5, 1e-9);
        // Slightly past 1.001, since rounding could leave progress just under 1 at the exact end.
        EXPECT_EQ(a.frame(1.0011, false).opacity, 1);
    }
    // A negative delay acts as 0; a NaN time acts as 0.
    EXPECT_NEAR((TextAnimation{TextMotion::fade, -3, 0.6}.frame(0.3, false).opacity), 0.5, 1e-12);
    EXPECT_EQ((TextAnimation{TextMotion::fade, 0, 0.6}.frame(kNaN, false).opacity), 0);
    // An infinite time also acts as 0, so the animation shows its start and not its finished
    // state.
    EXPECT_EQ((TextAnimation{TextMotion::fade, 0, 0.6}.frame(kInf, false).opacity), 0);
    EXPECT_NEAR((TextAnimation{TextMotion::fade, kNaN, 0.6}.frame(0.3, false).opacity), 0.5, 1e-12);
    // A NaN or infinite duration acts as 0.6.
    EXPECT_NEAR((TextAnimation{TextMotion::fade, 0, kNaN}.frame(0.3, false).opacity), 0.5, 1e-12);
    EXPECT_NEAR((TextAnimation{TextMotion::fade, 0, kInf}.frame(0.3, false).opacity), 0.5, 1e-12);
    // Before the delay nothing shows.
    EXPECT_EQ((TextAnimation{TextMotion::slideUp, 2, 0.6}.frame(1, false)), (MotionFrame{0, 0, 0.08, 1, 1}));
}

TEST(CreativeLayoutAnimation, ReducedMotionOnlyFades) {
    // Opacity is the linear 0.5, not the eased 0.875, while offset, scale and revealed fraction
    // sit at their rest values from the start.
    expectFrame((TextAnimation{TextMotion::slideUp, 0, 0.6}).frame(0.3, true), {0.5, 0, 0, 1, 1}, "slideUp");
    expectFrame((TextAnimation{TextMotion::scaleIn, 0, 0.6}).frame(0.3, true), {0.5, 0, 0, 1, 1}, "scaleIn");
    expectFrame((TextAnimation{TextMotion::typewriter, 0, 0.6}).frame(0.3, true), {0.5, 0, 0, 1, 1}, "typewriter");
    // Without it, fade is linear while slideUp is eased.
    EXPECT_NEAR((TextAnimation{TextMotion::fade, 0, 0.6}.frame(0.3, false).opacity), 0.5, 1e-12);
    EXPECT_NEAR((TextAnimation{TextMotion::slideUp, 0, 0.6}.frame(0.3, false).opacity), 0.875, 1e-12);
}

TEST(CreativeLayoutScroll, Validity) {
    EXPECT_TRUE(IngredientScrollSettings{}.isValid());
    // Together with the next set this touches both ends of each range, which are inclusive: speed
    // 1 to 120, either hold 0 to 30, minimum duration 0.1 to 120 and paragraph spacing 0 to 2.
    IngredientScrollSettings edges{false, 1, 0, 30, 0.1, 2};
    EXPECT_TRUE(edges.isValid());
    edges = {true, 120, 30, 0, 120, 0};
    EXPECT_TRUE(edges.isValid());

    // Each call starts from the defaults, which are valid, so a false result can come only from
    // the one field changed.
    auto with = [](auto change) {
        IngredientScrollSettings s;
        change(s);
        return s.isValid();
    };
    EXPECT_FALSE(with([](auto& s) { s.pointsPerSecond = 0.5; }));
    EXPECT_FALSE(with([](auto& s) { s.pointsPerSecond = 121; }));
    EXPECT_FALSE(with([](auto& s) { s.startHold = 31; }));
    EXPECT_FALSE(with([](auto& s) { s.startHold = -0.1; }));
    EXPECT_FALSE(with([](auto& s) { s.minimumDuration = 0.05; }));
    EXPECT_FALSE(with([](auto& s) { s.paragraphSpacing = 2.5; }));
    EXPECT_FALSE(with([](auto& s) { s.endHold = kInf; }));
    EXPECT_FALSE(with([](auto& s) { s.paragraphSpacing = kNaN; }));
}

TEST(CreativeLayoutScroll, ReadingDurationForShortAndLongLists) {
    IngredientScrollSettings s;
    EXPECT_DOUBLE_EQ(s.readingDuration(480, 1080), 24);     // 480 / 24 + 2 + 2
    // Speed grows with width relative to 1080: 24 * 1920 / 1080 = 42 2/3, so 480 points take 11.25
    // s, plus 4 s of holds.
    EXPECT_DOUBLE_EQ(s.readingDuration(480, 1920), 15.25);  // speed 42 2/3 points per second
    EXPECT_DOUBLE_EQ(s.readingDuration(24, 1080), 6);       // 5 is below the minimum
    EXPECT_DOUBLE_EQ(s.readingDuration(0, 1080), 6);
    EXPECT_DOUBLE_EQ(s.readingDuration(-10, 1080), 6);
    EXPECT_DOUBLE_EQ(s.readingDuration(kNaN, 1080), 6);

    // Width and speed below 1 (or NaN) count as 1.
    EXPECT_DOUBLE_EQ(s.readingDuration(10, 0.5), 10 / (24.0 / 1080) + 4);
    EXPECT_DOUBLE_EQ(s.readingDuration(10, kNaN), 10 / (24.0 / 1080) + 4);
    IngredientScrollSettings slow = s;
    slow.pointsPerSecond = kNaN;
    EXPECT_DOUBLE_EQ(slow.readingDuration(1080, 1080), 1080 + 4);
    slow.pointsPerSecond = 0.25;
    EXPECT_DOUBLE_EQ(slow.readingDuration(1080, 1080), 1080 + 4);

    // Off: max(holds, minimum), whatever the travel.
    IngredientScrollSettings off;
    off.enabled = false;
    for (double travel : {0.0, 480.0, 1e9}) EXPECT_DOUBLE_EQ(off.readingDuration(travel, 1080), 6);
    // The default holds add up to 4 and lose to the minimum of 6; these add up to 9 and win.
    off.startHold = 5;
    off.endHold = 4;
    EXPECT_DOUBLE_EQ(off.readingDuration(480, 1080), 9);
    // A NaN time falls back to the minimum.
    IngredientScrollSettings broken;
    broken.startHold = kNaN;
    EXPECT_DOUBLE_EQ(broken.readingDuration(480, 1080), 6);
}

TEST(CreativeLayoutScroll, Offset) {
    IngredientScrollSettings s;
    struct Case {
        double travel, time, duration, expected;
    };
    // Movement fills the time between the holds: at 12 s of 24, (12 - 2) / (24 - 4) = 0.5, giving
    // 240 of 480. A duration of 3 can't fit both 2 s holds, yet its midpoint still gives half the
    // travel. Durations of 0.05 and NaN behave like 0.1, so 0.05 s is halfway.
    const Case cases[] = {
        {480, 2, 24, 0},    {480, 12, 24, 240}, {480, 22, 24, 480}, {480, 30, 24, 480},    {480, 0, 24, 0},
        {480, -5, 24, 0},   {480, 1.99, 24, 0}, {480, 1.5, 3, 240}, {100, 0.05, 0.05, 50}, {100, 0.05, kNaN, 50},
        {480, kNaN, 24, 0}, {0, 12, 24, 0},     {-5, 12, 24, 0},    {kNaN, 12, 24, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(s.offset(c.travel, c.time, c.duration), c.expected, 1e-9)
            << c.travel << " " << c.time << " " << c.duration;
    }
    // Exactly the travel once moving has ended.
    EXPECT_EQ(s.offset(480, 22, 24), 480);
    EXPECT_EQ(s.offset(333.3, 100, 24), 333.3);

    IngredientScrollSettings off;
    off.enabled = false;
    // Includes 12 s, where an enabled scroll would be halfway at 240.
    for (double t : {0.0, 2.0, 12.0, 30.0}) EXPECT_EQ(off.offset(480, t, 24), 0);
}
