/*
 * Checks how a VisualPreset is written to JSON and read back, and when two presets count as equal.
 * Tests take the JSON of soundPreset(), alter it and read it again, expecting either a
 * json::DecodingError or a preset with known values. Reading is strict about missing keys and
 * wrong kinds of value but ignores keys it does not know. Equality and hashing are tested together
 * because the round trip and the set rely on both.
 */
#include "PresetTestSupport.h"

#include "OvenquillPresets/Preset.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ovenquill {
namespace {

using testing::soundPreset;

// Builds a new tree on every call, so a key erased or changed in one case is still there for the
// next.
json::Value document() { return json::write(soundPreset()); }

VisualPreset withBranding() {
    VisualPreset p = soundPreset();
    // The members are given by position, so reordering PresetBranding would silently move these
    // texts to other fields.
    p.branding =
        PresetBranding{"Sunday Kitchen", "Slow food, fast edits.", "art/logo.png", std::nullopt,     std::nullopt,
                       std::nullopt,     "art/medallion.png",      std::nullopt,   "sunday.example", std::nullopt};
    return p;
}

// A small but complete creator layout, schema 2, for the vertical canvas.
CreativePresetDocument creatorLayout() {
    CreativePresetDocument layout;
    layout.schemaVersion = 2;
    layout.canvasFormat = CanvasFormat::vertical;
    layout.name = "Round trip";
    return layout;
}

TEST(PresetFormat, DocumentWithoutOptionalsReadsAndWritesThemAbsent) {
    json::Value doc = document();
    EXPECT_FALSE(doc.contains("creativeLayout"));
    EXPECT_FALSE(doc.contains("branding"));
    VisualPreset read = json::read<VisualPreset>(doc);
    EXPECT_FALSE(read.creativeLayout.has_value());
    EXPECT_FALSE(read.branding.has_value());
    // The other fields must survive too, so the whole preset is compared and not only the two
    // optional members.
    EXPECT_EQ(read, soundPreset());
    json::Value again = json::write(read);
    EXPECT_FALSE(again.contains("creativeLayout"));
    EXPECT_FALSE(again.contains("branding"));
}

TEST(PresetFormat, RoundTripKeepsEveryValueIncludingCreatorLayoutAndBranding) {
    VisualPreset p = withBranding();
    p.formatVersion = 2;
    p.creativeLayout = creatorLayout();
    VisualPreset back = json::decode<VisualPreset>(json::encode(p));
    EXPECT_EQ(back, p);
    // Equal presets must hash alike, or hashed containers would treat the copy read back as a
    // different preset.
    EXPECT_EQ(std::hash<VisualPreset>{}(back), std::hash<VisualPreset>{}(p));
    // Absent branding members are left out, never written as null.
    json::Value branding = json::write(p)["branding"];
    EXPECT_FALSE(branding.contains("slogan"));
    EXPECT_EQ(branding["logoAsset"], "art/logo.png");
}

TEST(PresetFormat, WrittenTextIsSortedPrettyAndKeepsSlashes) {
    std::string text = json::encode(withBranding());
    // Some JSON writers escape "/" as "\/", which would make this search fail.
    EXPECT_NE(text.find("\"art/logo.png\""), std::string::npos);
    // Positions in the text show the alphabetical order of the keys; the last check also fixes an
    // indent of two spaces at the top level.
    EXPECT_LT(text.find("\"branding\""), text.find("\"colors\""));
    EXPECT_LT(text.find("\"colors\""), text.find("\"formatVersion\""));
    EXPECT_NE(text.find("\n  \"id\": \"com.example.sunday\""), std::string::npos);
}

TEST(PresetFormat, NullOptionalsReadAsAbsentButNullRequiredFail) {
    json::Value doc = document();
    doc["branding"] = nullptr;
    doc["creativeLayout"] = nullptr;
    VisualPreset read = json::read<VisualPreset>(doc);
    EXPECT_FALSE(read.branding.has_value());
    EXPECT_FALSE(read.creativeLayout.has_value());

    json::Value nullColors = document();
    nullColors["colors"] = nullptr;
    EXPECT_THROW(json::read<VisualPreset>(nullColors), json::DecodingError);

    // An empty object is not the same as null or an absent key: it counts as branding that lacks a
    // required member, so the read fails.
    json::Value emptyBranding = document();
    emptyBranding["branding"] = json::Value::object();
    EXPECT_THROW(json::read<VisualPreset>(emptyBranding), json::DecodingError);
}

TEST(PresetFormat, EveryRequiredKeyIsRequired) {
    for (const char* key : {"formatVersion", "id", "version", "name", "summary", "colors", "typography", "layouts",
                            "transition", "transitionDuration", "introDuration", "outroDuration", "outroTemplate"}) {
        // Each key is erased from a complete document, so the failure can only come from that key.
        json::Value doc = document();
        doc.erase(key);
        EXPECT_THROW(json::read<VisualPreset>(doc), json::DecodingError) << key;
    }
    for (const char* key : {"background", "foreground", "accent", "muted"}) {
        json::Value doc = document();
        doc["colors"].erase(key);
        EXPECT_THROW(json::read<VisualPreset>(doc), json::DecodingError) << "colors." << key;
    }
    for (const char* key : {"titleFont", "bodyFont", "titleWeight", "bodyWeight"}) {
        json::Value doc = document();
        doc["typography"].erase(key);
        EXPECT_THROW(json::read<VisualPreset>(doc), json::DecodingError) << "typography." << key;
    }
    for (const char* key :
         {"aspect", "horizontalSafeMargin", "verticalSafeMargin", "titleMaximumWidth", "captionBottomOffset"}) {
        json::Value doc = document();
        // Uses the second layout, which shows that entries after the first are checked as well.
        doc["layouts"][1].erase(key);
        EXPECT_THROW(json::read<VisualPreset>(doc), json::DecodingError) << "layouts[1]." << key;
    }
}

TEST(PresetFormat, WrongKindsAndUnknownEnumerationTextsFail) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*change)(json::Value&);
    };
    const Case cases[] = {
        {"formatVersion as a real", [](json::Value& d) { d["formatVersion"] = 1.5; }},
        {"formatVersion as text", [](json::Value& d) { d["formatVersion"] = "1"; }},
        {"id as a number", [](json::Value& d) { d["id"] = 5; }},
        {"colour as a number", [](json::Value& d) { d["colors"]["accent"] = 0xFF8800; }},
        {"weight as a real", [](json::Value& d) { d["typography"]["titleWeight"] = 700.5; }},
        {"duration as text", [](json::Value& d) { d["transitionDuration"] = "0.5"; }},
        {"layouts as an object", [](json::Value& d) { d["layouts"] = json::Value::object(); }},
        {"a null layout entry", [](json::Value& d) { d["layouts"][0] = nullptr; }},
        {"dip spelled without u", [](json::Value& d) { d["transition"] = "dipToColor"; }},
        {"transition in capitals", [](json::Value& d) { d["transition"] = "Cut"; }},
        {"aspect as a file suffix", [](json::Value& d) { d["layouts"][0]["aspect"] = "9x16"; }},
        {"creative layout as text", [](json::Value& d) { d["creativeLayout"] = "none"; }},
        {"branding name as a number",
         [](json::Value& d) {
             d["branding"] = {{"brandName", 3}};
         }},
        {"tagline as a number",
         [](json::Value& d) {
             // The brand name is valid here, so the failure has to come from the tagline.
             d["branding"] = {{"brandName", "B"}, {"tagline", 3}};
         }},
        {"top level as an array", [](json::Value& d) { d = json::Value::array({d}); }},
    };
    for (const auto& c : cases) {
        json::Value doc = document();
        c.change(doc);
        EXPECT_THROW(json::read<VisualPreset>(doc), json::DecodingError) << c.what;
    }
    json::Value dip = document();
    // The accepted counterpart of the "dipToColor" case above: only the spelling with "u" names
    // this transition.
    dip["transition"] = "dipToColour";
    EXPECT_EQ(json::read<VisualPreset>(dip).transition, PresetTransition::dipToColour);
    EXPECT_EQ(enumCases<PresetTransition>(),
              (std::vector<PresetTransition>{PresetTransition::cut, PresetTransition::dissolve,
                                             PresetTransition::dipToColour, PresetTransition::slide}));
}

