/*
 * Checks how a preset document rearranges its layers when the canvas format changes, and how those
 * arrangements are stored per format. A layer's geometry comes from its stored entry for the
 * target format if there is one, otherwise from a table keyed by its layout role; with neither, it
 * stays as it was. The tests build small documents from helper layers with deliberately odd
 * geometry, run one operation and compare the result with literal numbers or with a copy taken
 * beforehand. Capturing and completing stored entries is tied to schema 2, and enabling portable
 * layouts is the step that lifts a schema-1 document there. Folding a separate video border into
 * its placeholder shape is covered as well.
 */
#include "OvenquillPresets/CreativeLayoutValidator.h"
#include "OvenquillPresets/CreativePresetLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace ovenquill;

namespace {

// Used only as a flag in expected values: expectGeometry turns it into 55, the size roleLayer
// starts with, so the two places must change together.
const double kUnchanged = -1;  // marks a font size the role leaves alone

// The role text doubles as the layer's name. The start geometry 0.11, 0.22, 0.33, 0.44 and size 55
// match no row of the role table, so a layer that was not moved cannot pass for one that was.
DesignLayer roleLayer(const char* role, LayerKind kind = LayerKind::shape) {
    DesignLayer l(role, kind, "");
    l.layoutRole = Text(role);
    l.x = 0.11;
    l.y = 0.22;
    l.width = 0.33;
    l.height = 0.44;
    l.fontSize = 55;
    return l;
}

// Replaces the default scenes with a single opening scene, so tests can address layers as
// scenes[0].layers[i]. The schema version and the unset canvas format keep their defaults.
CreativePresetDocument documentWith(std::vector<DesignLayer> layers) {
    CreativePresetDocument d;
    d.scenes = {DesignScene(SceneRole::opening, std::move(layers))};
    return d;
}

// The tolerance of 1e-12 absorbs rounding in values the code computes, such as a height derived
// from a width and an aspect ratio, while still catching a wrong constant. The text in what tells
// which row of a loop failed.
void expectGeometry(const DesignLayer& l, double x, double y, double w, double h, double fontSize,
                    const std::string& what) {
    EXPECT_NEAR(l.x, x, 1e-12) << what << " x";
    EXPECT_NEAR(l.y, y, 1e-12) << what << " y";
    EXPECT_NEAR(l.width, w, 1e-12) << what << " width";
    EXPECT_NEAR(l.height, h, 1e-12) << what << " height";
    EXPECT_NEAR(l.fontSize, fontSize == kUnchanged ? 55 : fontSize, 1e-12) << what << " fontSize";
}

std::string key(CanvasFormat f) { return std::string(enumString(f)); }

}  // namespace

