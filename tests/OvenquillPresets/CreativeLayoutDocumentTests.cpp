/*
 * Pins down the preset document's data model: default values, equality and hashing, the JSON form,
 * and the small queries on layers, scenes and assets. Two builders supply a layer and a document
 * with optional fields filled in, and the JSON tests send these through writing and reading or
 * damage one spot at a time. Reading is strict about types, required keys and enumeration texts,
 * but it does not judge whether the content makes sense. The remaining tests begin with a default
 * document or hand-made layers and move one value across a limit at a time. Ids are random, so
 * comparisons between separately built objects first have to align them.
 */
#include "OvenquillPresets/CreativePresetLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

using namespace ovenquill;

namespace {

// A layer with every optional field set, so a round trip covers all 30 fields.
DesignLayer fullLayer() {
    // The line break in the text has to survive JSON escaping in the round trip.
    DesignLayer l("Ingredients", LayerKind::text, "Line one\nLine two");
    l.content = PresetContentSource::ingredients;
    l.x = 0.25;
    l.y = 0.75;
    l.width = 0.5;
    l.height = 0.125;
    l.fontName = "Georgia";
    l.fontSize = 30;
    l.colour = "#aabbcc";
    l.opacity = 0.5;
    l.rotation = -12.5;
    l.assetID = Uuid::random();
    l.imageResizing = Text("contain");
    l.layoutRole = Text("ingredientsText");
    // Two of the four formats are enough for the round trip; the refusal cases later damage
    // "vertical" and add a null "square".
    l.formatLayouts =
        FormatLayoutMap{{"vertical", {0.5, 0.6, 0.7, 0.3, 30}}, {"landscape", {0.785, 0.535, 0.185, 0.54, 20}}};
    l.ingredientScroll = IngredientScrollSettings{false, 30, 1, 1.5, 8, 0.5};
    l.openingLayerID = Uuid::random();
    l.secondaryColour = Text("#000000");
    l.tracking = -1.5;
    l.shadowRadius = 4;
    l.cornerRadius = 12;
    l.fillOpacity = 0.8;
    l.borderWidth = 2;
    l.borderColour = Text("#FF0000");
    // Set to false rather than left unset: the two are different states, and the round trip must
    // keep them apart.
    l.isHidden = false;
    l.isLocked = true;
    l.animation = TextAnimation{TextMotion::slideUp, 0.25, 0.8};
    return l;
}

CreativePresetDocument fullDocument() {
    CreativePresetDocument d;
    d.schemaVersion = 2;
    d.name = "Crème brûlée collection";
    d.version = "2.1";
    d.canvasFormat = CanvasFormat::portrait;
    // Appended after the default title, so this layer sits at scenes[1].layers[1], the path that
    // the JSON tests use.
    d.scenes[1].layers.push_back(fullLayer());
    d.scenes[2].duration = 7.5;
    d.scenes[2].background = "#000000";
    // Url::parse yields an optional, so the dereference relies on the literal being a well-formed
    // URL.
    AssetProvenance asset("Lantern", "Open Art Library", *Url::parse("https://art.example/lantern"), "CC0-1.0");
    asset.creator = Text("A. Painter");
    asset.licenceURL = Url::parse("https://creativecommons.org/publicdomain/zero/1.0/");
    asset.localRelativePath = Text("assets/lantern.png");
    asset.licenceRelativePath = Text("");
    asset.redistributionReview = RedistributionReview::approved;
    d.assets.push_back(asset);
    d.localUseOnly = false;
    // Includes the byte values 0 and 255, which would be damaged if the data were handled as
    // ordinary text instead of Base64.
    d.embeddedAssets = EmbeddedAssetMap{{asset.id.toString(), {0x89, 'P', 'N', 'G', 0, 255, 1}}, {"EMPTY", {}}};
    return d;
}

json::Value toValue(const CreativePresetDocument& d) { return json::write(d); }

}  // namespace

