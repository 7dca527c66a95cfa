// Caption windows and their visibility, the base caption scenes, the texts,
// pages and scroll boxes of creator scenes, and colour reading.

#include "OvenquillExport/BaseCaptionLayout.h"
#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/support/OverlayFixtures.h"
#include "OvenquillExport/support/TestPlans.h"
#include "OvenquillExport/PresetFonts.h"
#include "OvenquillPresets/PresetValidation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ovenquill {
namespace {

using namespace testing;
using Renderer = CreativePresetRenderer;

// The clip covers 10 to 10 + length of its source, so a window computed from source time instead
// of rendered time would start 10 too late and fail the tests below.
RenderClip clipOf(double length, std::string title, std::string caption = "Stir.",
                  ShotPurpose purpose = ShotPurpose::instruction) {
    RenderClip c = makeClip(Uuid::random(), "a.mov", 10, 10 + length);
    c.title = std::move(title);
    c.captionText = std::move(caption);
    c.purpose = purpose;
    return c;
}

// --- Caption windows --------------------------------------------------------------

TEST(CaptionWindows, GroupConsecutiveClipsWithEqualTextsOnTheRenderedTimeline) {
    EXPECT_TRUE(PresetOverlay::captionOverlayGroups(makePlan({})).empty());

    // The first two clips share all their texts and merge: the window starts after the intro at
    // 1.5 and lasts 2 + 3 = 5. The third clip therefore starts at 1.5 + 5 = 6.5.
    RenderPlan merged = makePlan({clipOf(2, "Step 1"), clipOf(3, "Step 1"), clipOf(1, "Step 2")});
    merged.introDurationSeconds = 1.5;
    auto windows = PresetOverlay::captionOverlayGroups(merged);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_DOUBLE_EQ(windows[0].start, 1.5);
    EXPECT_DOUBLE_EQ(windows[0].duration, 5);
    // A merged window carries the first clip of its group.
    EXPECT_EQ(windows[0].clip, merged.clips[0]);
    EXPECT_DOUBLE_EQ(windows[1].start, 6.5);

    // A different purpose or caption starts a new window; a negative intro counts as 0.
    RenderPlan split = makePlan({clipOf(1, "A", "x"), clipOf(1, "A", "y"), clipOf(1, "A", "y", ShotPurpose::hero)});
    split.introDurationSeconds = -3;
    windows = PresetOverlay::captionOverlayGroups(split);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_DOUBLE_EQ(windows[0].start, 0);

    // A very short clip keeps its real length, so later windows stay on the
    // frames the renderer shows them on.
    RenderPlan shortClip = makePlan({clipOf(0.04, "A"), clipOf(1, "B")});
    windows = PresetOverlay::captionOverlayGroups(shortClip);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_NEAR(windows[1].start, 0.04, 1e-9);
}

TEST(CaptionWindows, VisibilityAnimations) {
    struct Case {
        double fade;
        // Key times are fractions of the window, which is 1 s long here. A fade of 0.2 gives 0,
        // 0.2, 0.8 and 1. A fade of 2 would make the two ramps cross, so it is cut to 0.45 of the
        // window, which leaves 0.45 and 0.55 in rising order.
        std::vector<double> keys;
    } cases[] = {{0.2, {0, 0.2, 0.8, 1}}, {2, {0, 0.45, 0.55, 1}}};
    for (const auto& c : cases) {
        OverlayLayer layer;
        PresetOverlay::show(layer, 3, 1, c.fade);
        // The layer's own opacity is zero, so it depends on the animation to be seen.
        EXPECT_EQ(layer.opacity, 0);
        ASSERT_EQ(layer.animations.size(), 1u);
        const LayerAnimation& a = layer.animations[0];
        EXPECT_EQ(a.key, "clipVisibility");
        ASSERT_EQ(a.keyTimes.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(a.keyTimes[i], c.keys[i], 1e-12);
        EXPECT_EQ(a.values, (std::vector<double>{0, 1, 1, 0}));
        EXPECT_TRUE(a.fillBoth);
        EXPECT_DOUBLE_EQ(a.begin, 3);
    }
    // No fade: fully visible in the window, hidden outside it.
    OverlayLayer plain;
    PresetOverlay::show(plain, 2, 1, 0);
    // The window is half open: the layer shows at 2.0 and is gone at 3.0, so two windows that meet
    // at one time do not both show there.
    EXPECT_FALSE(plain.animations[0].fillBoth);
    EXPECT_FALSE(plain.visibleAt(1.99));
    EXPECT_TRUE(plain.visibleAt(2.0));
    EXPECT_TRUE(plain.visibleAt(2.99));
    EXPECT_FALSE(plain.visibleAt(3.0));
    // A window of 0.05 s stays for 0.1 s.
    EXPECT_DOUBLE_EQ(PresetOverlay::continuousCaptionAnimation(-1, 0.05).duration, 0.1);
    // A negative start is moved to 0.
    EXPECT_DOUBLE_EQ(PresetOverlay::continuousCaptionAnimation(-1, 0.05).begin, 0);

    OverlayLayer intro;
    // The intro has no fade in, so it is fully opaque at time 0. The fade out starts at (3 - 0.6)
    // / 3 = 0.8 of the length, which is 2.4 s, and at 2.7 s it is halfway, at opacity 0.5. Past
    // the end the opacity stays 0.
    PresetOverlay::showFromFirstFrame(intro, 3, 0.6);
    const LayerAnimation& a = intro.animations[0];
    EXPECT_EQ(a.key, "introVisibility");
    EXPECT_EQ(a.begin, 0);
    EXPECT_NEAR(a.keyTimes[1], 0.8, 1e-12);
    EXPECT_NEAR(intro.valueAt(AnimatedProperty::opacity, 0), 1, 1e-12);
    EXPECT_NEAR(intro.valueAt(AnimatedProperty::opacity, 2.7), 0.5, 1e-9);
    EXPECT_NEAR(intro.valueAt(AnimatedProperty::opacity, 3.5), 0, 1e-12);
    OverlayLayer noFade;
    PresetOverlay::showFromFirstFrame(noFade, 3, 0);
    // Without a fade the drop starts at 0.999 and not at 1, so this key time stays below the end
    // of the animation.
    EXPECT_NEAR(noFade.animations[0].keyTimes[1], 0.999, 1e-12);
}

// --- Base caption scenes ------------------------------------------------------------

TEST(BaseCaptionLayout, SceneGeometryAndSizes) {
    ensureGui();
    const VisualPreset plain = makePreset();
    const VisualPreset signature = signaturePreset();
    // The bands are 0.205 of the frame height for the plain preset and 0.21 for the signature one.
    // Landscape fonts work out as 0.14 and 0.17 of the band times 1080 / width, for example 0.14 *
    // 221.4 * 1080 / 1920 = 17.43525. In the vertical frame the same sums give about 55.1 and
    // 66.9, and the expected sizes stop at 30 and 34.
    struct Case {
        const VisualPreset* preset;
        VideoAspect aspect;
        double band, heading, body;
    } cases[] = {
        {&plain, VideoAspect::vertical9x16, 393.6, 30, 34},
        {&plain, VideoAspect::landscape16x9, 221.4, 17.43525, 21.171375},
        {&signature, VideoAspect::landscape16x9, 226.8, 17.8605, 34 * 0 + 0.17 * 226.8 * 1080 / 1920},
    };
    for (const auto& c : cases) {
        const PixelSize px = pixelSize(c.aspect);
        const double F = PresetRenderLayout::footerHeight(*c.preset, px.height);
        EXPECT_NEAR(F, c.band, 1e-9);
        // Both kinds of caption share geometry, font sizes and background. They differ in role,
        // heading text, content source and whether the body scrolls.
        for (bool ingredients : {false, true}) {
            const DesignScene s = BaseCaptionLayout::scene(*c.preset, ingredients, QSizeF(px.width, F));
            ASSERT_EQ(s.layers.size(), 2u);
            EXPECT_EQ(s.role, ingredients ? SceneRole::ingredients : SceneRole::method);
            EXPECT_EQ(s.background, c.preset->colors.background);
            const DesignLayer& h = s.layers[0];
            const DesignLayer& b = s.layers[1];
            EXPECT_EQ(h.id, BaseCaptionLayout::headingLayerID());
            EXPECT_EQ(b.id, BaseCaptionLayout::bodyLayerID());
            EXPECT_NEAR(h.fontSize, c.heading, 1e-9);
            EXPECT_NEAR(b.fontSize, c.body, 1e-9);
            EXPECT_EQ(h.text, Text(ingredients ? "INGREDIENTS" : ""));
            EXPECT_EQ(b.content, ingredients ? PresetContentSource::ingredients : PresetContentSource::stepText);
            EXPECT_EQ(b.ingredientScroll.has_value(), ingredients);
            // Positions are centres, given as fractions of the band. The heading spans 0.065 to
            // 0.235 of its height and the body 0.30 to 0.92, so the two boxes do not overlap.
            EXPECT_EQ(std::vector<double>({h.x, h.y, h.width, h.height}),
                      std::vector<double>({0.5, 0.15, 0.866, 0.17}));
            EXPECT_EQ(std::vector<double>({b.x, b.y, b.width, b.height}),
                      std::vector<double>({0.5, 0.61, 0.866, 0.62}));
        }
    }
    // Each call makes a new scene id, so two scenes built from the same input cannot be matched by
    // id.
    EXPECT_NE(BaseCaptionLayout::scene(plain, false, {1080, 400}).id,
              BaseCaptionLayout::scene(plain, false, {1080, 400}).id);
    // No items means no ingredient time for the plain preset. The signature preset gives 0 even
    // when there is an item.
    EXPECT_EQ(BaseCaptionLayout::duration({}, plain), 0);
    EXPECT_EQ(Renderer::ingredientDuration({"a"}, signature), 0);
    // Forty lines scroll longer than the minimum.
    std::vector<Text> many;
    many.reserve(40);
    for (int i = 0; i < 40; ++i) many.push_back(Text("Ingredient " + std::to_string(i)));
    // Six is the minimum for a list that has items: "salt" alone gets exactly 6, and a long list
    // gets more because it has to scroll.
    EXPECT_GT(Renderer::ingredientDuration(many, plain), 6);
    EXPECT_EQ(Renderer::ingredientDuration({"salt"}, plain), 6);
}

TEST(BaseCaptionLayout, Content) {
    RenderPlan plan = makePlan({clipOf(1, "Whisk", "Whisk"), clipOf(1, "Ingredients", "x", ShotPurpose::ingredients),
                                clipOf(1, "Step 2", "Fold.")});
    plan.clips[2].stepNumber = 2;
    // The title and the caption of this clip are the same word, so the title is dropped and
    // "Whisk" appears once, as the step text.
    auto same = BaseCaptionLayout::content(plan, &plan.clips[0]);
    EXPECT_EQ(same.stepTitle, "");
    EXPECT_EQ(same.stepText, "Whisk");
    // The plan has no ingredients, so the ingredients clip gets a placeholder line. The
    // instruction clip below gets an empty list, which ties the placeholder to the clip's purpose.
    EXPECT_EQ(BaseCaptionLayout::content(plan, &plan.clips[1]).ingredients,
              std::vector<std::string>{"No ingredients added."});
    EXPECT_TRUE(BaseCaptionLayout::content(plan, &plan.clips[2]).ingredients.empty());
    // Without a clip the step fields stay empty, but the recipe title is still filled in from the
    // plan.
    auto none = BaseCaptionLayout::content(plan, nullptr);
    EXPECT_FALSE(none.stepNumber);
    EXPECT_EQ(none.stepTitle, "");
    EXPECT_EQ(none.title, "Soup");
}

// --- Creator scene texts -----------------------------------------------------------

TEST(CreativePresetRenderer, LayerTexts) {
    Renderer::Content c;
    c.title = "Pie";
    c.author = "Jo";
    c.stepTitle = "Bake";
    c.stepText = "Bake it.";
    c.ingredients = {"flour", "milk"};
    // Step numbers are padded to two digits, so 7 reads "07" while 123 stays as it is, and a
    // missing number gives an empty text. A closing message with no layer text falls back to a
    // fixed sentence. Placeholders are expanded in closing messages as well as in custom texts.
    struct Case {
        PresetContentSource source;
        std::string text;
        std::optional<int64_t> step;
        std::string expected;
    } cases[] = {
        {PresetContentSource::stepNumber, "", 7, "07"},
        {PresetContentSource::stepNumber, "", 123, "123"},
        {PresetContentSource::stepNumber, "", std::nullopt, ""},
        {PresetContentSource::closingMessage, "", std::nullopt, "Made to be shared."},
        {PresetContentSource::closingMessage, "Bye {{recipe.title}}", std::nullopt, "Bye Pie"},
        {PresetContentSource::custom, "{{recipe.title}} by {{recipe.author}}", std::nullopt, "Pie by Jo"},
        {PresetContentSource::ingredients, "", std::nullopt, "flour\nmilk"},
        {PresetContentSource::stepTitle, "", std::nullopt, "Bake"},
        {PresetContentSource::custom, "{{step.title}}!", std::nullopt, "Bake!"},
    };
    for (const auto& k : cases) {
        DesignLayer layer("L", LayerKind::text, k.text);
        layer.content = k.source;
        // The content object is shared by all cases, so the step number is set again each time,
        // also to nothing, or the 7 of the first case would leak into later ones.
        c.stepNumber = k.step;
        EXPECT_EQ(Renderer::text(layer, c), k.expected) << k.text;
    }
    DesignLayer byLine("L", LayerKind::text, "{{recipe.title}} by {{recipe.author}}");
    // An empty author removes just the placeholder. The words around it stay, down to the trailing
    // space.
    c.author = "";
    EXPECT_EQ(Renderer::text(byLine, c), "Pie by ");
}

TEST(CreativePresetRenderer, FormatsAndAdaptation) {
    // The shape is chosen by ratio and needs no exact match: 1200 by 1000 still counts as square,
    // while 1500 by 1000 is landscape. A box of 0.5 by 0.5 is square by ratio yet gives vertical,
    // so the ratio does not decide for a box that small.
    struct Case {
        QSizeF size;
        CanvasFormat format;
    } cases[] = {{{1200, 1000}, CanvasFormat::square},
                 {{1500, 1000}, CanvasFormat::landscape},
                 {{900, 1000}, CanvasFormat::portrait},
                 {{0.5, 0.5}, CanvasFormat::vertical},
                 {{1080, 1920}, CanvasFormat::vertical}};
    for (const auto& c : cases) EXPECT_EQ(Renderer::nearestFormat(c.size), c.format) << c.size.width();

    // The layout roles are cleared because the rule under test is for layers that have none: such
    // a document supports just the aspect of its own canvas.
    CreativePresetDocument square;
    square.canvasFormat = CanvasFormat::square;
    for (auto& s : square.scenes)
        for (auto& l : s.layers) l.layoutRole.reset();
    for (VideoAspect a : enumCases<VideoAspect>())
        EXPECT_EQ(Renderer::supports(square, a), a == VideoAspect::square1x1);
    // With no scenes there is no layer that could fail to fit, so the document supports each
    // aspect.
    CreativePresetDocument empty;
    empty.scenes.clear();
    for (VideoAspect a : enumCases<VideoAspect>()) EXPECT_TRUE(Renderer::supports(empty, a));

    // The video rectangle of the first visible video layer.
    DesignScene scene;
    DesignLayer hidden("V", LayerKind::video, "");
    hidden.isHidden = true;
    DesignLayer video("V", LayerKind::video, "");
    video.x = 0.5;
    video.y = 0.25;
    video.width = 0.5;
    video.height = 0.5;
    scene.layers = {hidden, video};
    // The hidden layer comes first and must be skipped. The centre of the other is (540, 270) and
    // its side is 540, so its left edge is 540 - 270 = 270 and its top edge 270 - 270 = 0.
    EXPECT_EQ(Renderer::videoRect(scene, QSizeF(1080, 1080)), QRectF(270, 0, 540, 540));
    scene.layers = {hidden};
    EXPECT_TRUE(Renderer::videoRect(scene, QSizeF(1080, 1080)).isEmpty());
}

TEST(CreativePresetRenderer, OneColourReading) {
    // Number signs are stripped from both ends, then six or eight hex digits are needed. Anything
    // else reads as opaque black, including the short form "#FFF" and a text with a leading space.
    // Qt's own parser takes eight digits with alpha first, so it would give another colour for
    // "#FF800080".
    struct Case {
        std::string text;
        QColor expected;
    } cases[] = {
        {"#FF8000", QColor(255, 128, 0)}, {"FF8000", QColor(255, 128, 0)},
        {"##FF0000#", QColor(255, 0, 0)}, {"#FF800080", QColor(255, 128, 0, 128)},  // alpha last, the same everywhere
        {"blue", QColor(0, 0, 0)},        {"", QColor(0, 0, 0)},
        {"#", QColor(0, 0, 0)},           {"zzzzzz", QColor(0, 0, 0)},
        {" #FFFFFF", QColor(0, 0, 0)},    {"#FFF", QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Renderer::color(c.text), c.expected) << c.text;
        // Comparing rgba() checks the 8-bit channels, whereas QColor equality also looks at the
        // colour spec and the finer stored values.
        EXPECT_EQ(PresetOverlay::cgColor(c.text, 1).rgba(), c.expected.rgba()) << c.text;
    }
    // Half of 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(PresetOverlay::cgColor("#FF0000", 0.5).alpha(), 128);
}

// --- Pagination -------------------------------------------------------------------------

TextStyle pinned(double size = 20) {
    TextStyle s;
    s.font = PresetFonts::resolved("DejaVu Sans", size);
    return s;
}

TEST(CreativePresetRenderer, Pagination) {
    ensureGui();
    const TextStyle style = pinned();
    // The height of a single line, measured at a width of 1000 so that the sample cannot wrap. The
    // boxes below add 3 to it, which gives some slack but no room for another line.
    const double line = TextEngine::measure("Hg", style, 1000);
    const QSizeF oneLine(400, line + 3);
    // Empty or blank text still gives one page, holding an empty string, so a caller can count on
    // a first page.
    EXPECT_EQ(Renderer::paginate("", oneLine, style), std::vector<std::string>{""});
    EXPECT_EQ(Renderer::paginate("    ", oneLine, style), std::vector<std::string>{""});
    // Two lines fit: the line break is kept without spaces around it.
    const QSizeF twoLines(400, 2 * line + 3);
    EXPECT_EQ(Renderer::paginate("salt\npepper", twoLines, style), std::vector<std::string>{"salt\npepper"});
    // One line per page: a line break that would open a page is dropped.
    EXPECT_EQ(Renderer::paginate("salt\npepper", oneLine, style), (std::vector<std::string>{"salt", "pepper"}));
    // A word too long for the box is split into runs that are not trimmed.
    const std::string word(60, 'w');
    const auto runs = Renderer::paginate(word, QSizeF(80, line + 3), style);
    ASSERT_GT(runs.size(), 3u);
    std::string joined;
    for (const auto& r : runs) {
        // Each run must fit on one line of the 80 wide box, with 1 allowed for rounding. The
        // joined runs must equal the word, so no letter is lost or doubled at a split.
        EXPECT_LE(TextEngine::measure(QString::fromStdString(r), style, 80), line + 1);
        joined += r;
    }
    EXPECT_EQ(joined, word);
    // Pages stop at the cap; the rest stays on the last page.
    std::string many;
    for (int i = 0; i < 400; ++i) many += "word" + std::to_string(i) + " ";
    const auto capped = Renderer::paginate(many, oneLine, style);
    EXPECT_EQ(capped.size(), static_cast<std::size_t>(Renderer::maximumPages));
    // The last word must still be there, so the final page may overflow its box but text is not
    // dropped.
    EXPECT_NE(capped.back().find("word399"), std::string::npos);
    // A box without height or width still ends.
    EXPECT_FALSE(Renderer::paginate("abc def", QSizeF(0, 0), style).empty());
    EXPECT_FALSE(Renderer::paginate("abc def", QSizeF(NAN, -5), style).empty());
}

TEST(CreativePresetRenderer, PagesOfAScene) {
    ensureGui();
    DesignScene scene;
    DesignLayer title("Title", LayerKind::text, "{{recipe.title}}");
    title.content = PresetContentSource::recipeTitle;
    title.fontName = "DejaVu Sans";
    DesignLayer body("Body", LayerKind::text, "");
    body.content = PresetContentSource::stepText;
    body.fontName = "DejaVu Sans";
    body.fontSize = 40;
    body.height = 0.05;
    scene.layers = {title, body};
    Renderer::Content content;
    content.title = "Soup";
    const QSizeF size(1080, 1920);
    // The style comes from the body layer of the adapted scene, so the loop below breaks the text
    // with the font settings meant for this frame size.
    const TextStyle style = Renderer::attributes(Renderer::adapted(scene, size).layers[1], size, 40);
    // Enough text for three pages of this box.
    std::string text;
    const double limit = 0.05 * 1920 - 2;
    int words = 0;
    // How many words fill a page depends on font metrics, so the text grows word by word until the
    // 864 by 96 box first needs three pages, instead of relying on a fixed count.
    while (Renderer::paginate(text, QSizeF(0.8 * 1080, 0.05 * 1920), style).size() < 3) {
        text += (words ? " " : "") + std::string("ladle") + std::to_string(words);
        ++words;
    }
    (void)limit;
    content.stepText = text;
    const auto pages = Renderer::pages(scene, content, size);
    ASSERT_EQ(pages.size(), 3u);
    // The title needs one page and the body three. The shorter layer is repeated, so each page of
    // the scene has a text for both layers.
    for (const auto& page : pages) EXPECT_EQ(page.at(title.id), "Soup");
    EXPECT_NE(pages[0].at(body.id), pages[2].at(body.id));
}

TEST(CreativePresetRenderer, ScrollBoxes) {
    ensureGui();
    DesignLayer layer("List", LayerKind::text, "");
    layer.content = PresetContentSource::ingredients;
    layer.fontName = "DejaVu Sans";
    layer.fontSize = 40;
    // The box is 0.1 * 1920 = 192 high, far too low for thirty items at size 40, so the list has
    // to scroll.
    layer.height = 0.1;
    layer.ingredientScroll = IngredientScrollSettings{};
    std::vector<std::string> items;
    items.reserve(30);
    for (int i = 0; i < 30; ++i) items.push_back("Item " + std::to_string(i));
    const QSizeF size(1080, 1920);
    auto box = Renderer::scrollBox(items, layer, size);
    EXPECT_EQ(box->layout.fontSize, 40);
    EXPECT_GT(box->layout.textHeight, box->layout.viewportHeight);
    // The image holds the whole list and not just the visible part, with its height rounded up so
    // that the last row of pixels is kept.
    EXPECT_EQ(box->image.height(), static_cast<int>(std::ceil(box->layout.textHeight)));
    EXPECT_TRUE(box->layout.text.startsWith(QStringLiteral("\u2022 Item 0\n")));
    // The distance scrolled is the part of the text that does not fit the viewport, and the
    // reading time is worked out from it and the frame width.
    const double travel = box->layout.textHeight - box->layout.viewportHeight;
    EXPECT_DOUBLE_EQ(box->layout.duration, IngredientScrollSettings{}.readingDuration(travel, 1080));
    // This compares the returned handles and not their contents: the same input must give back the
    // very same box.
    EXPECT_EQ(Renderer::scrollBox(items, layer, size), box) << "cached";

    // Scrolling off: the font shrinks in steps of 0.5 until the list fits.
    layer.ingredientScroll->enabled = false;
    auto shrunk = Renderer::scrollBox(items, layer, size);
    EXPECT_LT(shrunk->layout.fontSize, 40);
    EXPECT_DOUBLE_EQ(std::fmod(shrunk->layout.fontSize, 0.5), 0);
    // Size 1 is the floor of the shrinking, and a list that is still too tall there is accepted as
    // it is.
    EXPECT_TRUE(shrunk->layout.textHeight <= shrunk->layout.viewportHeight || shrunk->layout.fontSize == 1);

    // The preview time is kept within 0 and the duration: 12 of 8 gives 8, and -1 gives 0. A zero
    // duration or a NaN time also gives 0.
    EXPECT_EQ(Renderer::ingredientPreviewTime(12, 8), 8);
    EXPECT_EQ(Renderer::ingredientPreviewTime(-1, 8), 0);
    EXPECT_EQ(Renderer::ingredientPreviewTime(3, 0), 0);
    EXPECT_EQ(Renderer::ingredientPreviewTime(NAN, 8), 0);
}

TEST(CreativePresetRenderer, IngredientDurationOfACreatorPresetWithoutItems) {
    ensureGui();
    VisualPreset preset = makePreset();
    preset.creativeLayout = CreativePresetDocument();
    DesignLayer list("List", LayerKind::text, "");
    list.content = PresetContentSource::ingredients;
    list.layoutRole = Text("ingredientsText");
    for (auto& s : preset.creativeLayout->scenes)
        if (s.role == SceneRole::ingredients) s.layers.push_back(list);
    // Here an empty list still gets the minimum of 6, unlike in the base layout, where no items
    // means 0. Once the scenes are cleared there is no ingredients scene to show, so the result is
    // 0 even with an item.
    EXPECT_EQ(Renderer::ingredientDuration({}, preset), 6);
    preset.creativeLayout->scenes.clear();
    EXPECT_EQ(Renderer::ingredientDuration({"salt"}, preset), 0);
}

}  // namespace
}  // namespace ovenquill