// The resulting values of the role tables, format by format.
TEST(CreativeLayoutAdaptation, RoleGeometryForEveryFormat) {
    // Rows are written out as finished numbers rather than formulas, so a slip in the production
    // arithmetic is not repeated here.
    struct Expected {
        const char* role;
        // The column order has to match the order of enumCases<CanvasFormat>(), because the loop
        // below uses one index for both.
        double values[4][5];  // vertical, portrait, square, landscape: x, y, width, height, fontSize
    };
    const double u = kUnchanged;
    // Many numbers follow from the canvas ratio. A video box is 16:9 in real proportions:
    // ingredientsVideo in vertical has height 0.76 * 0.5625 * 9 / 16 = 0.24046875, and its y is
    // 0.14 plus half of that, 0.260234375. The panel below starts 0.04 under the video, at
    // 0.42046875, and ends at 0.89, which gives height 0.46953125. A step badge is square in real
    // proportions, so its height is 0.075 times the ratio: 0.0421875 in vertical and 0.075 * 16 /
    // 9 in landscape.
    const Expected table[] = {
        {"ingredientsVideo",
         {{0.5, 0.260234375, 0.76, 0.24046875, u},
          {0.5, 0.311, 0.76, 0.342, u},
          {0.5, 0.35375, 0.76, 0.4275, u},
          {0.37, 0.46, 0.52, 0.52, u}}},
        {"cookingVideo",
         {{0.5, 0.2907421875, 0.7, 0.221484375, u},
          {0.5, 0.3375, 0.7, 0.315, u},
          {0.5, 0.376875, 0.7, 0.39375, u},
          {0.5, 0.45, 0.54, 0.54, u}}},
        {"ingredientsPanel",
         {{0.5, 0.655234375, 0.76, 0.46953125, u},
          {0.5, 0.706, 0.76, 0.368, u},
          {0.5, 0.74875, 0.76, 0.2825, u},
          {0.785, 0.5, 0.23, 0.7, u}}},
        {"ingredientsHeading",
         {{0.5, 0.45546875, 0.68, 0.045, 26},
          {0.5, 0.557, 0.68, 0.045, 26},
          {0.5, 0.6425, 0.68, 0.045, 26},
          {0.785, 0.205, 0.2, 0.055, 20}}},
        {"ingredientsText",
         {{0.5, 0.677734375, 0.66, 0.35453125, 30},
          {0.5, 0.7285, 0.66, 0.253, 30},
          {0.5, 0.77125, 0.66, 0.1675, 30},
          {0.785, 0.535, 0.185, 0.54, 20}}},
        {"directionsPanel",
         {{0.5, 0.7, 0.7, 0.4, u}, {0.5, 0.75, 0.7, 0.3, u}, {0.5, 0.78, 0.7, 0.24, u}, {0.5, 0.82, 0.7, 0.16, u}}},
        {"directions",
         {{0.55, 0.7, 0.52, 0.36, 46},
          {0.55, 0.75, 0.52, 0.26, 46},
          {0.55, 0.78, 0.52, 0.2, 38},
          {0.55, 0.82, 0.52, 0.12, 28}}},
        {"stepBadge",
         {{0.205, 0.7, 0.075, 0.0421875, 42},
          {0.205, 0.75, 0.075, 0.06, 42},
          {0.205, 0.78, 0.075, 0.075, 42},
          {0.205, 0.82, 0.075, 0.075 * 16 / 9, 30}}},
        {"stepNumber",
         {{0.205, 0.7, 0.075, 0.0421875, 42},
          {0.205, 0.75, 0.075, 0.06, 42},
          {0.205, 0.78, 0.075, 0.075, 42},
          {0.205, 0.82, 0.075, 0.075 * 16 / 9, 30}}},
        {"introLantern",
         {{0.5, 0.3, 0.3, 0.253125, u},
          {0.5, 0.335, 0.24, 0.288, u},
          {0.73, 0.48, 0.24, 0.36, u},
          {0.73, 0.48, 0.24, 0.64, u}}},
        {"introLabel",
         {{0.5, 0.14, 0.67, 0.055, 24},
          {0.5, 0.14, 0.67, 0.055, 24},
          {0.33, 0.3, 0.35, 0.055, 24},
          {0.33, 0.3, 0.35, 0.055, 14}}},
        {"introTitle",
         {{0.5, 0.55, 0.68, 0.16, 86},
          {0.5, 0.57, 0.68, 0.16, 86},
          {0.32, 0.44, 0.34, 0.23, 64},
          {0.32, 0.44, 0.34, 0.23, 52}}},
        {"introDivider",
         {{0.5, 0.665, 0.09, 0.003, u},
          {0.5, 0.685, 0.09, 0.003, u},
          {0.24, 0.59, 0.09, 0.003, u},
          {0.24, 0.59, 0.09, 0.003, u}}},
        {"introMessage",
         {{0.5, 0.745, 0.64, 0.12, 38},
          {0.5, 0.765, 0.64, 0.12, 38},
          {0.32, 0.69, 0.34, 0.12, 27},
          {0.32, 0.69, 0.34, 0.12, 20}}},
        {"introSignature",
         {{0.5, 0.865, 0.65, 0.055, 21},
          {0.5, 0.865, 0.65, 0.055, 21},
          {0.5, 0.865, 0.65, 0.055, 21},
          {0.5, 0.865, 0.65, 0.055, 13}}},
    };
    const auto formats = enumCases<CanvasFormat>();
    for (const auto& row : table) {
        for (std::size_t f = 0; f < 4; ++f) {
            // A new document for each format keeps the result independent of the format before it;
            // a font size left by an earlier change would otherwise carry over.
            CreativePresetDocument d = documentWith({roleLayer(row.role)});
            d.changeCanvasFormat(formats[f]);
            EXPECT_EQ(d.canvasFormat, formats[f]);
            const auto& v = row.values[f];
            expectGeometry(d.scenes[0].layers[0], v[0], v[1], v[2], v[3], v[4],
                           std::string(row.role) + " " + key(formats[f]));
        }
    }
}

