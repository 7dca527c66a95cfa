/*
 * Checks how a style selection and its slide designs are written as JSON, read back and compared.
 * A selection requires its three preset texts; its other members are optional, left out when
 * absent, and null reads as absent. A slide design requires its four numbers, while its texts are
 * optional. A failed read throws an error that carries the path of the member at fault, and a
 * number that JSON cannot express stops the writing.
 */
#include "OvenquillCore/StyleSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace ovenquill;

namespace {

// Returns the keys in the order in which the object yields them, so a comparison checks the order
// as well as the set.
std::vector<std::string> keysOf(const json::Value& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Sets every member that the round-trip test counts, 17 in all with the three preset texts. A new
// member should be set here too, or the round trip would not notice its loss.
StyleSelection fullSelection() {
    BrandedSlideDesign intro;
    intro.backgroundHex = Text("#1A2B3C");
    intro.backgroundRelativePath = Text("media/design/background.png");
    intro.logoRelativePath = Text("media/design/logo.png");
    intro.frameRelativePath = Text("media/design/frame.png");
    intro.titleFontRelativePath = Text("media/design/fonts/Title.ttf");
    intro.titleFontName = Text("Title Serif");
    intro.supportingFontRelativePath = Text("media/design/fonts/Body.otf");
    intro.supportingFontName = Text("Body Sans");
    intro.logoScale = 0.45;
    intro.titleScale = 1.45;
    intro.contentOffsetX = -0.25;
    intro.contentOffsetY = 0.125;

    StyleSelection s{"com.ovenquill.included.editorial-light", "1.0.0", "Editorial Light"};
    s.accentHexOverride = Text("#FF8800");
    s.logoRelativePath = Text("media/design/brand.png");
    s.outroTextOverride = Text("Thanks for cooking");
    s.includeIntroSlide = true;
    s.introTitleOverride = Text("Crème brûlée");
    // Empty but present: the key must be written, unlike that of an absent override.
    s.introSubtitleOverride = Text("");
    s.introDurationOverride = 2.5;
    // False and, further down, a duration of 0 are real values; treating them as absent would lose
    // them in a round trip.
    s.includeOutroSlide = false;
    s.outroSubtitleOverride = Text("See you next week");
    s.outroDurationOverride = 0;
    s.introDesign = intro;
    s.outroDesign = BrandedSlideDesign::neutral();
    s.transitionStyle = VideoTransitionStyle::softDissolve;
    s.transitionDuration = 0.8;
    return s;
}

}  // namespace

// Optional members must not appear as null or as defaults in the output. The expected keys are in
// alphabetical order, not in that of the input.
TEST(StyleSelection, SelectionWithOnlyThePresetReadsAndWritesOnlyThreeMembers) {
    auto s = json::decode<StyleSelection>(
        R"({"presetID": "warm-table", "presetVersion": "2.1", "displayName": "Warm Table"})");
    EXPECT_EQ(s, (StyleSelection{"warm-table", "2.1", "Warm Table"}));
    EXPECT_FALSE(s.includeIntroSlide);
    EXPECT_FALSE(s.introDesign);
    EXPECT_FALSE(s.transitionStyle);
    EXPECT_FALSE(s.transitionDuration);
    EXPECT_EQ(keysOf(json::write(s)), (std::vector<std::string>{"displayName", "presetID", "presetVersion"}));
}

TEST(StyleSelection, EveryFieldRoundTrips) {
    StyleSelection s = fullSelection();
    json::Value written = json::write(s);
    EXPECT_EQ(written.size(), 17u);
    EXPECT_EQ(written["transitionStyle"], "softDissolve");
    EXPECT_EQ(written["introDesign"]["backgroundHex"], "#1A2B3C");
    EXPECT_EQ(written["introSubtitleOverride"], "");  // present though empty
    EXPECT_EQ(json::decode<StyleSelection>(json::encode(s)), s);
}

TEST(StyleSelection, NullOverridesReadAsAbsentAndUnknownMembersAreIgnored) {
    auto s = json::decode<StyleSelection>(R"({
        "presetID": "p", "presetVersion": "1", "displayName": "P",
        "includeIntroSlide": null, "introDesign": null, "transitionStyle": null,
        "introDurationOverride": null, "accentColour": "#000000"})");
    EXPECT_EQ(s, (StyleSelection{"p", "1", "P"}));
}

