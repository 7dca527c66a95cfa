/*
 * Exercises propagateOpeningSettings, which carries edits from the opening scene over to the other
 * scenes of a preset document. A typical test builds a Fixture, copies the opening scene as the
 * previous state, edits the live opening, then passes that copy in so the call can work out what
 * changed. Copies in other scenes point back to their source through openingLayerID, and the
 * second argument forces a full write instead of a write of differences. The copy must be taken
 * before the edit, or there is no difference to spread.
 */
#include "OvenquillPresets/CreativePresetLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace ovenquill;

namespace {

// title and logo stay as members so a test can still look up their ids after it has edited,
// renamed or erased the layers inside the document.
struct Fixture {
    CreativePresetDocument d;
    DesignLayer title{"Title", LayerKind::text, "{{recipe.title}}"};
    DesignLayer logo{"Logo", LayerKind::image, ""};

    Fixture() {
        d.canvasFormat = CanvasFormat::vertical;
        logo.width = 0.2;
        logo.height = 0.2;
        // The order matters: openingLayer(0) is the logo and openingLayer(1) the title throughout
        // the tests. No other scene gets a logo, which lets tests tell an updated copy from a
        // newly created one.
        d.scenes[0].layers = {logo, title};
        // The other scenes carry linked copies of the title, with their own words.
        for (std::size_t s = 1; s < 4; ++s) {
            DesignLayer copy = title;
            // Copying title also copies its id, so the copy needs its own; openingLayerID alone
            // then ties it to the source.
            copy.id = Uuid::random();
            copy.openingLayerID = title.id;
            copy.text = "Scene " + std::to_string(s);
            // Gives x values of 0.1, 0.2 and 0.3, so an unwanted overwrite of a scene's own
            // position would show.
            copy.x = 0.1 * static_cast<double>(s);
            d.scenes[s].layers = {copy};
        }
    }

    DesignScene& opening() { return d.scenes[0]; }
    DesignLayer& openingLayer(std::size_t i) { return d.scenes[0].layers[i]; }
};

// The reference points into the scene's layer vector, so fetch it after propagation, which may
// insert or remove layers. Throwing on no match makes the test fail instead of reading a layer
// that isn't there.
const DesignLayer& linkedTo(const DesignScene& s, const Uuid& openingId) {
    for (const auto& l : s.layers) {
        if (l.openingLayerID == openingId) return l;
    }
    throw std::runtime_error("no linked layer");
}

std::vector<std::string> names(const DesignScene& s) {
    std::vector<std::string> out;
    for (const auto& l : s.layers) out.push_back(l.name.str());
    return out;
}

}  // namespace

TEST(CreativeLayoutPropagation, NoOpeningSceneChangesNothing) {
    Fixture f;
    // With scene 0 recast, no scene has the opening role. Force is on, so nothing but the absent
    // role can hold the writes back.
    f.d.scenes[0].role = SceneRole::closing;
    CreativePresetDocument before = f.d;
    DesignScene previous(SceneRole::opening, {});
    previous.background = "#000000";
    f.d.propagateOpeningSettings(previous, true);
    EXPECT_EQ(f.d, before);
}

TEST(CreativeLayoutPropagation, UnchangedOpeningOnlyAdoptsLayersByName) {
    Fixture f;
    // An unlinked layer of the same kind and name is adopted.
    f.d.scenes[3].layers = {DesignLayer("Logo", LayerKind::image, "")};
    f.d.scenes[3].layers[0].x = 0.9;
    CreativePresetDocument before = f.d;
    // Passing the opening as its own previous state means there is no difference to spread. The
    // adopted logo therefore keeps its x of 0.9 and gains just the link, and scenes 1 and 2 gain
    // no logo.
    f.d.propagateOpeningSettings(f.opening(), false);
    CreativePresetDocument expected = before;
    expected.scenes[3].layers[0].openingLayerID = f.logo.id;
    EXPECT_EQ(f.d, expected);
}