TEST(CreativeLayoutAdaptation, StoredEntriesWinAndUnknownRolesStay) {
    // A stored entry is applied as it is, even out of range.
    DesignLayer stored = roleLayer("cookingVideo");
    // Position 3, width 0 and size 500 all lie outside what LayerFormatLayout::isValid accepts, so
    // this entry shows that changing the format does not check or clamp what it applies.
    stored.formatLayouts = FormatLayoutMap{{"square", {3, -1, 0, 9, 500}}};
    // Roles match exactly; other properties never change.
    DesignLayer wrongCase = roleLayer("CookingVideo");
    // Differs from the first layer in having neither a role nor a stored entry, so nothing can
    // tell the format change where to put it.
    DesignLayer noRole = roleLayer("cookingVideo");
    noRole.layoutRole.reset();
    DesignLayer lantern = roleLayer("introLantern", LayerKind::image);
    // The lantern role is the exception to untouched properties: switching format also sets its
    // resizing mode to "contain", which is why the layer starts with another value.
    lantern.imageResizing = Text("nineSlice");
    DesignLayer withStyle = roleLayer("directions", LayerKind::text);
    withStyle.text = "Stir";
    withStyle.colour = "#123456";
    withStyle.rotation = 5;

    CreativePresetDocument d = documentWith({stored, wrongCase, noRole, lantern, withStyle});
    d.changeCanvasFormat(CanvasFormat::square);
    // Refers into d, so the checks through it have to come before the next format change to see
    // the square state.
    const auto& layers = d.scenes[0].layers;
    expectGeometry(layers[0], 3, -1, 0, 9, 500, "stored square entry");
    for (CanvasFormat f : enumCases<CanvasFormat>()) {
        // Comparing whole layers, ids included, proves that no field at all moved, and the loop
        // repeats this for each canvas format.
        CreativePresetDocument e = documentWith({wrongCase, noRole});
        e.changeCanvasFormat(f);
        EXPECT_EQ(e.scenes[0].layers[0], wrongCase) << key(f);
        EXPECT_EQ(e.scenes[0].layers[1], noRole) << key(f);
    }
    EXPECT_EQ(layers[3].imageResizing, Text("contain"));
    EXPECT_EQ(layers[3].fontSize, 55);
    EXPECT_EQ(layers[4].text, "Stir");
    EXPECT_EQ(layers[4].colour, "#123456");
    EXPECT_EQ(layers[4].rotation, 5);

    // The stored entry is used only for its own format.
    d.changeCanvasFormat(CanvasFormat::vertical);
    // Size 500 came from the square entry. The cookingVideo role gives no font size, so the move
    // to vertical replaces the four geometry values and leaves 500 standing.
    expectGeometry(d.scenes[0].layers[0], 0.5, 0.2907421875, 0.7, 0.221484375, 500,
                   "cookingVideo vertical keeps the size");

    // Twice is the same as once.
    CreativePresetDocument once = d;
    d.changeCanvasFormat(CanvasFormat::vertical);
    EXPECT_EQ(d, once);

    // With no scenes there is nothing to lay out, yet the format itself must still be recorded; it
    // is the only difference allowed.
    CreativePresetDocument empty;
    empty.scenes.clear();
    CreativePresetDocument before = empty;
    empty.changeCanvasFormat(CanvasFormat::portrait);
    before.canvasFormat = CanvasFormat::portrait;
    EXPECT_EQ(empty, before);
}