TEST(PresetFormat, AspectsAreReadInTheirRatioForm) {
    json::Value doc = document();
    const char* texts[] = {"16:9", "1:1", "4:5", "9:16"};
    // Replaces the aspects of all four layouts with the ratio form, as opposed to the "9x16" form
    // refused above.
    for (int i = 0; i < 4; ++i) doc["layouts"][i]["aspect"] = texts[i];
    VisualPreset read = json::read<VisualPreset>(doc);
    EXPECT_EQ(read.layouts[0].aspect, VideoAspect::landscape16x9);
    EXPECT_EQ(read.layouts[3].aspect, VideoAspect::vertical9x16);
}

TEST(PresetFormat, UnknownKeysAreIgnoredAtEveryLevelAndNotWrittenBack) {
    VisualPreset p = withBranding();
    p.formatVersion = 2;
    p.creativeLayout = creatorLayout();
    json::Value doc = json::write(p);
    // Adds one unknown key at the top level and one in each kind of nested object. They must
    // neither fail the read nor reappear when the preset is written again.
    doc["publisher"] = "someone";
    doc["colors"]["highlight"] = "#FFFFFF";
    doc["typography"]["italic"] = true;
    doc["branding"]["mascot"] = "owl";
    doc["layouts"][2]["bleed"] = 0.1;
    doc["creativeLayout"]["comment"] = "x";
    VisualPreset read = json::read<VisualPreset>(doc);
    EXPECT_EQ(read, p);
    EXPECT_EQ(json::write(read), json::write(p));
}