TEST(CreativeLayoutEnumerations, RawTextsAndCaseOrder) {
    // Code that pairs formats with table columns by index depends on this order, so reordering the
    // enumeration has to fail here.
    EXPECT_EQ(enumCases<CanvasFormat>(), (std::vector{CanvasFormat::vertical, CanvasFormat::portrait,
                                                      CanvasFormat::square, CanvasFormat::landscape}));
    EXPECT_EQ(enumCases<SceneRole>(),
              (std::vector{SceneRole::opening, SceneRole::ingredients, SceneRole::method, SceneRole::closing}));
    EXPECT_EQ(enumString(TextMotion::slideLeft), "slideLeft");
    EXPECT_EQ(enumString(PresetContentSource::closingMessage), "closingMessage");
    // Lookup is case-sensitive and reports an unknown text as nullopt; it does not fall back to a
    // default case.
    EXPECT_EQ(enumFromString<CanvasFormat>("Landscape"), std::nullopt);
    EXPECT_EQ(enumFromString<CanvasFormat>("landscape"), CanvasFormat::landscape);
    // Width divided by height: 9 / 16 = 0.5625 for vertical and 4 / 5 = 0.8 for portrait.
    EXPECT_EQ(ratio(CanvasFormat::vertical), 0.5625);
    EXPECT_EQ(ratio(CanvasFormat::portrait), 0.8);
    EXPECT_EQ(ratio(CanvasFormat::square), 1.0);
    EXPECT_EQ(ratio(CanvasFormat::landscape), 16.0 / 9.0);
}

TEST(CreativeLayoutJson, EveryTypeRoundTrips) {
    CreativePresetDocument d = fullDocument();
    std::string text = json::encode(d);
    CreativePresetDocument back = json::decode<CreativePresetDocument>(text);
    EXPECT_EQ(back, d);
    // Equal documents must hash equally, or hashed containers would fail to find them.
    EXPECT_EQ(std::hash<CreativePresetDocument>{}(back), std::hash<CreativePresetDocument>{}(d));
    // Writing the reread document again must give the same text, which shows that key order and
    // number formatting are stable.
    EXPECT_EQ(json::encode(back), text);

    // A round trip alone would not notice a key renamed in both writer and reader, so a few spots
    // of the written form are checked directly.
    json::Value v = json::parse(text);
    EXPECT_EQ(v["localUseOnly"], false);
    // Seven bytes make two full groups of three plus one byte over: eight characters, then two
    // more and two padding signs, twelve in all.
    EXPECT_EQ(v["embeddedAssets"][d.assets[0].id.toString()], "iVBORwD/AQ==");
    EXPECT_EQ(v["embeddedAssets"]["EMPTY"], "");
    EXPECT_EQ(v["scenes"][1]["layers"][1]["formatLayouts"]["landscape"]["fontSize"], 20);
    EXPECT_EQ(v["assets"][0]["sourceURL"], "https://art.example/lantern");
    // Slashes stay unescaped.
    EXPECT_NE(text.find("https://creativecommons.org/publicdomain/zero/1.0/"), std::string::npos);

    MotionFrame f{0.5, 0.1, 0.2, 0.9, 0.3};
    EXPECT_EQ(std::hash<MotionFrame>{}(f), std::hash<MotionFrame>{}(MotionFrame{0.5, 0.1, 0.2, 0.9, 0.3}));
}

TEST(CreativeLayoutJson, AbsentOptionalsStayAbsentAndNullReadsAsAbsent) {
    CreativePresetDocument d;
    // Set here so that its key is present in the output and can be replaced by null further down.
    d.canvasFormat = CanvasFormat::square;
    json::Value v = toValue(d);
    for (const char* key : {"localUseOnly", "embeddedAssets"}) EXPECT_FALSE(v.contains(key)) << key;
    // A copy, so the later edits to v do not affect it and it does not affect v.
    json::Value layer = v["scenes"][0]["layers"][0];
    for (const char* key : {"content", "assetID", "imageResizing", "layoutRole", "formatLayouts", "ingredientScroll",
                            "openingLayerID", "secondaryColour", "tracking", "shadowRadius", "cornerRadius",
                            "fillOpacity", "borderWidth", "borderColour", "isHidden", "isLocked"}) {
        EXPECT_FALSE(layer.contains(key)) << key;
    }
    // A layer has 30 fields; without the 16 optional ones checked above, 14 keys remain. A new
    // required field changes this number.
    EXPECT_EQ(layer.size(), 14u);
    EXPECT_EQ(json::read<CreativePresetDocument>(v), d);

    // Null for an optional key reads as not set, and is not written back.
    v["scenes"][0]["layers"][0]["isHidden"] = nullptr;
    v["localUseOnly"] = nullptr;
    v["canvasFormat"] = nullptr;
    CreativePresetDocument back = json::read<CreativePresetDocument>(v);
    EXPECT_FALSE(back.scenes[0].layers[0].isHidden);
    EXPECT_FALSE(back.localUseOnly);
    EXPECT_FALSE(back.canvasFormat);
    // Reading null gives an unset optional, and an unset optional is written by leaving its key
    // out.
    EXPECT_FALSE(json::write(back)["scenes"][0]["layers"][0].contains("isHidden"));
}