// The cases append a tail to a common valid beginning and name the path that the error must
// report.
TEST(StyleSelection, WrongKindsAndUnknownTransitionsCannotBeRead) {
    const std::string head = R"({"presetID": "p", "presetVersion": "1", "displayName": "P")";
    struct Case {
        const char* tail;
        const char* key;
    };
    // The first row just closes the object and must be readable, which proves that later failures
    // come from the tail. The last row gives a design three of its four numbers, so the path joins
    // the outer and inner names with a dot.
    const Case cases[] = {
        {"}", nullptr},
        {R"(, "includeIntroSlide": "yes"})", "includeIntroSlide"},
        {R"(, "introDurationOverride": "5"})", "introDurationOverride"},
        {R"(, "outroTextOverride": 7})", "outroTextOverride"},
        {R"(, "transitionStyle": "SoftDissolve"})", "transitionStyle"},
        {R"(, "transitionStyle": "soft dissolve"})", "transitionStyle"},
        {R"(, "introDesign": []})", "introDesign"},
        {R"(, "outroDesign": {"logoScale": 1, "titleScale": 1, "contentOffsetX": 0}})", "outroDesign.contentOffsetY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        if (!c.key) {
            EXPECT_NO_THROW(json::decode<StyleSelection>(head + c.tail));
            continue;
        }
        try {
            json::decode<StyleSelection>(head + c.tail);
            // Reached only if nothing was thrown, which would otherwise count as a pass.
            ADD_FAILURE() << "read without error";
        } catch (const json::DecodingError& e) {
            EXPECT_EQ(e.path(), c.key);
        }
    }
    for (const char* missing : {"presetID", "presetVersion", "displayName"}) {
        json::Value v = json::write(StyleSelection{"p", "1", "P"});
        v.erase(missing);
        EXPECT_THROW(json::read<StyleSelection>(v), json::DecodingError) << missing;
        // Puts the erased key back as null: a required text rejects null just as it rejects a
        // missing key.
        v[missing] = nullptr;
        EXPECT_THROW(json::read<StyleSelection>(v), json::DecodingError) << missing;
    }
}

TEST(StyleSelection, AbsentSwitchDiffersFromTrueSwitch) {
    StyleSelection a{"p", "1", "P"};
    StyleSelection b = a;
    b.includeOutroSlide = true;
    EXPECT_NE(a, b);
    b.includeOutroSlide.reset();
    EXPECT_EQ(a, b);
    // A stored default style is a choice of its own and differs from having no style.
    b.transitionStyle = VideoTransitionStyle::themeDefault;
    EXPECT_NE(a, b);
}

TEST(StyleSelection, ComparesTextsUnderCanonicalEquivalence) {
    StyleSelection a = fullSelection();
    StyleSelection b = a;
    // Spells the accents as separate combining marks. The final e is in its own literal because it
    // is a hex digit and would otherwise extend the \x81 escape.
    b.introTitleOverride = Text(
        "Cre\xCC\x80me bru\xCC\x82le\xCC\x81"
        "e");
    a.introTitleOverride = Text("Crème brûlée");
    EXPECT_EQ(a, b);
    // Letter case still counts: "Serif" and "serif" are not equivalent. The change sits inside the
    // nested design, so this also shows that the designs are compared.
    b.introDesign->titleFontName = Text("Title serif");
    EXPECT_NE(a, b);
}