TEST(CreativeLayoutAdaptation, CaptureLayout) {
    CreativePresetDocument d = documentWith({roleLayer("directions")});
    CreativePresetDocument before = d;
    d.captureLayout(CanvasFormat::square);
    EXPECT_EQ(d, before);  // schema 1: nothing

    // Raising the version by hand is enough to switch capturing on; no other conversion is needed
    // for it.
    d.schemaVersion = 2;
    d.captureLayout(CanvasFormat::square);
    ASSERT_TRUE(d.scenes[0].layers[0].formatLayouts);
    // One entry only: capturing records the named format and does not fill in the other three.
    EXPECT_EQ(*d.scenes[0].layers[0].formatLayouts, (FormatLayoutMap{{"square", {0.11, 0.22, 0.33, 0.44, 55}}}));
    d.scenes[0].layers[0].x = 0.9;
    // Capturing a format again overwrites its entry, so x becomes 0.9. The landscape entry
    // likewise takes the present geometry, not the role's landscape values of 0.55 and 0.82.
    d.captureLayout(CanvasFormat::square);
    d.captureLayout(CanvasFormat::landscape);
    EXPECT_EQ(*d.scenes[0].layers[0].formatLayouts,
              (FormatLayoutMap{{"square", {0.9, 0.22, 0.33, 0.44, 55}}, {"landscape", {0.9, 0.22, 0.33, 0.44, 55}}}));
}

// A schema-1 layout made portable keeps every layer's look in its own format.
TEST(CreativeLayoutAdaptation, EnablePortableLayoutsPreservingCurrent) {
    // Starts from the default four scenes, so the untouched title layers in the other scenes are
    // converted and checked along with the special ones.
    CreativePresetDocument d;
    d.canvasFormat = CanvasFormat::landscape;
    DesignLayer video = roleLayer("ingredientsVideo", LayerKind::video);
    DesignLayer list = roleLayer("ingredientsText", LayerKind::text);
    list.content = PresetContentSource::ingredients;
    DesignLayer plain("Badge", LayerKind::shape, "");
    plain.x = 0.9;
    d.scenes[1].layers = {video, list, plain};
    IngredientScrollSettings own{true, 50, 1, 1, 3, 0.5};
    // A copy of the list that already has scroll settings; it goes to the end of scene 2, where
    // back() finds it later.
    DesignLayer ownScroll = list;
    ownScroll.ingredientScroll = own;
    d.scenes[2].layers.push_back(ownScroll);
    // Has to be taken after all layers are in place and before the conversion, since the loop
    // pairs old and new layers by index.
    const CreativePresetDocument original = d;

    d.enablePortableLayouts(true);
    EXPECT_EQ(d.schemaVersion, 2);
    EXPECT_EQ(d.canvasFormat, CanvasFormat::landscape);
    EXPECT_TRUE(d.hasCompletePortableLayouts());
    for (std::size_t s = 0; s < d.scenes.size(); ++s) {
        for (std::size_t l = 0; l < d.scenes[s].layers.size(); ++l) {
            const DesignLayer& now = d.scenes[s].layers[l];
            const DesignLayer& was = original.scenes[s].layers[l];
            // Passing true keeps the present geometry although the role table has other landscape
            // values: the video stays at x 0.11 instead of moving to 0.37.
            EXPECT_EQ(LayerFormatLayout::of(now), LayerFormatLayout::of(was)) << s << "/" << l;
            // Stops the test before the optional is dereferenced below.
            ASSERT_TRUE(now.formatLayouts);
            EXPECT_EQ(now.formatLayouts->size(), 4u);
            EXPECT_EQ(now.formatLayouts->at("landscape"), LayerFormatLayout::of(was));
        }
    }
    // Other formats hold the role geometry; a layer without role keeps its geometry everywhere.
    EXPECT_EQ(d.scenes[1].layers[0].formatLayouts->at("vertical"),
              (LayerFormatLayout{0.5, 0.260234375, 0.76, 0.24046875, 55}));
    // Without a role, the square entry is simply the present geometry, including the x of 0.9 set
    // above.
    EXPECT_EQ(d.scenes[1].layers[2].formatLayouts->at("square"), LayerFormatLayout::of(plain));
    // Ingredient lists get scroll settings; existing ones stay.
    EXPECT_EQ(d.scenes[1].layers[1].ingredientScroll, IngredientScrollSettings{});
    EXPECT_EQ(d.scenes[2].layers.back().ingredientScroll, own);
    // This layer shows a video and has no ingredients content, so it must not be given scroll
    // settings.
    EXPECT_FALSE(d.scenes[1].layers[0].ingredientScroll);

    // Switching formats back and forth returns every layer to its recorded geometry.
    CreativePresetDocument portable = d;
    d.changeCanvasFormat(CanvasFormat::vertical);
    expectGeometry(d.scenes[1].layers[0], 0.5, 0.260234375, 0.76, 0.24046875, kUnchanged, "vertical");
    d.changeCanvasFormat(CanvasFormat::landscape);
    EXPECT_EQ(d, portable);

    // Later calls do nothing.
    d.enablePortableLayouts(false);
    EXPECT_EQ(d, portable);
}