TEST(CreativeLayoutJson, UnknownKeysAreIgnoredAndNothingIsRepaired) {
    CreativePresetDocument d;
    json::Value v = toValue(d);
    // Neither an unsupported version nor an empty scene list is a reading error. The reader keeps
    // both as found, so code that needs sound content must check it separately.
    v["schemaVersion"] = 7;
    v["scenes"] = json::Value::array();
    v["somethingNew"] = {{"a", 1}};
    v["assets"] = json::Value::array();
    CreativePresetDocument back = json::read<CreativePresetDocument>(v);
    EXPECT_EQ(back.schemaVersion, 7);
    EXPECT_TRUE(back.scenes.empty());
}

// The strict reading rules: every case must make the whole read fail.
TEST(CreativeLayoutJson, StrictReadingRefuses) {
    // The filled-in document is needed because many cases alter nested optional parts that a
    // default document does not write.
    CreativePresetDocument base = fullDocument();
    // Some of the lambdas capture this by reference, so it has to outlive the case list.
    const std::string assetKey = base.assets[0].id.toString();
    struct Case {
        const char* what;
        // Receives the written form of a sound document and brings in the one fault named by the
        // case.
        std::function<void(json::Value&)> change;
    };
    // The cases cover missing required keys, null where a value is required, wrong JSON types,
    // unknown enumeration texts, and malformed ids, URLs and Base64. Numbers are not converted:
    // schemaVersion refuses 1.0 as well as 1.5, and a boolean field refuses 0 and 1. Null is fatal
    // for a required key such as name, although it is accepted for an optional one.
    std::vector<Case> cases{
        {"missing assets", [](json::Value& v) { v.erase("assets"); }},
        {"missing scenes", [](json::Value& v) { v.erase("scenes"); }},
        {"missing schemaVersion", [](json::Value& v) { v.erase("schemaVersion"); }},
        {"null name", [](json::Value& v) { v["name"] = nullptr; }},
        {"missing version", [](json::Value& v) { v.erase("version"); }},
        {"missing id", [](json::Value& v) { v.erase("id"); }},
        {"schemaVersion as text", [](json::Value& v) { v["schemaVersion"] = "1"; }},
        {"schemaVersion as a fraction", [](json::Value& v) { v["schemaVersion"] = 1.5; }},
        {"schemaVersion as 1.0", [](json::Value& v) { v["schemaVersion"] = 1.0; }},
        {"canvasFormat diagonal", [](json::Value& v) { v["canvasFormat"] = "diagonal"; }},
        {"canvasFormat capitalised", [](json::Value& v) { v["canvasFormat"] = "Vertical"; }},
        {"localUseOnly as number", [](json::Value& v) { v["localUseOnly"] = 1; }},
        {"bad document id", [](json::Value& v) { v["id"] = "not-a-uuid"; }},
        {"scenes as object", [](json::Value& v) { v["scenes"] = json::Value::object(); }},
        {"null scene", [](json::Value& v) { v["scenes"][0] = nullptr; }},
        {"scene role unknown", [](json::Value& v) { v["scenes"][0]["role"] = "intro"; }},
        {"scene duration as text", [](json::Value& v) { v["scenes"][0]["duration"] = "4"; }},
        {"scene without background", [](json::Value& v) { v["scenes"][0].erase("background"); }},
        {"layer without animation", [](json::Value& v) { v["scenes"][0]["layers"][0].erase("animation"); }},
        {"layer without x", [](json::Value& v) { v["scenes"][0]["layers"][0].erase("x"); }},
        {"layer width as bool", [](json::Value& v) { v["scenes"][0]["layers"][0]["width"] = true; }},
        {"layer kind unknown", [](json::Value& v) { v["scenes"][0]["layers"][0]["kind"] = "sticker"; }},
        {"layer content unknown", [](json::Value& v) { v["scenes"][1]["layers"][1]["content"] = "Ingredients"; }},
        {"animation style unknown",
         [](json::Value& v) { v["scenes"][0]["layers"][0]["animation"]["style"] = "bounce"; }},
        {"animation without delay", [](json::Value& v) { v["scenes"][0]["layers"][0]["animation"].erase("delay"); }},
        {"scroll without paragraphSpacing",
         [](json::Value& v) { v["scenes"][1]["layers"][1]["ingredientScroll"].erase("paragraphSpacing"); }},
        {"scroll enabled as number",
         [](json::Value& v) { v["scenes"][1]["layers"][1]["ingredientScroll"]["enabled"] = 0; }},
        {"format layout without fontSize",
         [](json::Value& v) { v["scenes"][1]["layers"][1]["formatLayouts"]["vertical"].erase("fontSize"); }},
        {"format layout null entry",
         [](json::Value& v) { v["scenes"][1]["layers"][1]["formatLayouts"]["square"] = nullptr; }},
        {"formatLayouts as array",
         [](json::Value& v) { v["scenes"][1]["layers"][1]["formatLayouts"] = json::Value::array(); }},
        {"bad assetID", [](json::Value& v) { v["scenes"][1]["layers"][1]["assetID"] = "1234"; }},
        {"bad openingLayerID", [](json::Value& v) { v["scenes"][1]["layers"][1]["openingLayerID"] = 5; }},
        {"asset review unknown", [](json::Value& v) { v["assets"][0]["redistributionReview"] = "Approved"; }},
        {"asset without redistributionReview", [](json::Value& v) { v["assets"][0].erase("redistributionReview"); }},
        {"asset source not a URL", [](json::Value& v) { v["assets"][0]["sourceURL"] = "not a url"; }},
        {"asset licence not a URL", [](json::Value& v) { v["assets"][0]["licenceURL"] = ""; }},
        {"asset without licenceCode", [](json::Value& v) { v["assets"][0].erase("licenceCode"); }},
        {"embedded bytes not Base64", [&](json::Value& v) { v["embeddedAssets"][assetKey] = "iVBO*wD/AQ=="; }},
        {"embedded bytes unpadded", [&](json::Value& v) { v["embeddedAssets"][assetKey] = "iVBORwD/AQ"; }},
        {"embedded bytes with a line break", [&](json::Value& v) { v["embeddedAssets"][assetKey] = "iVBO\nRwD/AQ=="; }},
        {"embedded bytes padding inside", [&](json::Value& v) { v["embeddedAssets"][assetKey] = "iV==RwD/AQ=="; }},
        {"embedded bytes as number", [&](json::Value& v) { v["embeddedAssets"][assetKey] = 12; }},
        {"embeddedAssets as array", [](json::Value& v) { v["embeddedAssets"] = json::Value::array(); }},
    };
    for (const auto& c : cases) {
        // Each case gets a new copy, so faults do not add up.
        json::Value v = toValue(base);
        // Confirms that the undamaged value reads, so the exception expected below must stem from
        // the change just made.
        ASSERT_NO_THROW(json::read<CreativePresetDocument>(v));
        c.change(v);
        EXPECT_THROW(json::read<CreativePresetDocument>(v), json::DecodingError) << c.what;
    }
}