TEST(CreativeLayoutPropagation, BackgroundAndDurationSpreadOnlyWhenChanged) {
    Fixture f;
    // A duration unlike the opening's would reveal a spread that ought not to happen when only the
    // background changed.
    f.d.scenes[2].duration = 9;
    DesignScene previous = f.opening();
    f.opening().background = "#222222";
    CreativePresetDocument before = f.d;
    f.d.propagateOpeningSettings(previous, false);
    for (std::size_t s = 1; s < 4; ++s) {
        EXPECT_EQ(f.d.scenes[s].background, "#222222");
        EXPECT_EQ(f.d.scenes[s].duration, before.scenes[s].duration);
        EXPECT_EQ(f.d.scenes[s].layers, before.scenes[s].layers);
    }
    EXPECT_EQ(f.d.scenes[2].duration, 9);

    // A NaN duration always counts as a change.
    previous = f.opening();
    f.opening().duration = std::numeric_limits<double>::quiet_NaN();
    // NaN compares unequal even to itself, so the two scenes differ here although both hold NaN,
    // and the 9 in scene 2 is replaced.
    previous.duration = std::numeric_limits<double>::quiet_NaN();
    f.d.propagateOpeningSettings(previous, false);
    EXPECT_TRUE(std::isnan(f.d.scenes[2].duration));
}

TEST(CreativeLayoutPropagation, ChangedPropertyOverwritesLinkedLayersOnly) {
    Fixture f;
    f.d.scenes[2].layers[0].colour = "#00FF00";  // the user's own colour in one scene
    f.d.scenes[2].layers[0].fontSize = 20;       // and size
    DesignScene previous = f.opening();
    f.openingLayer(1).colour = "#FF0000";
    // Text differs from the previous state just as colour does, yet it isn't spread: each scene
    // keeps its own words. The untouched x and fontSize stay local because they don't differ.
    f.openingLayer(1).text = "New opening words";
    f.d.propagateOpeningSettings(previous, false);
    for (std::size_t s = 1; s < 4; ++s) {
        const DesignLayer& l = f.d.scenes[s].layers[0];
        EXPECT_EQ(l.colour, "#FF0000") << s;
        EXPECT_EQ(l.text, "Scene " + std::to_string(s));      // own words kept
        EXPECT_DOUBLE_EQ(l.x, 0.1 * static_cast<double>(s));  // own x kept
    }
    EXPECT_EQ(f.d.scenes[2].layers[0].fontSize, 20);  // unchanged property survives

    // With force, every spreadable property is written, but never the protected ones.
    DesignLayer& source = f.openingLayer(1);
    // These three are set on the source so that finding them empty on the copy proves they were
    // held back, not merely unset on both sides.
    source.imageResizing = Text("contain");
    source.layoutRole = Text("introTitle");
    source.content = PresetContentSource::recipeTitle;
    source.tracking = 3;
    source.isLocked = true;
    source.animation = {TextMotion::fade, 0.2, 0.4};
    // Set on the copy alone, to show that force doesn't clear a scene's own scroll settings.
    f.d.scenes[1].layers[0].ingredientScroll = IngredientScrollSettings{};
    f.d.propagateOpeningSettings(f.opening(), true);
    // Looked up again after the call because the forced logo is inserted ahead of the title, so
    // index 0 is no longer the title.
    const DesignLayer& l = linkedTo(f.d.scenes[1], f.title.id);
    EXPECT_EQ(l.x, source.x);
    EXPECT_EQ(l.fontSize, source.fontSize);
    EXPECT_EQ(l.tracking, 3);
    EXPECT_EQ(l.isLocked, true);
    EXPECT_EQ(l.animation, source.animation);
    EXPECT_EQ(l.text, "Scene 1");
    EXPECT_FALSE(l.imageResizing);
    EXPECT_FALSE(l.layoutRole);
    EXPECT_FALSE(l.content);
    EXPECT_EQ(l.ingredientScroll, IngredientScrollSettings{});
    EXPECT_NE(l.id, source.id);
    // The local size of 20 outlived the unforced call above but gives way to the source under
    // force.
    EXPECT_EQ(linkedTo(f.d.scenes[2], f.title.id).fontSize, source.fontSize);
    // Forcing also brings in the logo that no other scene had.
    EXPECT_EQ(names(f.d.scenes[1]), (std::vector<std::string>{"Logo", "Title"}));
}