TEST(CreativeLayoutAdaptation, EnablePortableLayoutsWithoutPreserving) {
    CreativePresetDocument d =
        documentWith({roleLayer("ingredientsVideo", LayerKind::video), roleLayer("nothing known")});
    // Only portrait is stored. Landscape, the format the document will get, still has to come from
    // the role.
    d.scenes[0].layers[0].formatLayouts = FormatLayoutMap{{"portrait", {0.5, 0.5, 0.5, 0.5, 40}}};
    d.enablePortableLayouts(false);
    // No canvas format counts as landscape.
    EXPECT_EQ(d.canvasFormat, CanvasFormat::landscape);
    // Passing false moves the layer to its role geometry: x goes from 0.11 to 0.37. The size stays
    // 55, as this role sets none.
    expectGeometry(d.scenes[0].layers[0], 0.37, 0.46, 0.52, 0.52, kUnchanged, "moved to landscape role geometry");
    expectGeometry(d.scenes[0].layers[1], 0.11, 0.22, 0.33, 0.44, kUnchanged, "unknown role stays");
    // The stored portrait entry survives into the new dictionary.
    EXPECT_EQ(d.scenes[0].layers[0].formatLayouts->at("portrait"), (LayerFormatLayout{0.5, 0.5, 0.5, 0.5, 40}));

    // Schema 2 alone makes the call a no-op, even though this document has no stored entries and
    // no canvas format. Filling such gaps is the work of completeMissingLayouts.
    CreativePresetDocument newer = documentWith({roleLayer("ingredientsVideo")});
    newer.schemaVersion = 2;
    CreativePresetDocument before = newer;
    newer.enablePortableLayouts(true);
    EXPECT_EQ(newer, before);
}

TEST(CreativeLayoutAdaptation, CompleteMissingLayouts) {
    // Only schema 2 is completed; one version below and one above are both left exactly as they
    // are.
    for (std::int64_t schema : {1, 3}) {
        CreativePresetDocument d = documentWith({roleLayer("directions")});
        d.schemaVersion = schema;
        CreativePresetDocument before = d;
        d.completeMissingLayouts();
        EXPECT_EQ(d, before) << schema;
    }
    CreativePresetDocument d = documentWith({roleLayer("directions"), roleLayer("none")});
    d.schemaVersion = 2;
    d.canvasFormat = CanvasFormat::portrait;
    // Differs from the vertical values of the directions role, so an overwritten entry would show.
    const LayerFormatLayout own{0.4, 0.4, 0.4, 0.4, 44};
    d.scenes[0].layers[0].formatLayouts = FormatLayoutMap{{"vertical", own}};
    d.completeMissingLayouts();
    // Bound after completion, once the map holds its final entries.
    const auto& entries = *d.scenes[0].layers[0].formatLayouts;
    EXPECT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.at("vertical"), own);
    // The subtraction is spelled out because EXPECT_EQ allows no tolerance here, and 0.24 - 0.04
    // in doubles need not equal the literal 0.2 to the last bit.
    EXPECT_EQ(entries.at("square"), (LayerFormatLayout{0.55, 0.78, 0.52, 0.24 - 0.04, 38}));
    EXPECT_EQ(entries.at("landscape").fontSize, 28);
    EXPECT_EQ(d.scenes[0].layers[1].formatLayouts->size(), 4u);
    // An unknown role falls back to the present geometry for each added format.
    EXPECT_EQ(d.scenes[0].layers[1].formatLayouts->at("square"), (LayerFormatLayout{0.11, 0.22, 0.33, 0.44, 55}));
    // Own format and present geometry untouched.
    EXPECT_EQ(d.canvasFormat, CanvasFormat::portrait);
    expectGeometry(d.scenes[0].layers[0], 0.11, 0.22, 0.33, 0.44, kUnchanged, "present geometry");
    // Nothing left to add.
    CreativePresetDocument complete = d;
    d.completeMissingLayouts();
    EXPECT_EQ(d, complete);
}