TEST(CreativeLayoutJson, NonFiniteNumbersRefuseToWrite) {
    // JSON has no notation for NaN or infinity, so encoding has to throw instead of writing
    // something a reader would refuse or misread.
    auto fails = [](const CreativePresetDocument& d) { EXPECT_THROW(json::encode(d), json::EncodingError); };
    CreativePresetDocument d;
    d.scenes[0].duration = std::numeric_limits<double>::quiet_NaN();
    fails(d);
    // Starting again from a default document leaves just one bad number in each case.
    d = CreativePresetDocument{};
    d.scenes[3].layers[0].tracking = std::numeric_limits<double>::infinity();
    fails(d);
    d = CreativePresetDocument{};
    // The bad number is hidden in a map inside an optional, which shows that the refusal reaches
    // nested values too.
    d.scenes[2].layers[0].formatLayouts =
        FormatLayoutMap{{"square", {0.5, 0.5, 0.5, 0.5, -std::numeric_limits<double>::infinity()}}};
    fails(d);
    d = CreativePresetDocument{};
    d.scenes[1].layers[0].animation.delay = NAN;
    fails(d);
}

TEST(CreativeLayoutDocument, DefaultDocumentValues) {
    CreativePresetDocument d;
    EXPECT_EQ(d.schemaVersion, 1);
    EXPECT_EQ(d.name, "Untitled collection");
    EXPECT_EQ(d.version, "1.0.0");
    EXPECT_FALSE(d.canvasFormat);
    EXPECT_TRUE(d.assets.empty());
    EXPECT_FALSE(d.localUseOnly);
    EXPECT_FALSE(d.embeddedAssets);
    ASSERT_EQ(d.scenes.size(), 4u);
    // Collects the document's id, four scene ids and four layer ids. A duplicate would not be
    // inserted and would leave the size below 9.
    std::unordered_set<Uuid> ids{d.id};
    const SceneRole roles[] = {SceneRole::opening, SceneRole::ingredients, SceneRole::method, SceneRole::closing};
    for (std::size_t i = 0; i < 4; ++i) {
        const DesignScene& s = d.scenes[i];
        EXPECT_EQ(s.role, roles[i]);
        EXPECT_EQ(s.duration, 4.0);
        EXPECT_EQ(s.background, "#102B32");
        // Ends the test before layers[0] is read from an empty list.
        ASSERT_EQ(s.layers.size(), 1u);
        const DesignLayer& l = s.layers[0];
        DesignLayer expected("Title", LayerKind::text, "{{recipe.title}}");
        // The constructor gives each layer its own id, so it is copied before the whole layers are
        // compared.
        expected.id = l.id;
        EXPECT_EQ(l, expected);
        // The literal values are needed as well: expected comes from the same constructor, so a
        // changed default would slip through the comparison above.
        EXPECT_EQ(l.x, 0.5);
        EXPECT_EQ(l.y, 0.5);
        EXPECT_EQ(l.width, 0.8);
        EXPECT_EQ(l.height, 0.2);
        EXPECT_EQ(l.fontName, "HelveticaNeue");
        EXPECT_EQ(l.fontSize, 64);
        EXPECT_EQ(l.colour, "#FFFFFF");
        EXPECT_EQ(l.opacity, 1);
        EXPECT_EQ(l.rotation, 0);
        EXPECT_EQ(l.animation, (TextAnimation{TextMotion::none, 0, 0.6}));
        // True as soon as one of the 16 optional fields holds a value, so a single check covers
        // them all.
        EXPECT_FALSE(l.content || l.assetID || l.imageResizing || l.layoutRole || l.formatLayouts ||
                     l.ingredientScroll || l.openingLayerID || l.secondaryColour || l.tracking || l.shadowRadius ||
                     l.cornerRadius || l.fillOpacity || l.borderWidth || l.borderColour || l.isHidden || l.isLocked);
        EXPECT_FALSE(l.resolvedIngredientScroll());
        // The title's text is a {{...}} template with no lines of its own to show, so the sample
        // ingredients are returned.
        EXPECT_EQ(l.ingredientPreviewLines(), IngredientScrollSettings::previewIngredients());
        ids.insert(s.id);
        ids.insert(l.id);
    }
    EXPECT_EQ(ids.size(), 9u);
    EXPECT_FALSE(d.hasCompletePortableLayouts());
}

