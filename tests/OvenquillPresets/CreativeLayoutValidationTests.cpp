/*
 * Checks which creative layouts CreativeLayoutValidator accepts, which messages it reports and in
 * what order, and how readArtworkHeader reads or refuses image bytes. Most validator tests start
 * from validDocument(), which yields no issues, change something and compare the whole list from
 * messages(), so an extra, missing or reordered issue fails. png() and jpeg() build minimal images
 * byte by byte, and addImage() ties such bytes to a layer and a rights record. The header tests
 * edit those bytes at fixed offsets, so changing a builder's layout moves what the edits hit. The
 * last two tests push huge or non-finite input through validation, one by way of JSON text.
 */
#include "OvenquillPresets/CreativeLayoutValidator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

using namespace ovenquill;

namespace {

// Ordered comparisons with NaN are false, so a range check written as "v < low || v > high" would
// let it through. The NaN cases below guard against that form.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The tests compare complete messages, so these strings must match the validator's wording to the
// letter.
const char* const shapeMessage = "A layout needs a supported schema, a canvas format and four distinct scenes.";
const char* const portableMessage =
    "Portable layouts must include valid positions and font sizes for all four formats.";
const char* const embeddedTotalMessage = "Embedded assets exceed 64 MB.";
const char* const sceneLimitsMessage = "Scene limits exceeded.";
const char* const sceneColourMessage = "Invalid scene colour.";
const char* const footageCountMessage = "Ingredients and Method require exactly one footage element.";
const char* const scrollMessage = "Invalid ingredient scrolling settings.";
const char* const formatLayoutMessage = "Invalid per-format layout settings.";
const char* const geometryMessage = "Invalid layer geometry or appearance.";
const char* const textMessage = "Invalid text, font or colour.";
const char* const footageFrameMessage = "Footage frames currently require zero rotation and no entrance animation.";
const char* const sizingMessage = "Unknown image sizing mode.";
const char* const rightsMessage = "Images require embedded bytes and approved redistribution rights.";
const char* const artworkMessage = "Artwork must be a bounded PNG or JPEG image.";

using Bytes = std::vector<std::uint8_t>;

// Writes the most significant byte first, the order PNG uses for its integers: 13 becomes 00 00 00
// 0D.
void put32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Computes the reflected CRC-32 that PNG chunks carry, one bit at a time without a table. The
// range from..from + count must lie inside b, as nothing here checks it.
std::uint32_t crc(const Bytes& b, std::size_t from, std::size_t count) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < from + count; ++i) {
        c ^= b[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// A PNG signature, IHDR chunk and IEND chunk (no pixel data: only the header is read).
Bytes png(std::uint32_t width, std::uint32_t height, std::uint8_t depth = 8, std::uint8_t colourType = 6) {
    // Offsets that later tests rely on: chunk length at 8, chunk type at 12, width at 16, height
    // at 20, bit depth at 24, colour type at 25, checksum at 29. The whole image is 45 bytes long.
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    put32(b, 13);
    // The checksum covers the chunk type and its data but not the length, so the start is noted
    // after the length is written: 4 type bytes + 13 data bytes = the 17 passed to crc().
    std::size_t typeAt = b.size();
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    put32(b, width);
    put32(b, height);
    b.insert(b.end(), {depth, colourType, 0, 0, 0});
    put32(b, crc(b, typeAt, 17));
    // The closing chunk has no data, so its checksum depends on the type alone and can be written
    // as four constant bytes.
    put32(b, 0);
    b.insert(b.end(), {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
    return b;
}

// SOI, an APP0 segment, a baseline frame header with three components, EOI.
Bytes jpeg(std::uint16_t width, std::uint16_t height) {
    // The APP0 length 0x0010 counts its own two bytes plus 14 bytes of payload, so the segment
    // runs from offset 2 to 19 and the frame header starts at offset 20.
    Bytes b{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    // The frame length 0x11 is 17: 2 length bytes, 1 precision, 2 height, 2 width, 1 component
    // count and 3 x 3 component bytes. Height comes before width, the reverse of PNG. The marker
    // code sits at offset 21, the component count at 29 and the first sampling factors at 31.
    b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x11, 8, static_cast<std::uint8_t>(height >> 8),
                       static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width >> 8),
                       static_cast<std::uint8_t>(width), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// Rotation and animation stay at their defaults, which the footage frame check accepts; a default
// that turned or animated the layer would break every test built on validDocument().
DesignLayer videoLayer() {
    DesignLayer v("Footage", LayerKind::video, "");
    v.width = 0.76;
    v.height = 0.3;
    return v;
}

// A sound layout: schema 1, a canvas format, one footage element where needed.
CreativePresetDocument validDocument() {
    CreativePresetDocument d;
    d.canvasFormat = CanvasFormat::vertical;
    // The video is pushed last in both scenes, so tests reach it with layers.back() while
    // layers[0] remains a layer the default document came with.
    d.scenes[1].layers.push_back(videoLayer());
    d.scenes[2].layers.push_back(videoLayer());
    return d;
}

// Adds an image layer to the opening scene with approved, embedded artwork.
DesignLayer& addImage(CreativePresetDocument& d, Bytes bytes,
                      RedistributionReview review = RedistributionReview::approved) {
    // The parse result is dereferenced unchecked, so the address text has to stay parseable.
    AssetProvenance asset("Lantern", "Library", *Url::parse("https://art.example/lantern"), "CC0-1.0");
    asset.redistributionReview = review;
    DesignLayer image("Lantern", LayerKind::image, "");
    // One id links three places: the layer's assetID, the key in embeddedAssets and the provenance
    // record. The rights cases break these links one at a time.
    image.assetID = asset.id;
    // The map is created only when absent, so a second call on the same document keeps the artwork
    // of the first.
    if (!d.embeddedAssets) d.embeddedAssets = EmbeddedAssetMap{};
    (*d.embeddedAssets)[asset.id.toString()] = std::move(bytes);
    d.assets.push_back(asset);
    d.scenes[0].layers.push_back(image);
    // The reference points into the scene's layer vector, and adding another layer there may
    // invalidate it. Copy the layer if it has to outlive such a change.
    return d.scenes[0].layers.back();
}

// Keeps the validator's order and its duplicates, so expected lists must name a message once per
// issue and in the order in which the checks run.
std::vector<std::string> messages(const CreativePresetDocument& d) {
    std::vector<std::string> out;
    for (const auto& issue : CreativeLayoutValidator::validate(d)) out.push_back(issue.message.str());
    return out;
}

using Messages = std::vector<std::string>;

}  // namespace

TEST(CreativeLayoutValidation, SoundLayoutPassesAndIssuesCarryTheirFields) {
    CreativePresetDocument d = validDocument();
    addImage(d, png(640, 480));
    addImage(d, jpeg(1920, 1080));
    EXPECT_TRUE(CreativeLayoutValidator::validate(d).empty());

    // Neither colour name has the # and six hex digits that a background needs, so two scenes fail
    // the same check and give two issues with the same text.
    d.scenes[0].background = "blue";
    d.scenes[3].background = "red";
    auto issues = CreativeLayoutValidator::validate(d);
    ASSERT_EQ(issues.size(), 2u);
    for (const auto& issue : issues) {
        EXPECT_EQ(issue.severity, PresetValidationIssue::Severity::error);
        EXPECT_EQ(issue.path, "creativeLayout");
        EXPECT_EQ(issue.message, sceneColourMessage);
    }
    // Severity, path and message are equal for both, yet the issues carry different ids and
    // compare unequal, so a repeated fault stays a separate entry.
    EXPECT_NE(issues[0].id, issues[1].id);
    EXPECT_NE(issues[0], issues[1]);
}

TEST(CreativeLayoutValidation, DefaultDocumentIsRefusedUntilCompleted) {
    CreativePresetDocument d;
    // The default document has no canvas format. That one fault hides the missing footage in the
    // Ingredients and Method scenes, which appears only after the format is set.
    EXPECT_EQ(messages(d), Messages{shapeMessage});
    d.canvasFormat = CanvasFormat::square;
    EXPECT_EQ(messages(d), (Messages{footageCountMessage, footageCountMessage}));
    d.scenes[1].layers.push_back(videoLayer());
    d.scenes[2].layers.push_back(videoLayer());
    EXPECT_TRUE(messages(d).empty());
}

TEST(CreativeLayoutValidation, DocumentShapeStopsEverything) {
    // The bad background and the NaN duration would each add a message of their own. Getting
    // shapeMessage alone therefore proves that a shape fault ends validation before the scenes are
    // looked at.
    auto broken = [] {
        CreativePresetDocument d = validDocument();
        d.scenes[0].background = "nope";  // would be reported if the run went on
        d.scenes[1].duration = kNaN;
        return d;
    };
    std::vector<std::pair<std::string, CreativePresetDocument>> cases;
    // Each change starts from its own copy of the broken document, so the cases can't affect one
    // another.
    auto add = [&](const std::string& what, auto change) {
        CreativePresetDocument d = broken();
        change(d);
        cases.emplace_back(what, d);
    };
    add("schema 0", [](auto& d) { d.schemaVersion = 0; });
    add("schema 3", [](auto& d) { d.schemaVersion = 3; });
    add("no canvas format", [](auto& d) { d.canvasFormat.reset(); });
    add("three scenes", [](auto& d) { d.scenes.pop_back(); });
    add("five scenes", [](auto& d) { d.scenes.push_back(DesignScene(SceneRole::closing, {})); });
    add("no scenes", [](auto& d) { d.scenes.clear(); });
    add("duplicate role", [](auto& d) { d.scenes[3].role = SceneRole::opening; });
    for (const auto& [what, d] : cases) EXPECT_EQ(messages(d), Messages{shapeMessage}) << what;

    // Scenes may come in any order as long as each role occurs once.
    CreativePresetDocument reordered = validDocument();
    // Swapping the first and last scenes keeps all four roles present once, which is all the shape
    // check asks. The footage rule must follow a scene's role rather than its index.
    std::swap(reordered.scenes[0], reordered.scenes[3]);
    EXPECT_TRUE(messages(reordered).empty());
}

TEST(CreativeLayoutValidation, PortableLayoutsReportedOnceForSchema2) {
    // Schema 1 needs no per-format positions, so the same document passes until its version is
    // raised to 2. The message then appears once, however many layers lack entries.
    CreativePresetDocument d = validDocument();
    EXPECT_TRUE(messages(d).empty());
    d.schemaVersion = 2;
    EXPECT_EQ(messages(d), Messages{portableMessage});
    // Once every layer has four valid entries, it passes.
    for (auto& s : d.scenes) {
        for (auto& l : s.layers) {
            l.formatLayouts = FormatLayoutMap{};
            // The keys come from the enumeration itself, so a canvas format added later is filled
            // in here without an edit.
            for (CanvasFormat f : enumCases<CanvasFormat>())
                (*l.formatLayouts)[std::string(enumString(f))] = LayerFormatLayout::of(l);
        }
    }
    EXPECT_TRUE(messages(d).empty());
    (*d.scenes[3].layers[0].formatLayouts)["portrait"].fontSize = 0;
    // A font size of 0 in a single entry is reported twice over: first by the document-wide
    // portable check, then by the check of the layer that holds it.
    EXPECT_EQ(messages(d), (Messages{portableMessage, formatLayoutMessage}));
}

TEST(CreativeLayoutValidation, EmbeddedAssetTotal) {
    CreativePresetDocument d = validDocument();
    // The limit is in decimal megabytes: 32,000,000 + 32,000,000 = 64,000,000 bytes still passes
    // and one byte more fails. No layer refers to these entries, so their zero bytes are not
    // judged as artwork.
    d.embeddedAssets = EmbeddedAssetMap{{"A", Bytes(32'000'000)}, {"B", Bytes(32'000'000)}};
    EXPECT_TRUE(messages(d).empty());
    (*d.embeddedAssets)["C"] = Bytes(1);
    EXPECT_EQ(messages(d), Messages{embeddedTotalMessage});
}

TEST(CreativeLayoutValidation, SceneChecks) {
    // The cases sit on both sides of each limit: 0.1 and 15 seconds pass while 0.09 and 15.01
    // fail, and 80 layers pass while 81 fail. An empty expected list means the change is allowed.
    struct Case {
        std::string what;
        std::function<void(CreativePresetDocument&)> change;
        Messages expected;
    };
    std::vector<Case> cases{
        {"duration 0.1", [](auto& d) { d.scenes[0].duration = 0.1; }, {}},
        {"duration 15", [](auto& d) { d.scenes[0].duration = 15; }, {}},
        {"duration 0.09", [](auto& d) { d.scenes[0].duration = 0.09; }, {sceneLimitsMessage}},
        {"duration 15.01", [](auto& d) { d.scenes[0].duration = 15.01; }, {sceneLimitsMessage}},
        {"duration NaN", [](auto& d) { d.scenes[0].duration = kNaN; }, {sceneLimitsMessage}},
        {"duration infinite", [](auto& d) { d.scenes[0].duration = kInf; }, {sceneLimitsMessage}},
        {"80 layers", [](auto& d) { d.scenes[3].layers.resize(80, d.scenes[3].layers[0]); }, {}},
        {"81 layers", [](auto& d) { d.scenes[3].layers.resize(81, d.scenes[3].layers[0]); }, {sceneLimitsMessage}},
        {"mixed-case background", [](auto& d) { d.scenes[0].background = "#aBcDeF"; }, {}},
        {"eight digits", [](auto& d) { d.scenes[0].background = "#AABBCCDD"; }, {sceneColourMessage}},
        {"five digits", [](auto& d) { d.scenes[0].background = "#AABBC"; }, {sceneColourMessage}},
        {"no hash", [](auto& d) { d.scenes[0].background = "AABBCC"; }, {sceneColourMessage}},
        {"trailing newline", [](auto& d) { d.scenes[0].background = "#AABBCC\n"; }, {sceneColourMessage}},
        {"not hex", [](auto& d) { d.scenes[0].background = "#AABBCG"; }, {sceneColourMessage}},
        {"hidden second video",
         [](auto& d) {
             // A hidden video does not count towards the single footage element, so this scene
             // still has exactly one. The next case shows the other side: hiding the only video
             // leaves a count of zero.
             DesignLayer v = videoLayer();
             v.isHidden = true;
             d.scenes[1].layers.push_back(v);
         },
         {}},
        {"no visible video", [](auto& d) { d.scenes[1].layers.back().isHidden = true; }, {footageCountMessage}},
        {"explicitly visible video", [](auto& d) { d.scenes[1].layers.back().isHidden = false; }, {}},
        {"two videos in method", [](auto& d) { d.scenes[2].layers.push_back(videoLayer()); }, {footageCountMessage}},
        {"opening and closing without video are fine", [](auto&) {}, {}},
        {"opening with three videos",
         [](auto& d) { d.scenes[0].layers.insert(d.scenes[0].layers.end(), 3, videoLayer()); },
         {}},
        {"scene faults add up",
         [](auto& d) {
             // Three faults in one scene give three messages, in the order limits, colour,
             // footage. The pop_back() removes the video that validDocument() added last.
             d.scenes[2].duration = 0;
             d.scenes[2].background = "";
             d.scenes[2].layers.pop_back();
         },
         {sceneLimitsMessage, sceneColourMessage, footageCountMessage}},
    };
    for (const auto& c : cases) {
        CreativePresetDocument d = validDocument();
        c.change(d);
        EXPECT_EQ(messages(d), c.expected) << c.what;
    }
}

TEST(CreativeLayoutValidation, LayerChecks) {
    // Each change is applied to the first layer of the closing scene, which is neither footage nor
    // an image, so the footage frame and image rights checks stay out of the results.
    struct Case {
        std::string what;
        std::function<void(DesignLayer&)> change;
        Messages expected;
    };
    // Shortens the many cases that break one number each and expect the same single message.
    auto geometry = [](std::string what, std::function<void(DesignLayer&)> change) {
        return Case{std::move(what), std::move(change), {geometryMessage}};
    };
    std::vector<Case> cases{
        {"untouched", [](auto&) {}, {}},
        {"invalid scroll",
         [](auto& l) { l.ingredientScroll = IngredientScrollSettings{true, 0.5, 2, 2, 6, 0.38}; },
         {scrollMessage}},
        {"valid scroll, disabled",
         [](auto& l) { l.ingredientScroll = IngredientScrollSettings{false, 24, 2, 2, 6, 0.38}; },
         {}},
        {"empty format layouts", [](auto& l) { l.formatLayouts = FormatLayoutMap{}; }, {}},
        {"capitalised format key",
         [](auto& l) {
             // Format keys are matched with their case, so "Vertical" is refused although the
             // entry's numbers are valid.
             l.formatLayouts = FormatLayoutMap{{"Vertical", {0.5, 0.5, 0.5, 0.5, 30}}};
         },
         {formatLayoutMessage}},
        {"bad key and bad entry give one issue",
         [](auto& l) {
             // One unknown key and one entry out of range still give one message, as the check
             // reports at most once per layer.
             l.formatLayouts =
                 FormatLayoutMap{{"diagonal", {0.5, 0.5, 0.5, 0.5, 30}}, {"square", {2, 0.5, 0.5, 0.5, 30}}};
         },
         {formatLayoutMessage}},
        {"one valid format entry",
         [](auto& l) {
             // Under schema 1 a layer may carry entries for some formats only; under schema 2 the
             // portable check asks for all four.
             l.formatLayouts = FormatLayoutMap{{"square", {0.5, 0.5, 0.5, 0.5, 30}}};
         },
         {}},
        geometry("width 0.0009", [](auto& l) { l.width = 0.0009; }),
        geometry("fontSize 241", [](auto& l) { l.fontSize = 241; }),
        geometry("rotation -181", [](auto& l) { l.rotation = -181; }),
        geometry("animation duration 0", [](auto& l) { l.animation.duration = 0; }),
        geometry("animation delay 15.5", [](auto& l) { l.animation.delay = 15.5; }),
        geometry("tracking -10.5", [](auto& l) { l.tracking = -10.5; }),
        geometry("x NaN", [](auto& l) { l.x = kNaN; }),
        geometry("y infinite", [](auto& l) { l.y = kInf; }),
        geometry("opacity 1.01", [](auto& l) { l.opacity = 1.01; }),
        geometry("fillOpacity -0.1", [](auto& l) { l.fillOpacity = -0.1; }),
        geometry("borderWidth 101", [](auto& l) { l.borderWidth = 101; }),
        geometry("cornerRadius 200.5", [](auto& l) { l.cornerRadius = 200.5; }),
        geometry("shadowRadius NaN", [](auto& l) { l.shadowRadius = kNaN; }),
        {"edges of every range",
         [](auto& l) {
             // Each value sits on a limit that is still allowed. With the failing cases above this
             // pins the ranges from both sides, for example width 0.001 against 0.0009 and
             // tracking -10 against -10.5.
             l.x = 0;
             l.y = 1;
             l.width = 0.001;
             l.height = 1;
             l.fontSize = 240;
             l.opacity = 0;
             l.rotation = 180;
             l.animation = {TextMotion::fade, 15, 10};
             l.fillOpacity = 1;
             l.borderWidth = 100;
             l.cornerRadius = 200;
             l.tracking = -10;
             l.shadowRadius = 0;
         },
         {}},
        {"text of 20,000 characters", [](auto& l) { l.text = std::string(20'000, 'a'); }, {}},
        {"text of 20,001 characters", [](auto& l) { l.text = std::string(20'001, 'a'); }, {textMessage}},
        {"fontName of 201 characters", [](auto& l) { l.fontName = std::string(201, 'F'); }, {textMessage}},
        {"eight-digit colour", [](auto& l) { l.colour = "#FFFFFFFF"; }, {textMessage}},
        {"bad secondary colour", [](auto& l) { l.secondaryColour = Text("#12345"); }, {textMessage}},
        {"bad border colour", [](auto& l) { l.borderColour = Text("white"); }, {textMessage}},
        {"all text faults give one issue",
         [](auto& l) {
             // Colour, border colour and font name are all wrong, yet they share one check and so
             // one message.
             l.colour = "x";
             l.borderColour = Text("y");
             l.fontName = std::string(300, 'F');
         },
         {textMessage}},
        {"sizing contain capitalised", [](auto& l) { l.imageResizing = Text("Contain"); }, {sizingMessage}},
        {"sizing nineSlice on text", [](auto& l) { l.imageResizing = Text("nineSlice"); }, {}},
        {"sizing cover", [](auto& l) { l.imageResizing = Text("cover"); }, {}},
        {"faults of several checks add up",
         [](auto& l) {
             // Four separate checks fail here, and their messages come in the order scroll,
             // geometry, text, sizing.
             l.ingredientScroll = IngredientScrollSettings{true, 24, 2, 2, 0, 0.38};
             l.x = 2;
             l.colour = "";
             l.imageResizing = Text("stretch");
         },
         {scrollMessage, geometryMessage, textMessage, sizingMessage}},
    };
    for (const auto& c : cases) {
        CreativePresetDocument d = validDocument();
        c.change(d.scenes[3].layers[0]);
        EXPECT_EQ(messages(d), c.expected) << c.what;
    }
}

TEST(CreativeLayoutValidation, TextLengthsCountGraphemes) {
    // "é" as e + combining accent is one character of three bytes; a family
    // emoji joined by zero-width joiners is one character as well.
    std::string accented;
    // 20,000 characters of three bytes make 60,000 bytes. A limit that counted bytes or code
    // points would refuse this text, while one that counts graphemes sees exactly 20,000.
    for (int i = 0; i < 20'000; ++i) accented += "e\xCC\x81";
    EXPECT_EQ(graphemeCount(accented, 20'000), 20'000u);
    std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    EXPECT_EQ(graphemeCount(family, 10), 1u);
    // A carriage return followed by a line feed forms one grapheme, so the four bytes count as
    // three.
    EXPECT_EQ(graphemeCount("a\r\nb", 10), 3u);
    EXPECT_EQ(graphemeCount("", 10), 0u);
    // A result of limit + 1 means "too long", not the real length, which keeps the cost of a huge
    // text bounded.
    EXPECT_EQ(graphemeCount(std::string(1'000'000, 'x'), 200), 201u);  // stops past the limit

    CreativePresetDocument d = validDocument();
    d.scenes[3].layers[0].text = accented;
    std::string fontName;
    // 200 characters of two bytes each fill the font name limit exactly, so this limit counts
    // graphemes as well.
    for (int i = 0; i < 200; ++i) fontName += "\xC3\xA9";
    d.scenes[3].layers[0].fontName = fontName;
    EXPECT_TRUE(messages(d).empty());
    // One more accented character makes 20,001 graphemes and tips the text over the limit.
    d.scenes[3].layers[0].text = accented + "e\xCC\x81";
    EXPECT_EQ(messages(d), Messages{textMessage});
}

TEST(CreativeLayoutValidation, FootageFrame) {
    struct Case {
        std::string what;
        std::function<void(DesignLayer&)> change;
        Messages expected;
    };
    // Negative zero equals zero and passes. NaN equals nothing, so it fails both the geometry
    // range and the zero-rotation rule and gives two messages.
    std::vector<Case> cases{
        {"rotation 0, no animation", [](auto&) {}, {}},
        {"rotation -0", [](auto& l) { l.rotation = -0.0; }, {}},
        {"rotation 1", [](auto& l) { l.rotation = 1; }, {footageFrameMessage}},
        {"rotation NaN", [](auto& l) { l.rotation = kNaN; }, {geometryMessage, footageFrameMessage}},
        {"fade", [](auto& l) { l.animation.style = TextMotion::fade; }, {footageFrameMessage}},
    };
    for (const auto& c : cases) {
        CreativePresetDocument d = validDocument();
        c.change(d.scenes[1].layers.back());
        EXPECT_EQ(messages(d), c.expected) << c.what;
    }
    // A turned text layer is fine.
    CreativePresetDocument d = validDocument();
    // This layer shares the scene with the footage, which shows that the rule applies to the video
    // layer and not to its whole scene.
    d.scenes[1].layers[0].rotation = 12;
    d.scenes[1].layers[0].animation.style = TextMotion::wipe;
    EXPECT_TRUE(messages(d).empty());
}

TEST(CreativeLayoutValidation, ImageRights) {
    // Keeps localUseOnly optional because absent and false must both refuse a pending review; only
    // true lets it pass. A rejected review fails even then.
    struct Case {
        std::string what;
        RedistributionReview review;
        std::optional<bool> localUseOnly;
        std::function<void(CreativePresetDocument&, DesignLayer&)> change;
        Messages expected;
    };
    using R = RedistributionReview;
    // Approval alone is not enough: the layer also needs an asset id, non-empty bytes under
    // exactly that id and a provenance record. When any of these is missing only rightsMessage
    // appears, so the GIF bytes of a rejected asset draw no artwork message.
    std::vector<Case> cases{
        {"approved", R::approved, std::nullopt, [](auto&, auto&) {}, {}},
        {"pending, shared", R::pending, std::nullopt, [](auto&, auto&) {}, {rightsMessage}},
        {"pending, local use false", R::pending, false, [](auto&, auto&) {}, {rightsMessage}},
        {"pending, local use only", R::pending, true, [](auto&, auto&) {}, {}},
        {"rejected, local use only", R::rejected, true, [](auto&, auto&) {}, {rightsMessage}},
        {"no asset id", R::approved, std::nullopt, [](auto&, auto& l) { l.assetID.reset(); }, {rightsMessage}},
        {"no embedded assets",
         R::approved,
         std::nullopt,
         [](auto& d, auto&) { d.embeddedAssets.reset(); },
         {rightsMessage}},
        {"empty embedded value",
         R::approved,
         std::nullopt,
         [](auto& d, auto& l) { (*d.embeddedAssets)[l.assetID->toString()].clear(); },
         {rightsMessage}},
        {"lower-case key",
         R::approved,
         std::nullopt,
         [](auto& d, auto& l) {
             // Map keys are const in place, so the node is taken out, renamed and put back with
             // its bytes unchanged.
             auto node = d.embeddedAssets->extract(l.assetID->toString());
             std::string key = node.key();
             // The cast to unsigned char is needed because std::tolower is undefined for negative
             // values other than EOF.
             for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             node.key() = key;
             d.embeddedAssets->insert(std::move(node));
         },
         {rightsMessage}},
        {"no provenance record", R::approved, std::nullopt, [](auto& d, auto&) { d.assets.clear(); }, {rightsMessage}},
        {"first record decides",
         R::approved,
         std::nullopt,
         [](auto& d, auto&) {
             // The copy keeps the asset's id and goes in front of the approved record, so a lookup
             // that let the last record win would pass this layout.
             AssetProvenance rejected = d.assets[0];
             rejected.redistributionReview = RedistributionReview::rejected;
             d.assets.insert(d.assets.begin(), rejected);
         },
         {rightsMessage}},
        {"rights failure hides the artwork check",
         R::rejected,
         std::nullopt,
         [](auto& d, auto& l) { (*d.embeddedAssets)[l.assetID->toString()] = Bytes{'G', 'I', 'F', '8', '9', 'a'}; },
         {rightsMessage}},
        {"image sizing also checked",
         R::approved,
         std::nullopt,
         [](auto&, auto& l) { l.imageResizing = Text("Cover"); },
         {sizingMessage}},
    };
    for (const auto& c : cases) {
        CreativePresetDocument d = validDocument();
        d.localUseOnly = c.localUseOnly;
        addImage(d, png(100, 100), c.review);
        // The layer is fetched from the scene after addImage(), so the change works on the stored
        // layer and not on a copy.
        c.change(d, d.scenes[0].layers.back());
        EXPECT_EQ(messages(d), c.expected) << c.what;
    }
}

// Rights records are looked up by id once per image layer: a layout with tens
// of thousands of records and image layers is checked in one pass, and the
// first record of an id still decides.
TEST(CreativeLayoutValidation, ManyRightsRecordsAndImageLayers) {
    // Searching the record list anew for each layer would take up to 40,000 x 40,000 = 1.6 billion
    // id comparisons. A lookup that slow shows up as a very long run rather than as a failed
    // expectation.
    const std::size_t count = 40'000;
    CreativePresetDocument d = validDocument();
    AssetProvenance shared("Lantern", "Library", *Url::parse("https://art.example/lantern"), "CC0-1.0");
    shared.redistributionReview = RedistributionReview::approved;
    AssetProvenance rejectedLater = shared;
    rejectedLater.redistributionReview = RedistributionReview::rejected;
    AssetProvenance other = shared;
    d.assets.reserve(count + 2);
    for (std::size_t i = 0; i < count; ++i) {
        other.id = Uuid::random();
        d.assets.push_back(other);
    }
    // The approved record follows all the unrelated ones, at index count, with its rejected twin
    // at count + 1. The swap further down relies on these two positions.
    d.assets.push_back(shared);
    d.assets.push_back(rejectedLater);  // same id, later: not the one used
    d.embeddedAssets = EmbeddedAssetMap{{shared.id.toString(), png(64, 64)}};
    DesignLayer image("Lantern", LayerKind::image, "");
    image.assetID = shared.id;
    // Deals the layers out evenly, 10,000 to a scene. That exceeds the limit of 80 in all four
    // scenes and accounts for the four expected issues.
    for (std::size_t i = 0; i < count; ++i) d.scenes[i % 4].layers.push_back(image);

    auto issues = CreativeLayoutValidator::validate(d);
    ASSERT_EQ(issues.size(), 4u);  // only the layer count of each scene is refused
    for (const auto& issue : issues) EXPECT_EQ(issue.message, sceneLimitsMessage);

    std::swap(d.assets[count], d.assets[count + 1]);  // now the rejected record comes first
    issues = CreativeLayoutValidator::validate(d);
    // Exceeding the layer limit does not stop the layer checks: each of the 40,000 image layers
    // now adds a rights message to the four scene messages.
    EXPECT_EQ(issues.size(), 4u + count);
    EXPECT_EQ(std::count_if(issues.begin(), issues.end(),
                            [](const PresetValidationIssue& i) { return i.message == rightsMessage; }),
              static_cast<std::ptrdiff_t>(count));
}

TEST(CreativeLayoutValidation, ArtworkBounds) {
    struct Case {
        std::string what;
        Bytes bytes;
        bool passes;
    };
    // resize() appends zero bytes after the end of the image, so the header stays valid and only
    // the byte count decides. 16,000,000 bytes pass and one more fails.
    Bytes bigPng = png(100, 100);
    bigPng.resize(16'000'001);
    Bytes maxPng = png(100, 100);
    maxPng.resize(16'000'000);
    Bytes gif{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    // The PNG sizes separate two limits. 8192 x 2441 is 19,996,672 pixels and passes, while 8192 x
    // 2442 is 20,004,864 and fails on area. 8193 x 1 has few pixels and fails on its side length.
    std::vector<Case> cases{
        {"8192 x 2441 PNG", png(8192, 2441), true},
        {"8192 x 2442 PNG", png(8192, 2442), false},
        {"8193 x 1 PNG", png(8193, 1), false},
        {"1 x 1 PNG", png(1, 1), true},
        {"0 x 10 PNG", png(0, 10), false},
        {"PNG of 16,000,000 bytes", maxPng, true},
        {"PNG of 16,000,001 bytes", bigPng, false},
        {"GIF", gif, false},
        {"8192 x 2441 JPEG", jpeg(8192, 2441), true},
        {"1 x 8193 JPEG", jpeg(1, 8193), false},
        {"JPEG with height 0", jpeg(100, 0), false},
        {"random bytes", Bytes{1, 2, 3, 4, 5}, false},
    };
    for (const auto& c : cases) {
        CreativePresetDocument d = validDocument();
        addImage(d, c.bytes);
        EXPECT_EQ(messages(d), c.passes ? Messages{} : Messages{artworkMessage}) << c.what;
    }
}

TEST(CreativeLayoutArtworkHeader, ReadsPngAndJpegHeaders) {
    EXPECT_EQ(readArtworkHeader(png(640, 480)), (ArtworkHeader{ArtworkHeader::Type::png, 640, 480}));
    // One-bit greyscale and, on the next line, four-bit palette images are legal PNG combinations,
    // so the reader must not insist on eight bits per channel.
    EXPECT_EQ(readArtworkHeader(png(3, 5, 1, 0)), (ArtworkHeader{ArtworkHeader::Type::png, 3, 5}));
    EXPECT_EQ(readArtworkHeader(png(3, 5, 4, 3)), (ArtworkHeader{ArtworkHeader::Type::png, 3, 5}));
    EXPECT_EQ(readArtworkHeader(jpeg(1920, 1080)), (ArtworkHeader{ArtworkHeader::Type::jpeg, 1920, 1080}));

    // Markers before the frame header are skipped by their lengths, fill bytes too.
    Bytes j = jpeg(300, 200);
    // The first 20 bytes are the start marker and the APP0 segment, so the extra segments land
    // directly before the frame header.
    Bytes withExtras(j.begin(), j.begin() + 20);
    // The first 0xFF is a fill byte. Then comes a comment segment of length 5, two length bytes
    // plus "hi!", and a table segment of length 2, the smallest a segment can have since the
    // length counts itself.
    withExtras.insert(withExtras.end(), {0xFF, 0xFF, 0xFE, 0x00, 0x05, 'h', 'i', '!', 0xFF, 0xDB, 0x00, 0x02});
    withExtras.insert(withExtras.end(), j.begin() + 20, j.end());
    EXPECT_EQ(readArtworkHeader(withExtras), (ArtworkHeader{ArtworkHeader::Type::jpeg, 300, 200}));
    // A progressive frame header counts as well.
    Bytes progressive = jpeg(64, 32);
    // Offset 21 holds the frame marker's code; 0xC2 turns the baseline frame into a progressive
    // one with the same layout.
    progressive[21] = 0xC2;
    EXPECT_EQ(readArtworkHeader(progressive), (ArtworkHeader{ArtworkHeader::Type::jpeg, 64, 32}));
}

TEST(CreativeLayoutArtworkHeader, RefusesTruncatedOrLyingHeaders) {
    struct Case {
        std::string what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Each case damages a fresh 100 x 100 image, so the edit is the only difference from bytes the
    // reader accepts.
    auto pngWith = [&](const std::string& what, auto change) {
        Bytes b = png(100, 100);
        change(b);
        cases.push_back({what, b});
    };
    auto jpegWith = [&](const std::string& what, auto change) {
        Bytes b = jpeg(100, 100);
        change(b);
        cases.push_back({what, b});
    };
    pngWith("PNG signature only", [](Bytes& b) { b.resize(8); });
    pngWith("PNG cut inside IHDR", [](Bytes& b) { b.resize(24); });
    pngWith("PNG cut before the IHDR checksum", [](Bytes& b) { b.resize(31); });
    // Byte 18 is the third byte of the width, so 100 (0x0064) becomes 356 (0x0164). That is a
    // plausible size, and only the checksum gives the change away.
    pngWith("PNG IHDR width changed after the checksum", [](Bytes& b) { b[18] = 0x01; });
    pngWith("PNG IHDR length 14", [](Bytes& b) { b[11] = 14; });
    pngWith("PNG first chunk not IHDR", [](Bytes& b) { b[12] = 'i'; });
    // These four images are built by png() with their odd values, so their checksums match and the
    // refusal has to come from the field itself. 0x80000000 is one more than the largest size PNG
    // allows, and palette images stop at 8 bits.
    cases.push_back({"PNG width over 2^31", png(0x80000000u, 1)});
    cases.push_back({"PNG bit depth 3", png(10, 10, 3, 0)});
    cases.push_back({"PNG colour type 5", png(10, 10, 8, 5)});
    cases.push_back({"PNG palette of 16 bits", png(10, 10, 16, 3)});
    jpegWith("JPEG start only", [](Bytes& b) { b.resize(3); });
    jpegWith("JPEG cut inside APP0", [](Bytes& b) { b.resize(12); });
    // 28 bytes end just before the low byte of the width, so a reader that skipped the bounds
    // check would run past the buffer.
    jpegWith("JPEG cut inside the frame header", [](Bytes& b) { b.resize(28); });
    jpegWith("JPEG APP0 length past the end", [](Bytes& b) { b[4] = 0x7F; });
    jpegWith("JPEG segment length below 2", [](Bytes& b) {
        // A segment length counts its own two bytes, so 1 is impossible; a reader that trusted it
        // could step backwards or stop advancing.
        b[5] = 0x01;
        b[4] = 0;
    });
    jpegWith("JPEG frame length not matching components", [](Bytes& b) { b[23] = 0x12; });
    jpegWith("JPEG frame with no components", [](Bytes& b) { b[29] = 0; });
    // The byte holds two factors of four bits each; 0x02 makes the horizontal one 0 and leaves the
    // vertical one at 2.
    jpegWith("JPEG sampling factor 0", [](Bytes& b) { b[31] = 0x02; });
    jpegWith("JPEG precision 0", [](Bytes& b) { b[24] = 0; });
    // Removes everything from the frame header up to the last two bytes, which leaves start, APP0
    // and end markers.
    jpegWith("JPEG image end before any frame", [](Bytes& b) { b.erase(b.begin() + 20, b.end() - 2); });
    jpegWith("JPEG scan before any frame", [](Bytes& b) { b[21] = 0xDA; });
    jpegWith("JPEG garbage instead of a marker", [](Bytes& b) { b[20] = 0x00; });
    jpegWith("JPEG of fill bytes only", [](Bytes& b) { std::fill(b.begin() + 2, b.end(), 0xFF); });
    for (const auto& c : cases) EXPECT_EQ(readArtworkHeader(c.bytes), std::nullopt) << c.what;
}

// Random and mutated input never crashes the header reader or the validator.
TEST(CreativeLayoutArtworkHeader, SurvivesMutatedInput) {
    // The fixed seed makes a failing round repeatable with the same build.
    std::mt19937 random(1234);
    const Bytes seeds[] = {png(640, 480), jpeg(640, 480)};
    for (int round = 0; round < 4000; ++round) {
        Bytes b = seeds[round % 2];
        int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 3) {
                case 0:
                    b[random() % b.size()] = static_cast<std::uint8_t>(random());
                    break;
                case 1:
                    // The new size lies between 0 and the current one, so this edit cuts the data
                    // short or leaves it as it is.
                    b.resize(random() % (b.size() + 1));
                    break;
                case 2:
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(random() % (b.size() + 1)),
                             static_cast<std::uint8_t>(random()));
                    break;
            }
            // A cut may leave nothing, and the next edit takes a remainder by b.size(), so one
            // byte is put back to avoid dividing by zero.
            if (b.empty()) b.push_back(0xFF);
        }
        auto header = readArtworkHeader(b);
        // The outcome of a mutation can't be predicted, so the test only asks that any header
        // returned has a width and height above zero.
        if (header) {
            EXPECT_GT(header->pixelWidth, 0u);
            EXPECT_GT(header->pixelHeight, 0u);
        }
    }
}

// A hostile layout: thousands of layers, absurd and non-finite values,
// oversized artwork. It is refused with issues, never with a crash.
TEST(CreativeLayoutValidation, HostileLayoutIsRefusedWithIssues) {
    CreativePresetDocument d = validDocument();
    DesignLayer absurd("X", LayerKind::shape, "");
    absurd.colour = "#FFF";
    absurd.x = 1e308;
    absurd.width = -kInf;
    absurd.fontSize = kNaN;
    // The key is valid, so the per-format message for these layers comes from the numbers.
    absurd.formatLayouts = FormatLayoutMap{{"vertical", {kNaN, kInf, -kInf, 1e300, -1}}};
    d.scenes[3].layers.assign(5000, absurd);
    // These two long texts, the second made of UTF-8 lead bytes with no continuation, add no
    // issues of their own: the colour "#FFF" already gives each layer its one text message.
    d.scenes[3].layers[17].text = std::string(5'000'000, 'x');
    d.scenes[3].layers[18].text = std::string(2'000'000, '\xC3');
    // This artwork is one byte over its own limit. Together with the 60,000,000 bytes added next
    // the total is 76,000,001, so the total is refused as well.
    addImage(d, Bytes(16'000'001, 0x89));
    (*d.embeddedAssets)["EXTRA"] = Bytes(60'000'000);
    auto issues = CreativeLayoutValidator::validate(d);
    Messages all;
    for (const auto& i : issues) all.push_back(i.message.str());
    // Stops the test before the three index accesses below if the list is shorter than expected.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], embeddedTotalMessage);
    // The artwork message precedes the scene limit because the image is in the first scene and the
    // 5,000 layers are in the last.
    EXPECT_EQ(all[1], artworkMessage);
    EXPECT_EQ(all[2], sceneLimitsMessage);
    EXPECT_EQ(all.size(), 3u + 5000u * 3u);  // per-format, geometry and text for each layer
}

// The same from a layout file: numbers JSON cannot hold fail the read with a
// decoding error; absurd sizes, thousands of layers and oversized artwork read
// and are then refused by validation.
TEST(CreativeLayoutValidation, HostileLayoutFileIsRefused) {
    CreativePresetDocument d = validDocument();
    DesignLayer image = addImage(d, png(100, 100));
    json::Value v = json::write(d);

    json::Value overflow = v;
    std::string text = json::dump(overflow);
    // Depends on how json::dump spaces its output. If the text were not found, find() would return
    // npos and replace() would throw out of the test.
    std::string needle = "\"x\": 0.5";
    // 1e400 is valid JSON syntax but lies beyond the largest double, about 1.8e308, while the NaN
    // used below is no JSON token at all. Both must fail as decoding errors and not turn into
    // infinity or NaN.
    text.replace(text.find(needle), needle.size(), "\"x\": 1e400");
    EXPECT_THROW(json::decode<CreativePresetDocument>(text), json::DecodingError);
    text = json::dump(overflow);
    text.replace(text.find(needle), needle.size(), "\"x\": NaN");
    EXPECT_THROW(json::decode<CreativePresetDocument>(text), json::DecodingError);

    json::Value layer = v["scenes"][3]["layers"][0];
    // All three values are finite doubles, 1e-320 being a subnormal one, so they survive the read.
    // They break only the geometry check, which gives one message per layer.
    layer["width"] = 1e300;
    layer["fontSize"] = -1e308;
    layer["animation"]["duration"] = 1e-320;
    json::Value many = json::Value::array();
    for (int i = 0; i < 3000; ++i) many.push_back(layer);
    v["scenes"][3]["layers"] = many;
    // About 24 MB of artwork that claims to be a huge PNG.
    Bytes huge = png(60000, 60000);
    huge.resize(24'000'000, 0x42);
    // Writing a second document that holds the bytes lets the serialiser choose their encoding, so
    // this test need not know it. The result replaces the artwork under the image's own id.
    v["embeddedAssets"][image.assetID->toString()] = json::write([&] {
        CreativePresetDocument carrier = d;
        carrier.embeddedAssets = EmbeddedAssetMap{{"K", huge}};
        return carrier;
    }())["embeddedAssets"]["K"];

    CreativePresetDocument read = json::decode<CreativePresetDocument>(json::dump(v));
    // Reading sets no limit on layers; the count is refused only by the validation that follows.
    EXPECT_EQ(read.scenes[3].layers.size(), 3000u);
    Messages all = messages(read);
    // One artwork message, one scene limit and 3,000 geometry messages. The 24,000,000 bytes stay
    // below the 64,000,000 total, so no message about the total appears.
    ASSERT_EQ(all.size(), 2u + 3000u);
    EXPECT_EQ(all[0], artworkMessage);
    EXPECT_EQ(all[1], sceneLimitsMessage);
    EXPECT_EQ(all[2], geometryMessage);
    EXPECT_EQ(all.back(), geometryMessage);
}