TEST(CreativeLayoutAdaptation, ConsolidateVideoBorders) {
    // The escapes are the UTF-8 bytes of a long dash. The space after \x94 ends the escape, which
    // would otherwise swallow following hex digits.
    const char* placeholderName = "VIDEO AREA \xE2\x80\x94 footage placeholder";
    DesignLayer placeholder(placeholderName, LayerKind::shape, "");
    DesignLayer border("Video area border", LayerKind::shape, "");
    // Fill and outline colours differ on purpose, to show which of them the placeholder takes
    // over.
    border.colour = "#C0FFEE";
    border.borderColour = Text("#000000");
    border.cornerRadius = 18;
    DesignLayer title("Title", LayerKind::text, "");

    // Border only: unchanged.
    CreativePresetDocument onlyBorder = documentWith({border, title});
    // Without a placeholder there is no layer to carry the outline, so removing the border would
    // lose it.
    CreativePresetDocument before = onlyBorder;
    onlyBorder.consolidateVideoBorders();
    EXPECT_EQ(onlyBorder, before);

    // Both: the border is folded into the placeholder.
    DesignLayer textPlaceholder(placeholderName, LayerKind::text, "");  // wrong kind: passed over
    CreativePresetDocument both = documentWith({textPlaceholder, placeholder, title, border});
    both.consolidateVideoBorders();
    const auto& layers = both.scenes[0].layers;
    // Guards the index checks below: four layers went in and only the border may be gone.
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0], textPlaceholder);
    EXPECT_EQ(layers[1].id, placeholder.id);
    // The border layer had no width of its own, so the placeholder gets 1. Its outline colour
    // comes from the border's fill, not from the border's own borderColour.
    EXPECT_EQ(layers[1].borderWidth, 1);
    EXPECT_EQ(layers[1].borderColour, Text("#C0FFEE"));
    EXPECT_EQ(layers[1].cornerRadius, 18);
    EXPECT_EQ(layers[2], title);

    // A border width carries over; an unset corner radius stays unset.
    DesignLayer thick = border;
    thick.borderWidth = 6;
    thick.cornerRadius.reset();
    DesignLayer rounded = placeholder;
    rounded.cornerRadius = 9;
    CreativePresetDocument again = documentWith({rounded, thick, thick});
    // The placeholder's radius of 9 is replaced by the border's unset one, so the border decides
    // the corner even when it has no value.
    again.consolidateVideoBorders();
    ASSERT_EQ(again.scenes[0].layers.size(), 1u);  // both copies share the border's id
    EXPECT_EQ(again.scenes[0].layers[0].borderWidth, 6);
    EXPECT_FALSE(again.scenes[0].layers[0].cornerRadius);

    // Run again, a scene with a second border shape loses that one too.
    DesignLayer second = border;
    // A separate id makes this a distinct border. One call folds and removes a single border id,
    // hence three layers, then two, then one.
    second.id = Uuid::random();
    CreativePresetDocument twoBorders = documentWith({placeholder, border, second});
    twoBorders.consolidateVideoBorders();
    EXPECT_EQ(twoBorders.scenes[0].layers.size(), 2u);
    twoBorders.consolidateVideoBorders();
    EXPECT_EQ(twoBorders.scenes[0].layers.size(), 1u);
}

// The renderer fits a single scene to a size by placing it in a default
// document and changing the canvas format; the result of a portable layout
// made from a sound schema-1 layout still validates.
TEST(CreativeLayoutAdaptation, PortableLayoutOfASoundLayoutValidates) {
    CreativePresetDocument d;
    d.canvasFormat = CanvasFormat::vertical;
    d.scenes[1].layers.push_back(roleLayer("ingredientsVideo", LayerKind::video));
    d.scenes[2].layers.push_back(roleLayer("cookingVideo", LayerKind::video));
    DesignLayer list = roleLayer("ingredientsText", LayerKind::text);
    list.content = PresetContentSource::ingredients;
    d.scenes[1].layers.push_back(list);
    // Proves the starting layout is accepted, so a problem reported after the conversion can only
    // come from the conversion.
    ASSERT_TRUE(CreativeLayoutValidator::validate(d).empty());
    d.enablePortableLayouts(true);
    EXPECT_TRUE(CreativeLayoutValidator::validate(d).empty());
    EXPECT_TRUE(d.hasCompletePortableLayouts());
}