TEST(CreativeLayoutDocument, TwoDefaultDocumentsDifferOnlyInIds) {
    CreativePresetDocument a;
    CreativePresetDocument b;
    EXPECT_NE(a, b);
    EXPECT_NE(a.id, b.id);
    // Once the document, scene and layer ids are copied across, nothing else may differ; any
    // remaining inequality would mean another default varies between instances.
    b.id = a.id;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NE(a.scenes[i].id, b.scenes[i].id);
        EXPECT_NE(a.scenes[i].layers[0].id, b.scenes[i].layers[0].id);
        b.scenes[i].id = a.scenes[i].id;
        b.scenes[i].layers[0].id = a.scenes[i].layers[0].id;
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<CreativePresetDocument>{}(a), std::hash<CreativePresetDocument>{}(b));

    // One layer id apart: unequal, and the hashes differ.
    b.scenes[2].layers[0].id = Uuid::random();
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<CreativePresetDocument>{}(a), std::hash<CreativePresetDocument>{}(b));
}

TEST(CreativeLayoutDocument, EqualityFollowsNumbersAndCanonicalText) {
    DesignLayer a("Title", LayerKind::text, "Caf\xC3\xA9");
    DesignLayer b = a;
    // The same word with the accent as a separate combining character: different bytes, but
    // canonically equal text.
    b.text = "Cafe\xCC\x81";
    a.rotation = 0.0;
    // Negative zero compares equal to zero but has another bit pattern, so the hash has to treat
    // both alike, just as it does with the two spellings.
    b.rotation = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<DesignLayer>{}(a), std::hash<DesignLayer>{}(b));
    b.tracking = std::numeric_limits<double>::quiet_NaN();
    DesignLayer c = b;
    EXPECT_NE(b, c);  // a NaN equals nothing, itself included
    // Clears the NaN so that the empty map is the only difference left that can make the layers
    // unequal.
    b.tracking.reset();
    b.formatLayouts = FormatLayoutMap{};
    EXPECT_NE(a, b);  // an empty map is not the same as no map
}