TEST(PresetFormat, UnsupportedVersionStillDecodes) {
    json::Value doc = document();
    // The reader keeps the number as it finds it, so a successful read does not prove that the
    // format version is supported.
    doc["formatVersion"] = 3;
    EXPECT_EQ(json::read<VisualPreset>(doc).formatVersion, 3);
}

TEST(PresetFormat, EqualityFollowsFieldsAndLayoutOrder) {
    VisualPreset a = soundPreset();
    VisualPreset b = soundPreset();
    EXPECT_EQ(a, b);
    // Both presets still hold the same layouts, so the inequality comes from their order alone.
    std::swap(b.layouts[0], b.layouts[1]);
    EXPECT_NE(a, b);

    // Text compares under canonical equivalence: "é" composed or decomposed.
    VisualPreset composed = soundPreset("com.example.caf\xC3\xA9");
    VisualPreset decomposed = soundPreset("com.example.cafe\xCC\x81");
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<VisualPreset>{}(composed), std::hash<VisualPreset>{}(decomposed));

    VisualPreset other = soundPreset();
    other.colors.muted = "#8C7B6C";
    EXPECT_NE(a, other);
    // Three presets go in, but the second equals the first, so two remain.
    std::unordered_set<VisualPreset> set{a, soundPreset(), other};
    EXPECT_EQ(set.size(), 2u);
}

TEST(PresetFormat, SignaturePresetIsRecognisedByItsIdentifier) {
    EXPECT_TRUE(soundPreset("com.marrowby.signature").isSignaturePreset());
    // The whole identifier has to match; sharing its beginning is not enough.
    EXPECT_FALSE(soundPreset("com.marrowby.signature.copy").isSignaturePreset());
}

}  // namespace
}  // namespace ovenquill