TEST(CreativeLayoutPropagation, AddedOpeningLayersAreCopiedIn) {
    Fixture f;
    // Scene 2 has a full-canvas backdrop at the back.
    DesignLayer backdrop("Backdrop", LayerKind::gradient, "");
    backdrop.width = 1;
    backdrop.height = 1;
    f.d.scenes[2].layers.insert(f.d.scenes[2].layers.begin(), backdrop);
    // Taken before the two additions, so Frame and Caption count as new while Logo, present in
    // both states, isn't copied to scenes lacking it.
    DesignScene previous = f.opening();

    DesignLayer frame("Frame", LayerKind::image, "");
    DesignLayer caption("Caption", LayerKind::text, "Made with love");
    f.opening().layers.push_back(frame);
    f.opening().layers.push_back(caption);
    f.d.propagateOpeningSettings(previous, false);

    // Position doesn't simply follow the opening, where Frame comes after Title. The image copy
    // goes behind the existing title, but in front of a full-canvas backdrop, while the text copy
    // goes on top.
    EXPECT_EQ(names(f.d.scenes[1]), (std::vector<std::string>{"Frame", "Title", "Caption"}));
    EXPECT_EQ(names(f.d.scenes[2]), (std::vector<std::string>{"Backdrop", "Frame", "Title", "Caption"}));
    const DesignLayer& copy = f.d.scenes[2].layers[1];
    EXPECT_NE(copy.id, frame.id);
    EXPECT_EQ(copy.openingLayerID, frame.id);
    // Starting from the source and replacing just the id and link checks that everything else was
    // copied unchanged.
    DesignLayer expected = frame;
    expected.id = copy.id;
    expected.openingLayerID = frame.id;
    EXPECT_EQ(copy, expected);
    // The opening scene itself is untouched.
    EXPECT_EQ(names(f.d.scenes[0]), (std::vector<std::string>{"Logo", "Title", "Frame", "Caption"}));
}

TEST(CreativeLayoutPropagation, DeletedCopiesComeBackOnlyWhenForced) {
    Fixture f;
    // The logo is an existing opening layer; scene 1 never had a copy.
    DesignScene previous = f.opening();
    // Editing the logo isn't enough to recreate it in scene 1: it was already in the previous
    // state, so its absence there is respected. The forced call then creates a copy with the
    // current colour.
    f.openingLayer(0).colour = "#ABCDEF";
    f.d.propagateOpeningSettings(previous, false);
    EXPECT_EQ(names(f.d.scenes[1]), (std::vector<std::string>{"Title"}));
    f.d.propagateOpeningSettings(f.opening(), true);
    EXPECT_EQ(names(f.d.scenes[1]), (std::vector<std::string>{"Logo", "Title"}));
    EXPECT_EQ(f.d.scenes[1].layers[0].colour, "#ABCDEF");
}

TEST(CreativeLayoutPropagation, DeletedOpeningLayerRemovesItsLinkedLayers) {
    Fixture f;
    // Shares name and kind with the title about to be deleted, so it shows that removal follows
    // the link and not the name.
    DesignLayer unlinked("Title", LayerKind::text, "mine");
    unlinked.openingLayerID.reset();
    f.d.scenes[3].layers.push_back(unlinked);
    DesignScene previous = f.opening();
    f.opening().layers.erase(f.opening().layers.begin() + 1);  // delete the title
    f.d.propagateOpeningSettings(previous, false);
    EXPECT_TRUE(f.d.scenes[1].layers.empty());
    EXPECT_TRUE(f.d.scenes[2].layers.empty());
    EXPECT_EQ(names(f.d.scenes[3]), (std::vector<std::string>{"Title"}));
    EXPECT_EQ(f.d.scenes[3].layers[0].text, "mine");
}