TEST(CreativeLayoutDocument, DefaultDocumentWritesWithoutOptionalKeysAndReadsBackEqual) {
    CreativePresetDocument d;
    json::Value v = toValue(d);
    EXPECT_FALSE(v.contains("canvasFormat"));
    EXPECT_FALSE(v.contains("localUseOnly"));
    EXPECT_FALSE(v.contains("embeddedAssets"));
    // Unlike the optional keys, assets is required when reading, so an empty list must still be
    // written.
    EXPECT_TRUE(v["assets"].is_array());
    EXPECT_TRUE(v["assets"].empty());
    EXPECT_EQ(json::read<CreativePresetDocument>(v), d);
}

TEST(CreativeLayoutDocument, UnresolvedAssetTitles) {
    CreativePresetDocument d;
    // The two flags decide whether the local path and the licence path are set; title and review
    // state vary with the case, while the other fields are fixed.
    auto make = [](const char* title, RedistributionReview review, bool local, bool licence) {
        AssetProvenance a(title, "Provider", *Url::parse("https://example.org/a"), "CC-BY-4.0");
        a.redistributionReview = review;
        if (local) a.localRelativePath = Text("");
        if (licence) a.licenceRelativePath = Text("licences/a.txt");
        return a;
    };
    EXPECT_TRUE(d.unresolvedAssetTitles().empty());
    d.assets = {
        make("Cleared", RedistributionReview::approved, true, true),
        make("No licence copy", RedistributionReview::approved, true, false),
        make("Rejected", RedistributionReview::rejected, true, true),
        make("Pending", RedistributionReview::pending, true, true),
        make("Rejected", RedistributionReview::rejected, false, false),
    };
    // Titles come back in document order and repeats are kept, so "Rejected" appears twice.
    // Approval alone is not enough: "No licence copy" is approved but listed because its licence
    // path is unset.
    EXPECT_EQ(d.unresolvedAssetTitles(), (std::vector<Text>{"No licence copy", "Rejected", "Pending", "Rejected"}));
    AssetProvenance fresh("T", "P", *Url::parse("https://example.org"), "L");
    EXPECT_EQ(fresh.redistributionReview, RedistributionReview::pending);
    EXPECT_FALSE(fresh.creator || fresh.licenceURL || fresh.localRelativePath || fresh.licenceRelativePath);
}

TEST(CreativeLayoutDocument, CompletePortableLayouts) {
    const LayerFormatLayout good{0.5, 0.5, 0.5, 0.5, 30};
    // Returns a new map on each call, so a damaged one can be restored by assigning again.
    auto allFour = [&] {
        return FormatLayoutMap{{"vertical", good}, {"portrait", good}, {"square", good}, {"landscape", good}};
    };
    CreativePresetDocument d;
    for (auto& s : d.scenes)
        for (auto& l : s.layers) l.formatLayouts = allFour();
    EXPECT_FALSE(d.hasCompletePortableLayouts());  // schema 1
    d.schemaVersion = 2;
    EXPECT_TRUE(d.hasCompletePortableLayouts());
    // The values of 9 would be invalid in a known format, but entries under other keys are not
    // looked at.
    d.scenes[3].layers[0].formatLayouts->emplace("diagonal", LayerFormatLayout{9, 9, 9, 9, 9});
    EXPECT_TRUE(d.hasCompletePortableLayouts());  // other keys ignored
    d.scenes[3].layers[0].formatLayouts->erase("landscape");
    EXPECT_FALSE(d.hasCompletePortableLayouts());
    d.scenes[3].layers[0].formatLayouts = allFour();
    (*d.scenes[3].layers[0].formatLayouts)["landscape"].width = 0.0005;
    // All four keys are present, but a width of 0.0005 is below the minimum of 0.001, so an entry
    // must be valid as well as present.
    EXPECT_FALSE(d.hasCompletePortableLayouts());

    CreativePresetDocument empty;
    empty.schemaVersion = 2;
    empty.scenes.clear();
    // With no layers, nothing can lack an entry, so the answer is true; the version still has to
    // be exactly 2.
    EXPECT_TRUE(empty.hasCompletePortableLayouts());
    empty.scenes = {DesignScene(SceneRole::opening, {})};
    EXPECT_TRUE(empty.hasCompletePortableLayouts());
    empty.schemaVersion = 3;
    EXPECT_FALSE(empty.hasCompletePortableLayouts());
}