TEST(StyleSelection, ClearedTransitionLeavesNeitherKey) {
    StyleSelection s{"p", "1", "P"};
    s.transitionStyle = VideoTransitionStyle::softDissolve;
    // The written value below is still 0.6, so this duration passes through unchanged.
    s.transitionDuration = boundedDuration(0.6);
    json::Value written = json::write(s);
    EXPECT_EQ(written["transitionStyle"], "softDissolve");
    EXPECT_EQ(written["transitionDuration"], 0.6);
    s.transitionStyle.reset();
    s.transitionDuration.reset();
    // Writes the selection anew, because the earlier JSON value would still hold both keys.
    written = json::write(s);
    EXPECT_FALSE(written.contains("transitionStyle"));
    EXPECT_FALSE(written.contains("transitionDuration"));
}

TEST(StyleSelection, NonFiniteNumbersCannotBeWritten) {
    // JSON has no way to write NaN or infinity, so encoding has to throw instead of producing text
    // that cannot be read.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        StyleSelection s{"p", "1", "P"};
        s.outroDurationOverride = bad;
        EXPECT_THROW(json::encode(s), json::EncodingError);
        // A second selection keeps the nested case apart: with s, the bad outro duration would
        // raise the error by itself.
        StyleSelection t{"p", "1", "P"};
        t.introDesign = BrandedSlideDesign::neutral();
        t.introDesign->contentOffsetX = bad;
        EXPECT_THROW(json::encode(t), json::EncodingError);
    }
}

// Neutral means no offset and a scale of 1. The absent texts leave no keys behind.
TEST(BrandedSlideDesign, NeutralDesignIsWrittenAsItsFourNumbers) {
    json::Value written = json::write(BrandedSlideDesign::neutral());
    EXPECT_EQ(written, json::parse(R"({"contentOffsetX": 0, "contentOffsetY": 0, "logoScale": 1, "titleScale": 1})"));
    EXPECT_EQ(json::read<BrandedSlideDesign>(written), BrandedSlideDesign::neutral());
}

TEST(BrandedSlideDesign, TheFourNumbersAreRequiredAndTheTextsOptional) {
    const json::Value complete =
        json::parse(R"({"contentOffsetX": 0.1, "contentOffsetY": -0.2, "logoScale": 1.6, "titleScale": 0.65,
                        "titleFontName": "Serif", "titleFontRelativePath": "media/design/fonts/serif.ttf"})");
    auto design = json::read<BrandedSlideDesign>(complete);
    EXPECT_EQ(design.titleFontName, Text("Serif"));
    EXPECT_DOUBLE_EQ(design.logoScale, 1.6);

    // Works on a copy, since the loop below needs the complete object again.
    json::Value noFontName = complete;
    noFontName.erase("titleFontName");
    EXPECT_FALSE(json::read<BrandedSlideDesign>(noFontName).titleFontName);

    // Tries each number in three wrong forms: missing, null and given as text. Starting from the
    // complete object each time leaves one fault per read, so a throw can be put down to that key.
    for (const char* key : {"logoScale", "titleScale", "contentOffsetX", "contentOffsetY"}) {
        json::Value v = complete;
        v.erase(key);
        EXPECT_THROW(json::read<BrandedSlideDesign>(v), json::DecodingError) << key;
        v[key] = nullptr;
        EXPECT_THROW(json::read<BrandedSlideDesign>(v), json::DecodingError) << key;
        v[key] = "1";
        EXPECT_THROW(json::read<BrandedSlideDesign>(v), json::DecodingError) << key;
    }
}

TEST(BrandedSlideDesign, NumbersAreStoredUnclamped) {
    // The values are kept as read, even an offset of -4 or a logo scale of 0. Code that uses a
    // design therefore cannot count on a range just because the design was read from JSON.
    auto design = json::decode<BrandedSlideDesign>(
        R"({"contentOffsetX": -4, "contentOffsetY": 9.5, "logoScale": 0, "titleScale": 12})");
    EXPECT_EQ(design.contentOffsetX, -4);
    EXPECT_EQ(design.titleScale, 12);
    EXPECT_EQ(json::decode<BrandedSlideDesign>(json::encode(design)), design);
}