TEST(CreativeLayoutPropagation, SecondOpeningSceneIsNeitherSourceNorTarget) {
    Fixture f;
    // Two scenes now have the opening role, and the first one acts as the source. Scene 3 must
    // stay equal as a whole, even under force, although its linked title would otherwise take the
    // new y.
    f.d.scenes[3].role = SceneRole::opening;
    CreativePresetDocument beforeSecond = f.d;
    DesignScene previous = f.opening();
    f.opening().background = "#010101";
    f.openingLayer(1).y = 0.9;
    f.d.propagateOpeningSettings(previous, true);
    EXPECT_EQ(f.d.scenes[3], beforeSecond.scenes[3]);
    EXPECT_EQ(f.d.scenes[1].background, "#010101");
    EXPECT_EQ(linkedTo(f.d.scenes[1], f.title.id).y, 0.9);
}

TEST(CreativeLayoutPropagation, SameNamedOpeningLayersClaimInTurn) {
    Fixture f;
    // Replaces the linked title with one unlinked note. The title isn't copied back, since it is
    // no new opening layer, so the two notes account for the whole expected size of 2.
    f.d.scenes[1].layers = {DesignLayer("Note", LayerKind::text, "scene words")};
    DesignScene previous = f.opening();
    DesignLayer first("Note", LayerKind::text, "first");
    DesignLayer second("Note", LayerKind::text, "second");
    first.y = 0.1;
    second.y = 0.2;
    f.opening().layers.push_back(first);
    f.opening().layers.push_back(second);
    f.d.propagateOpeningSettings(previous, false);
    const auto& layers = f.d.scenes[1].layers;
    ASSERT_EQ(layers.size(), 2u);  // the adopted note and a copy of the second one
    // The first note claims the only unlinked match, leaving none for the second, which must be
    // copied. The claimed layer keeps its words but takes y 0.1 from its new source.
    EXPECT_EQ(layers[0].openingLayerID, first.id);
    EXPECT_EQ(layers[0].text, "scene words");
    EXPECT_EQ(layers[0].y, 0.1);
    EXPECT_EQ(layers[1].openingLayerID, second.id);
    EXPECT_EQ(layers[1].text, "second");
    EXPECT_EQ(layers[1].y, 0.2);
}

TEST(CreativeLayoutPropagation, LinkSurvivesRenamingTheOpeningLayer) {
    Fixture f;
    f.d.scenes[1].layers = {DesignLayer("Title", LayerKind::text, "unlinked")};
    // Renaming: the previous name still finds the unlinked layer.
    DesignScene previous = f.opening();
    // After this line the old name survives only in previous, which is what allows the unlinked
    // Title layer to be matched.
    f.openingLayer(1).name = "Headline";
    f.openingLayer(1).colour = "#111111";
    f.d.propagateOpeningSettings(previous, false);
    ASSERT_EQ(f.d.scenes[1].layers.size(), 1u);
    EXPECT_EQ(f.d.scenes[1].layers[0].openingLayerID, f.title.id);
    // The rename itself isn't spread; the scene's layer keeps its own name.
    EXPECT_EQ(f.d.scenes[1].layers[0].name, "Title");
    EXPECT_EQ(f.d.scenes[1].layers[0].colour, "#111111");
    // Thereafter it is matched by id.
    previous = f.opening();
    f.openingLayer(1).colour = "#222222";
    f.d.propagateOpeningSettings(previous, false);
    EXPECT_EQ(f.d.scenes[1].layers[0].colour, "#222222");
}