TEST(CreativeLayoutDocument, InsertBackground) {
    auto layer = [](const char* name, LayerKind kind, double w, double h) {
        DesignLayer l(name, kind, "");
        l.width = w;
        l.height = h;
        return l;
    };
    // Reduces a scene to its layer names, which makes the expected order easy to read.
    auto names = [](const DesignScene& s) {
        std::vector<std::string> out;
        for (const auto& l : s.layers) out.push_back(l.name.str());
        return out;
    };
    DesignLayer added = layer("New", LayerKind::image, 1, 1);

    DesignScene empty(SceneRole::opening, {});
    empty.insertBackground(added);
    EXPECT_EQ(names(empty), (std::vector<std::string>{"New"}));

    // The new layer goes behind the content but in front of the leading run of layers that fill
    // the canvas. Image and Gradient both count, the latter with a width of 0.99, so the insertion
    // index is 2.
    DesignScene s(SceneRole::opening,
                  {layer("Image", LayerKind::image, 1, 1), layer("Gradient", LayerKind::gradient, 0.99, 1),
                   layer("Title", LayerKind::text, 0.8, 0.2)});
    s.insertBackground(added);
    EXPECT_EQ(names(s), (std::vector<std::string>{"Image", "Gradient", "New", "Title"}));

    // At a width of 0.98 the image no longer counts as filling the canvas, so the run is empty and
    // the new layer goes to index 0.
    DesignScene narrow(SceneRole::opening,
                       {layer("Image", LayerKind::image, 0.98, 1), layer("Title", LayerKind::text, 0.8, 0.2)});
    narrow.insertBackground(added);
    EXPECT_EQ(names(narrow), (std::vector<std::string>{"New", "Image", "Title"}));

    // Text never belongs to the leading run, even at full size. It ends the run at once, and the
    // full-size image after it is not considered.
    DesignScene textFirst(SceneRole::opening,
                          {layer("Full text", LayerKind::text, 1, 1), layer("Image", LayerKind::image, 1, 1)});
    textFirst.insertBackground(added);
    EXPECT_EQ(names(textFirst), (std::vector<std::string>{"New", "Full text", "Image"}));
}

TEST(CreativeLayoutLayers, FormatLayoutValidityAndApply) {
    struct Case {
        LayerFormatLayout layout;
        bool valid;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Limits are inclusive: x and y from 0 to 1, width and height from 0.001 to 1, font size from
    // 1 to 240. The pairs sit on a limit and just past it, such as 240 and 240.5. Infinity and NaN
    // are refused too.
    std::vector<Case> cases{
        {{0, 0.5, 0.5, 0.5, 30}, true},       {{1, 1, 1, 1, 30}, true},
        {{1.0001, 0.5, 0.5, 0.5, 30}, false}, {{0.5, -0.0001, 0.5, 0.5, 30}, false},
        {{0.5, 0.5, 0.001, 0.001, 30}, true}, {{0.5, 0.5, 0.0009, 0.5, 30}, false},
        {{0.5, 0.5, 0.5, 1.01, 30}, false},   {{0.5, 0.5, 0.5, 0.5, 1}, true},
        {{0.5, 0.5, 0.5, 0.5, 240}, true},    {{0.5, 0.5, 0.5, 0.5, 240.5}, false},
        {{0.5, 0.5, 0.5, 0.5, 0.99}, false},  {{inf, 0.5, 0.5, 0.5, 30}, false},
        {{0.5, 0.5, 0.5, nan, 30}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.layout.isValid(), c.valid) << c.layout.x << " " << c.layout.y << " " << c.layout.width << " "
                                               << c.layout.height << " " << c.layout.fontSize;
    }

    DesignLayer l = fullLayer();
    DesignLayer copy = l;
    // Reading a layer's layout and applying it to the same layer must change nothing.
    LayerFormatLayout::of(l).apply(l);
    EXPECT_EQ(l, copy);
    LayerFormatLayout{0.1, 0.2, 0.3, 0.4, 50}.apply(l);
    EXPECT_EQ(LayerFormatLayout::of(l), (LayerFormatLayout{0.1, 0.2, 0.3, 0.4, 50}));
    // Changing the five layout fields by hand and comparing whole layers shows that apply touches
    // no other field.
    copy.x = 0.1;
    copy.y = 0.2;
    copy.width = 0.3;
    copy.height = 0.4;
    copy.fontSize = 50;
    EXPECT_EQ(l, copy);
}

TEST(CreativeLayoutLayers, ResolvedIngredientScroll) {
    DesignLayer l("List", LayerKind::text, "");
    l.content = PresetContentSource::ingredients;
    l.layoutRole = Text("ingredientsText");
    // With no settings of its own, an ingredients layer gets the defaults only because its role is
    // exactly "ingredientsText"; the capitalised role below gets none.
    EXPECT_EQ(l.resolvedIngredientScroll(), IngredientScrollSettings{});
    l.layoutRole = Text("IngredientsText");
    EXPECT_EQ(l.resolvedIngredientScroll(), std::nullopt);
    IngredientScrollSettings off;
    off.enabled = false;
    l.ingredientScroll = off;
    // The layer's own settings are returned whatever the role, even when switched off, so the
    // caller still has to look at enabled.
    EXPECT_EQ(l.resolvedIngredientScroll(), off);
    l.content = PresetContentSource::stepText;
    // Content is the first condition: a layer that does not show ingredients has no scroll, even
    // with settings stored on it.
    EXPECT_EQ(l.resolvedIngredientScroll(), std::nullopt);
    l.content.reset();
    EXPECT_EQ(l.resolvedIngredientScroll(), std::nullopt);
}

TEST(CreativeLayoutLayers, IngredientPreviewLines) {
    const auto& preview = IngredientScrollSettings::previewIngredients();
    // Stops here if the list is shorter, since index 17 is read below.
    ASSERT_EQ(preview.size(), 18u);
    EXPECT_EQ(preview[7].str(), "\xC2\xBD teaspoon turmeric");
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // \xA9 escape.
    EXPECT_EQ(preview[11].str(),
              "1 tablespoon tomato pur\xC3\xA9"
              "e");
    EXPECT_EQ(preview[17].str(), "Fresh parsley, to serve");

    struct Case {
        std::string text;
        std::vector<Text> lines;
    };
    // Lines are trimmed and blank ones dropped: "200 g flour\n   \n \t2 eggs " gives two lines,
    // with the inner spaces kept. Besides \n, the breaks include \r\n, vertical tab, form feed,
    // U+0085, U+2028 and U+2029. Trimming also covers Unicode spaces such as the no-break space.
    // If no line remains, or the text contains a {{...}} template, the samples are returned, and a
    // real line like "flour" beside the template is dropped. Literals are split where a following
    // letter would extend a hex escape.
    std::vector<Case> cases{
        {"200 g flour\n   \n \t2 eggs ", {"200 g flour", "2 eggs"}},
        {"a\r\nb\x0B"
         "c\x0C"
         "d\xC2\x85"
         "e\xE2\x80\xA8"
         "f\xE2\x80\xA9"
         "g",
         {"a", "b", "c", "d", "e", "f", "g"}},
        {"\xC2\xA0\xE2\x80\x83salt\xE3\x80\x80", {"salt"}},
        {"", preview},
        {"\n \n\t\n", preview},
        {"{{recipe.title}}", preview},
        {"flour\n{{ingredients}}", preview},
    };
    for (const auto& c : cases) {
        DesignLayer l("List", LayerKind::text, c.text);
        EXPECT_EQ(l.ingredientPreviewLines(), c.lines) << c.text;
    }
}
