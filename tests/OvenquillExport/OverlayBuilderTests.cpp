// Still pictures of creator scenes, their animated layer trees, the built-in
// overlay's medallions, grid and band, and the splash slides.

#include "OvenquillExport/BaseCaptionLayout.h"
#include "OvenquillExport/CreativePresetRenderer.h"
#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/SplashSlides.h"
#include "OvenquillExport/support/OverlayFixtures.h"
#include "OvenquillExport/support/TestMedia.h"
#include "OvenquillExport/support/TestPlans.h"
#include "OvenquillPresets/PresetValidation.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <barrier>
#include <cmath>
#include <thread>

namespace ovenquill {
namespace {

using namespace testing;
using Renderer = CreativePresetRenderer;

// Builds a white text layer in fractions of the canvas. x and y place its centre: with the
// defaults on a 400 x 400 picture the box spans 80 to 320 across and 160 to 240 down, and the
// pixel checks below rely on that.
DesignLayer textLayer(std::string text, double x = 0.5, double y = 0.5) {
    DesignLayer l("T", LayerKind::text, std::move(text));
    l.fontName = "DejaVu Sans";
    l.fontSize = 60;
    l.colour = "#FFFFFF";
    l.x = x;
    l.y = y;
    l.width = 0.6;
    l.height = 0.2;
    return l;
}

// x and y give the centre and w and h the full size, again as fractions, so 0.25 with a width of
// 0.2 covers pixels 60 to 140 of a 400 pixel side.
DesignLayer shapeLayer(std::string colour, double x, double y, double w, double h) {
    DesignLayer l("S", LayerKind::shape, "");
    l.colour = std::move(colour);
    l.x = x;
    l.y = y;
    l.width = w;
    l.height = h;
    return l;
}

// Counts every pixel that is not fully transparent, so faint antialiased edges count too. QRect's
// bottom and right are the last row and column inside the rectangle, hence the inclusive loops.
// The area must lie within the image.
int inkPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ++n;
    return n;
}

// --- Still pictures ------------------------------------------------------------------

TEST(CreatorSceneImages, LayersBackgroundAndPages) {
    ensureGui();
    DesignScene scene;
    scene.background = "#203040";
    // The red square covers 60 to 140 both ways, so (100, 100) is its centre, while (390, 390)
    // lies outside both layers and shows the bare background. The text has to stay at index 1,
    // because its id is looked up there below.
    scene.layers = {shapeLayer("#FF0000", 0.25, 0.25, 0.2, 0.2), textLayer("Hello")};
    const CreativePresetDocument document;
    Renderer::Content content;
    const QSizeF size(400, 400);
    QImage full = Renderer::image(scene, content, size, 0, 0, std::nullopt, document);
    EXPECT_EQ(full.size(), QSize(400, 400));
    EXPECT_EQ(QColor(full.pixel(390, 390)), QColor(0x20, 0x30, 0x40));
    EXPECT_EQ(QColor(full.pixel(100, 100)), QColor(255, 0, 0));

    // One layer alone: transparent everywhere else.
    QImage alone = Renderer::image(scene, content, size, 0, 0, std::nullopt, document, scene.layers[1].id);
    // This strip holds the whole red square but ends above the text box, which starts at row 160.
    // Zero ink therefore shows that naming one layer leaves out the other layers and the
    // background as well.
    EXPECT_EQ(inkPixels(alone, QRect(0, 0, 400, 150)), 0);
    EXPECT_GT(inkPixels(alone, QRect(80, 160, 240, 80)), 50);
    // No texts.
    QImage noText = Renderer::image(scene, content, size, 0, 0, std::nullopt, document, std::nullopt, false);
    EXPECT_EQ(QColor(noText.pixel(200, 200)), QColor(0x20, 0x30, 0x40));

    // Fractional sizes give truncated pixels.
    EXPECT_EQ(Renderer::image(scene, content, QSizeF(10.9, 20.2), 0, 0, std::nullopt, document).size(), QSize(10, 20));
    // A page past the last draws the last; a negative page the first.
    EXPECT_EQ(Renderer::image(scene, content, size, 99, 0, std::nullopt, document),
              Renderer::image(scene, content, size, 0, 0, std::nullopt, document));
}

TEST(CreatorSceneImages, ShapesVideoHolesAndOpacity) {
    ensureGui();
    DesignScene scene;
    scene.background = "#000000";
    DesignLayer shape = shapeLayer("#FFFFFF", 0.5, 0.5, 0.5, 0.5);
    // The two opacities multiply: 0.5 x 0.5 = 0.25, or about 64 of 255. The shape spans 100 to
    // 300, so x = 150 tests the fill clear of the border, while x = 105 tests the border over the
    // fill: 0.5 + 0.25 x 0.5 = 0.625, about 159.
    shape.fillOpacity = 0.5;
    shape.opacity = 0.5;
    shape.borderWidth = 40;
    shape.borderColour = Text("#FF0000");
    DesignLayer video("V", LayerKind::video, "");
    video.x = 0.5;
    video.y = 0.5;
    video.width = 0.2;
    video.height = 0.2;
    scene.layers = {shape, video};
    // Drawing the shape alone keeps the opaque background out of the picture. With it, every alpha
    // here would read 255 and the blend could not be measured.
    QImage image = Renderer::image(scene, {}, QSizeF(400, 400), 0, 0, std::nullopt, CreativePresetDocument(), shape.id);
    // Fill at 0.25 of the layer; the border at 0.5 over it.
    EXPECT_NEAR(qAlpha(image.pixel(150, 200)), 64, 2);
    EXPECT_NEAR(qAlpha(image.pixel(105, 200)), 255 * (0.5 + 0.25 * 0.5), 2);
    // With no layer id the whole scene is drawn. The video covers 160 to 240, and its centre must
    // come out transparent although the background and the shape both lie beneath it.
    QImage withHole = Renderer::image(scene, {}, QSizeF(400, 400), 0, 0, std::nullopt, CreativePresetDocument());
    EXPECT_EQ(qAlpha(withHole.pixel(200, 200)), 0) << "the footage shows through the video area";
    EXPECT_EQ(qAlpha(withHole.pixel(10, 10)), 255);
}

TEST(CreatorSceneImages, EntranceStylesAtTheirMoments) {
    ensureGui();
    DesignScene scene;
    DesignLayer wipe = textLayer("WIPE WIPE");
    // The two numbers are the delay and the duration, so this wipe runs from 0.5 s to 1.5 s. The
    // checks take its start, its middle and its end.
    wipe.animation = TextAnimation{TextMotion::wipe, 0.5, 1.0};
    scene.layers = {wipe};
    const CreativePresetDocument doc;
    // Captures the scene by reference, so the calls must come before scene.layers is replaced
    // further down. After that the wipe's id no longer belongs to the scene.
    auto ink = [&](double t) {
        return inkPixels(Renderer::image(scene, {}, QSizeF(400, 400), 0, t, std::nullopt, doc, wipe.id),
                         QRect(0, 0, 400, 400));
    };
    EXPECT_EQ(ink(0.5), 0);
    EXPECT_GT(ink(1.0), 0);
    EXPECT_LT(ink(1.0), ink(1.5));

    DesignLayer typing = textLayer("abcdefgh");
    typing.animation = TextAnimation{TextMotion::typewriter, 0, 1.0};
    scene.layers = {typing};
    // Halfway through one second, about four of the eight letters should show. Letters differ in
    // how much ink they carry, so the bounds are a loose quarter and three quarters of the
    // finished text, which is taken at 5 s, long after the end.
    const int half = inkPixels(Renderer::image(scene, {}, QSizeF(400, 400), 0, 0.5, std::nullopt, doc, typing.id),
                               QRect(0, 0, 400, 400));
    const int whole = inkPixels(Renderer::image(scene, {}, QSizeF(400, 400), 0, 5, std::nullopt, doc, typing.id),
                                QRect(0, 0, 400, 400));
    EXPECT_GT(half, whole / 4);
    EXPECT_LT(half, whole * 3 / 4);

    // An ingredient list ignores its entrance.
    DesignLayer list = textLayer("");
    list.content = PresetContentSource::ingredients;
    list.ingredientScroll = IngredientScrollSettings{};
    // At time 0 a ten second fade would still be fully transparent, so ink in the picture at that
    // moment can only mean that the entrance was skipped.
    list.animation = TextAnimation{TextMotion::fade, 0, 10};
    scene.layers = {list};
    Renderer::Content content;
    content.ingredients = {"flour", "milk"};
    EXPECT_GT(inkPixels(Renderer::image(scene, content, QSizeF(400, 400), 0, 0, std::nullopt, doc, list.id),
                        QRect(0, 0, 400, 400)),
              50);

    // A rotation of 90 turns a wide bar upright.
    DesignScene bar;
    // On 400 pixels the bar is 240 x 20. Turned about its centre it covers 190 to 210 across and
    // 80 to 320 down, so (200, 80) is in its top row, and (80, 200), once its left end, is empty.
    DesignLayer wide = shapeLayer("#FFFFFF", 0.5, 0.5, 0.6, 0.05);
    wide.rotation = 90;
    bar.layers = {wide};
    QImage turned = Renderer::image(bar, {}, QSizeF(400, 400), 0, 0, std::nullopt, doc, wide.id);
    EXPECT_EQ(qAlpha(turned.pixel(200, 80)), 255);
    EXPECT_EQ(qAlpha(turned.pixel(80, 200)), 0);
}

// --- Layer trees of creator scenes ---------------------------------------------------------

const LayerAnimation* animation(const OverlayLayer& layer, AnimatedProperty property) {
    // Returns the first animation of that property, or null if there is none. The pointer leads
    // into the layer's own list, so the layer tree must outlive it.
    for (const auto& a : layer.animations)
        if (a.property == property) return &a;
    return nullptr;
}

TEST(CreatorSceneLayers, EntranceAndScrollTimings) {
    ensureGui();
    DesignScene scene;
    DesignLayer fade = textLayer("Fade");
    fade.animation = TextAnimation{TextMotion::fade, 0.2, 0.6};
    DesignLayer typing = textLayer("Typing");
    typing.animation = TextAnimation{TextMotion::typewriter, 0, 10};
    DesignLayer list = textLayer("");
    list.content = PresetContentSource::ingredients;
    list.ingredientScroll = IngredientScrollSettings{};
    list.fontSize = 80;
    scene.layers = {fade, typing, list};
    Renderer::Content content;
    for (int i = 0; i < 30; ++i) content.ingredients.push_back("line " + std::to_string(i));
    const CreativePresetDocument doc;

    // The last two arguments are the moment the page begins and its length in seconds: 5 and 4
    // here. Sublayer 0 is the base and the scene's layers follow in their own order, which is what
    // the indices below count on.
    auto tree = PresetOverlay::exportLayer(scene, content, QSizeF(400, 400), 0, doc, 5, 4);
    ASSERT_EQ(tree->sublayers.size(), 4u);  // base, two texts, one list
    const LayerAnimation* opacity = animation(*tree->sublayers[1], AnimatedProperty::opacity);
    ASSERT_TRUE(opacity);
    // The animation includes the delay: 0.2 s of waiting plus 0.6 s of fading make 0.8 s. Its
    // begin is the page's start, not the moment the fade becomes visible.
    EXPECT_NEAR(opacity->duration, 0.8, 1e-12);
    EXPECT_EQ(opacity->keyTimes.size(), 21u);
    EXPECT_EQ(opacity->values.front(), 0);
    EXPECT_EQ(opacity->values.back(), 1);
    EXPECT_EQ(opacity->begin, 5);
    // A 10 s typewriter on a 4 s page is cut at the page: 4 s, 49 pictures.
    EXPECT_EQ(tree->sublayers[2]->contentFrames.size(), 49u);
    // The counts fit twelve pictures a second plus one for the end, with a ceiling of 60. Four
    // seconds give 4 x 12 + 1 = 49, ten seconds would give 121 and are held at 60, and one second
    // gives 13.
    auto longPage = PresetOverlay::exportLayer(scene, content, QSizeF(400, 400), 0, doc, 0, 12);
    EXPECT_EQ(longPage->sublayers[2]->contentFrames.size(), 60u);
    // The scene holds its own copy of the layer, so the changed one has to be put back before the
    // next export.
    typing.animation.duration = 1;
    scene.layers[1] = typing;
    auto shortTyping = PresetOverlay::exportLayer(scene, content, QSizeF(400, 400), 0, doc, 0, 4);
    EXPECT_EQ(shortTyping->sublayers[2]->contentFrames.size(), 13u);

    // The list on a 3 s page holds 1.35 s at each end.
    auto threeSeconds = PresetOverlay::exportLayer(scene, content, QSizeF(400, 400), 0, doc, 0, 3);
    // The list is built from two layers: a container that stays put and clips, and the text inside
    // it that carries the scroll. The animation must therefore be looked up on the inner layer.
    const OverlayLayer& container = *threeSeconds->sublayers[3];
    EXPECT_TRUE(container.masksToBounds);
    const LayerAnimation* scroll = animation(*container.sublayers[0], AnimatedProperty::translationY);
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->key, "ingredientScroll");
    // Key times are fractions of the animation, and multiplying by the 3 s page turns them into
    // seconds. A hold of 1.35 s is 0.45 of the page, which leaves 3 - 2 x 1.35 = 0.3 s for the
    // movement itself.
    EXPECT_NEAR(scroll->keyTimes[1] * 3, 1.35, 1e-9);
    EXPECT_NEAR((1 - scroll->keyTimes[2]) * 3, 1.35, 1e-9);
    EXPECT_LT(scroll->values.back(), 0);
    // A list that fits does not move.
    content.ingredients = {"salt"};
    auto fits = PresetOverlay::exportLayer(scene, content, QSizeF(400, 400), 0, doc, 0, 3);
    // The scroll animation is present even when there is nothing to scroll. It simply ends at 0,
    // so the lookup is expected to find it.
    EXPECT_EQ(animation(*fits->sublayers[3]->sublayers[0], AnimatedProperty::translationY)->values.back(), 0);
}

TEST(CreatorSceneLayers, ScenesOverThePlan) {
    ensureGui();
    VisualPreset preset = makePreset();
    CreativePresetDocument doc;
    for (auto& s : doc.scenes) s.layers = {textLayer("{{recipe.title}}")};
    doc.scenes.erase(std::remove_if(doc.scenes.begin(), doc.scenes.end(),
                                    [](const DesignScene& s) { return s.role == SceneRole::opening; }),
                     doc.scenes.end());
    preset.creativeLayout = doc;
    RenderClip a = makeClip(Uuid::random(), "a.mov", 0, 4);
    RenderClip b = makeClip(Uuid::random(), "a.mov", 0, 5);
    b.title = "Other";
    RenderPlan plan = makePlan({a, b});
    plan.introDurationSeconds = 3;
    plan.outroDurationSeconds = 2;
    auto layers = PresetOverlay::applyCreativeOverlay(preset, plan, QSizeF(200, 200));
    // No opening scene: nothing during the intro; captions after it; the outro.
    ASSERT_EQ(layers.size(), 3u);
    // Each start is the sum of what comes before: 3 s of intro, then 3 + 4 = 7 for the second clip
    // and 7 + 5 = 12 for the outro. The start itself already counts as visible, as the checks at
    // 2.9 and 3.0 show.
    EXPECT_EQ(layers[0]->animations[0].begin, 3);
    EXPECT_EQ(layers[1]->animations[0].begin, 7);
    EXPECT_EQ(layers[2]->animations[0].begin, 12);
    EXPECT_FALSE(layers[0]->visibleAt(2.9));
    EXPECT_TRUE(layers[0]->visibleAt(3.0));
    EXPECT_TRUE(PresetOverlay::applyCreativeOverlay(makePreset(), plan, QSizeF(200, 200)).empty());
}

// --- The built-in look --------------------------------------------------------------------

TEST(BuiltInOverlay, SignatureBandMedallionAndCrossfades) {
    ensureGui();
    const VisualPreset sig = signaturePreset();
    RenderPlan plan = makePlan({makeClip(Uuid::random(), "a.mov", 0, 4), makeClip(Uuid::random(), "a.mov", 0, 4),
                                makeClip(Uuid::random(), "a.mov", 0, 4)});
    for (int i = 0; i < 3; ++i) plan.clips[i].title = Text("Step " + std::to_string(i + 1));
    auto layers = PresetOverlay::applyPresetOverlay(sig, plan, QSizeF(1080, 1920), std::nullopt);
    // The order is the band, its accent rule, then a medallion and a title for each clip: 2 + 3 x
    // 2 = 8. The indices below depend on it, so the test stops here if there are fewer.
    ASSERT_GE(layers.size(), 8u);
    // The footer takes 0.21 of the height: 0.21 x 1920 = 403.2, set against the bottom edge.
    EXPECT_EQ(layers[0]->frame, QRectF(0, 1920 - 403.2, 1080, 403.2));
    EXPECT_EQ(layers[0]->background, QColor(Qt::black));
    EXPECT_EQ(layers[1]->name, "accentRule");
    EXPECT_NEAR(layers[1]->frame.height(), 6.72, 1e-9);
    const OverlayLayer& medallion = *layers[2];
    // The medallion is 0.66 of the band's height, 0.66 x 403.2 = 266.112, and its left margin is
    // 0.067 of the width. The gap beneath it is (403.2 - 266.112) / 2 = 68.544, so it sits in the
    // middle of the band.
    EXPECT_NEAR(medallion.frame.width(), 266.112, 1e-9);
    EXPECT_NEAR(medallion.frame.x(), 72.36, 1e-9);
    EXPECT_NEAR(1920 - medallion.frame.bottom(), 68.544, 1e-9);
    // Without artwork: inset, radius and line width of the badge; the title whole.
    const OverlayLayer& badge = *medallion.sublayers[0];
    // The badge scales with the medallion: the inset is 0.04 of 266.112 and the line width 0.018
    // of it.
    EXPECT_NEAR(badge.shape.boundingRect().x(), 10.64448, 1e-6);
    EXPECT_NEAR(badge.lineWidth, 4.790016, 1e-9);
    EXPECT_EQ(medallion.sublayers[1]->text, "STEP 1");
    EXPECT_NEAR(medallion.sublayers[1]->textSize, 0.16 * 266.112, 1e-9);
    EXPECT_NEAR(layers[3]->textSize, 32.4, 1e-9);

    // Crossfades: the middle window starts 0.25 s early and lasts 4.5 s.
    const LayerAnimation& first = layers[2]->animations[0];
    const LayerAnimation& middle = layers[4]->animations[0];
    EXPECT_EQ(first.key, "methodCrossfade");
    // The first clip has no neighbour before it, so its window grows only at the end, to 4.25 s.
    // The middle one runs from 3.75 to 8.25 s, and its fade in takes the first 0.5 s, the same
    // span in which the first is still present.
    EXPECT_NEAR(first.duration, 4.25, 1e-9);
    EXPECT_NEAR(middle.begin, 3.75, 1e-9);
    EXPECT_NEAR(middle.duration, 4.5, 1e-9);
    EXPECT_NEAR(middle.keyTimes[1], 0.5 / 4.5, 1e-9);

    VisualPreset dip = sig;
    dip.transition = PresetTransition::dipToColour;
    auto dipped = PresetOverlay::applyPresetOverlay(dip, plan, QSizeF(1080, 1920), std::nullopt);
    EXPECT_EQ(dipped[2]->animations[0].key, "methodVisibility");
}

TEST(BuiltInOverlay, MedallionTitlesAndGridColumns) {
    ensureGui();
    const VisualPreset sig = signaturePreset();
    QImage art(64, 64, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::white);
    // With artwork, sublayer 0 is followed by the title, which is split after STEP. A number gives
    // "STEP" over "12", while text after a colon takes the number's place, as with WHISK. A title
    // such as STEPS is not split and gets a single text layer.
    auto twelve = PresetOverlay::medallionLayer("STEP 12", art, QRectF(0, 0, 200, 200), 200, sig);
    ASSERT_EQ(twelve->sublayers.size(), 3u);
    EXPECT_EQ(twelve->sublayers[1]->text, "STEP");
    EXPECT_EQ(twelve->sublayers[2]->text, "12");
    EXPECT_EQ(PresetOverlay::medallionLayer("STEP 3: WHISK", art, QRectF(0, 0, 200, 200), 200, sig)->sublayers[2]->text,
              "WHISK");
    auto steps = PresetOverlay::medallionLayer("STEPS", art, QRectF(0, 0, 200, 200), 200, sig);
    ASSERT_EQ(steps->sublayers.size(), 2u);
    // Unsplit titles shrink as they get longer. Over artwork, on a side of 200, STEPS gets 0.12 x
    // 200 = 24 and the thirteen characters get 0.075 x 200 = 15. The table below holds the larger
    // shares used without artwork.
    EXPECT_NEAR(steps->sublayers[1]->textSize, 24, 1e-9);
    EXPECT_NEAR(
        PresetOverlay::medallionLayer("THIRTEEN CHAR", art, QRectF(0, 0, 200, 200), 200, sig)->sublayers[1]->textSize,
        15, 1e-9);
    struct Plain {
        std::string title;
        double share;
    } plain[] = {{"STEP 3", 0.16}, {"NINE CHAR", 0.125}, {"THIRTEEN CHAR", 0.1}};
    for (const auto& p : plain)
        EXPECT_NEAR(PresetOverlay::medallionLayer(p.title, QRectF(0, 0, 100, 100), 100, sig)->sublayers[1]->textSize,
                    p.share * 100, 1e-9);

    std::vector<std::string> ten;
    ten.reserve(10);
    for (int i = 0; i < 10; ++i) ten.push_back("line " + std::to_string(i));
    struct Grid {
        QSizeF render;
        std::vector<std::size_t> lines;  // per column
    } grids[] = {
        {{1080, 1920}, {5, 5}}, {{1920, 1080}, {3, 3, 3, 1}}, {{1080, 1080}, {4, 4, 2}}, {{1080, 1350}, {4, 4, 2}}};
    for (const auto& g : grids) {
        const double W = g.render.width(), H = g.render.height();
        // Rebuilds the space to the right of the medallion. For 1080 x 1920 the band is 403.2 high
        // and x is 72.36 + 266.112 + 40.32 = 378.792, which leaves a width of 1080 - 378.792 -
        // 72.36 = 628.848.
        const double F = PresetRenderLayout::footerHeight(sig, H);
        const double x = 0.067 * W + 0.66 * F + 0.1 * F;
        const QRectF block(x, 0.1 * F, W - x - 0.067 * W, 0.72 * F);
        auto grid = PresetOverlay::ingredientGridLayer(ten, "Lato", 0.82 * 0.03 * std::min(W, H), "#FFFFFF", block, H);
        ASSERT_EQ(grid->sublayers.size(), g.lines.size()) << W << "x" << H;
        for (std::size_t k = 0; k < g.lines.size(); ++k) {
            const std::string& t = grid->sublayers[k]->text;
            // Each column is one text with its lines joined by newlines, so it has one more line
            // than it has newlines. Columns fill in turn and the last takes the remainder, as in
            // 3, 3, 3, 1.
            EXPECT_EQ(static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')) + 1, g.lines[k]);
        }
        if (W == 1080 && H == 1920) {
            EXPECT_NEAR(block.width(), 628.848, 1e-9);
            EXPECT_NEAR(block.height(), 290.304, 1e-9);
            // Two columns and the gap fill the block: 2 x 308.764368 + 11.319264 = 628.848. The
            // requested size of 0.82 x 0.03 x 1080 = 26.568 is reduced to about 18.16 to suit the
            // column width.
            EXPECT_NEAR(grid->sublayers[1]->frame.x(), 308.764368 + 11.319264, 1e-6);
            EXPECT_NEAR(grid->sublayers[0]->textSize, 308.764368 / 17, 1e-6);
        }
    }
    auto three =
        PresetOverlay::ingredientGridLayer({"a", "b", "c"}, "Lato", 20, "#FFFFFF", QRectF(0, 0, 800, 100), 100);
    EXPECT_EQ(three->sublayers.size(), 3u);
    EXPECT_TRUE(
        PresetOverlay::ingredientGridLayer({}, "Lato", 20, "#FFFFFF", QRectF(0, 0, 800, 100), 100)->sublayers.empty());
}

TEST(BuiltInOverlay, PlanWithoutClipsHasBandAndSlidesOnly) {
    ensureGui();
    RenderPlan plan = makePlan({});
    plan.introDurationSeconds = 2;
    plan.outroDurationSeconds = 1;
    auto layers = PresetOverlay::applyPresetOverlay(signaturePreset(), plan, QSizeF(400, 400), std::nullopt);
    ASSERT_EQ(layers.size(), 3u);  // band, intro, outro
    // With no clips between them, the outro starts as soon as the 2 s intro ends. A negative intro
    // length, tried next, produces no intro slide at all.
    EXPECT_EQ(layers[2]->animations[0].begin, 2);
    plan.introDurationSeconds = -1;
    EXPECT_EQ(PresetOverlay::applyPresetOverlay(makePreset(), plan, QSizeF(400, 400), std::nullopt).size(), 2u);
}

// --- Splash slides -------------------------------------------------------------------------

TEST(SplashSlides, LayoutOfTheFourSizes) {
    struct Case {
        double W, H, body, logoW, logoH, logoY;
        QRectF title, subtitle, divider;
    } cases[] = {
        {1080,
         1920,
         1466.4,
         507.6,
         469.248,
         1172.628,
         {129.6, 598.236, 820.8, 493.74},
         {129.6, 490.752, 820.8, 56.16},
         {388.8, 199.8, 302.4, 32.4}},
        {1080,
         1350,
         896.4,
         432,
         322.704,
         769.122,
         {129.6, 412.938, 820.8, 306.882},
         {129.6, 325.404, 820.8, 56.16},
         {388.8, 199.8, 302.4, 32.4}},
        {1080,
         1080,
         626.4,
         367.2,
         244.296,
         586.98,
         {129.6, 342.684, 820.8, 209.844},
         {129.6, 267.516, 820.8, 53.244},
         {388.8, 199.8, 302.4, 32.4}},
        {1920,
         1080,
         626.4,
         480,
         256.824,
         574.452,
         {384, 323.892, 1152, 216.108},
         {384, 248.724, 1152, 53.244},
         {691.2, 199.8, 537.6, 32.4}},
    };
    // Compares to a thousandth, because the table gives its figures to three decimals at most.
    auto near3 = [](const QRectF& a, const QRectF& b) {
        return std::abs(a.x() - b.x()) < 1e-3 && std::abs(a.y() - b.y()) < 1e-3 &&
               std::abs(a.width() - b.width()) < 1e-3 && std::abs(a.height() - b.height()) < 1e-3;
    };
    for (const auto& c : cases) {
        // The frames must not run into each other. At 1080 x 1920 the subtitle ends at 490.752 +
        // 56.16 = 546.912, before the title's 598.236, and the title ends at 1091.976, before the
        // logo's 1172.628.
        const SplashLayout l = SplashSlides::splashLayout(QRectF(0, 0, c.W, c.H));
        EXPECT_NEAR(l.logoMaxWidth, c.logoW, 1e-3) << c.W << "x" << c.H;
        EXPECT_NEAR(l.logoMaxHeight, c.logoH, 1e-3);
        EXPECT_NEAR(l.logoY, c.logoY, 1e-3);
        EXPECT_TRUE(near3(l.titleFrame, c.title));
        EXPECT_TRUE(near3(l.subtitleFrame, c.subtitle));
        EXPECT_TRUE(near3(l.dividerFrame, c.divider));
    }
    // Values outside the range take the nearer limit, and NaN takes the upper one. std::clamp
    // would return NaN unchanged, since comparisons with it are false, so it cannot simply replace
    // this function.
    struct Clamp {
        double value, low, high, expected;
    } clamps[] = {{0.2, 0.5, 1.6, 0.5}, {3, 0.5, 1.6, 1.6},   {0.3, 0.6, 1.6, 0.6},     {2, 0.6, 1.6, 1.6},
                  {NAN, 0.5, 1.6, 1.6}, {1.6, 0.5, 1.6, 1.6}, {0.4, -0.25, 0.25, 0.25}, {1.0, 0.5, 1.6, 1.0}};
    for (const auto& c : clamps) EXPECT_EQ(SplashSlides::clampScale(c.value, c.low, c.high), c.expected) << c.value;
}

TEST(SplashSlides, TextSizesOffsetsAndOrnaments) {
    ensureGui();
    const VisualPreset sig = signaturePreset();
    const PresetBranding branding = SplashSlides::slideBranding(sig);
    EXPECT_EQ(branding.brandName, sig.name);
    auto slide = SplashSlides::splashLayer(sig, branding, "Pie", std::string("sweet"), std::nullopt, std::nullopt,
                                           QRectF(0, 0, 1080, 1920));
    // Drawn frame, title, subtitle, two rules.
    ASSERT_EQ(slide->sublayers.size(), 5u);
    EXPECT_EQ(slide->sublayers[0]->name, "drawnFrame");
    EXPECT_NEAR(slide->sublayers[1]->textSize, 64, 1e-9);
    EXPECT_EQ(slide->sublayers[2]->text, "SWEET");
    EXPECT_NEAR(slide->sublayers[2]->textSize, 30, 1e-9);
    EXPECT_EQ(slide->sublayers[3]->name, "rule");
    EXPECT_NEAR(1920 - slide->sublayers[3]->frame.bottom(), 0.885 * 1920, 1e-9);

    // A small preview: the minimum sizes, without measuring.
    auto small = SplashSlides::splashLayer(makePreset(), branding, "Pie", std::string("sweet"), std::nullopt,
                                           std::nullopt, QRectF(0, 0, 270, 480));
    ASSERT_EQ(small->sublayers.size(), 2u);  // no frame, no ornaments for other presets
    EXPECT_EQ(small->sublayers[0]->textSize, 18);
    EXPECT_EQ(small->sublayers[1]->textSize, 13);

    // Offsets move the texts by a quarter of the width at most.
    BrandedSlideDesign design;
    // An offset of 0.4 is cut to 0.25, so the title moves by 0.25 x 1080 = 270 from its usual
    // 129.6. Uncut it would move by 432.
    design.contentOffsetX = 0.4;
    auto moved = SplashSlides::splashLayer(makePreset(), branding, "Pie", std::nullopt, design, std::nullopt,
                                           QRectF(0, 0, 1080, 1920));
    ASSERT_EQ(moved->sublayers.size(), 1u) << "no subtitle layer without a subtitle";
    EXPECT_NEAR(moved->sublayers[0]->frame.x(), 129.6 + 270, 1e-9);
    // A set frame overlay that does not load: the drawn frame, no rules.
    PresetBranding missingFrame = branding;
    missingFrame.frameOverlayAsset = Text("frames/none.png");
    auto noRules = SplashSlides::splashLayer(sig, missingFrame, "Pie", std::nullopt, std::nullopt, std::nullopt,
                                             QRectF(0, 0, 1080, 1920));
    ASSERT_EQ(noRules->sublayers.size(), 2u);
    EXPECT_EQ(noRules->sublayers[0]->name, "drawnFrame");

    // A long title is fitted down to its minimum, never below.
    const QString longTitle = QString("Slow-roasted tomato and fennel soup ").repeated(20);
    EXPECT_EQ(SplashSlides::fittedSize(longTitle, "EB Garamond", 64, 33.28, QSizeF(820.8, 200)), 33.28);
    // A title that already fits keeps the starting size exactly. Fitting only ever goes between
    // that size and the minimum.
    EXPECT_EQ(SplashSlides::fittedSize("Pie", "EB Garamond", 64, 33.28, QSizeF(820.8, 200)), 64);
}

TEST(SplashSlides, OrnateFrameOfASmallSlideKeepsOnlyPiecesWithArea) {
    QImage art(100, 100, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::red);
    EXPECT_EQ(SplashSlides::adaptiveOrnateFrameLayer(art, QRectF(0, 0, 1080, 1920))->sublayers.size(), 16u);
    // A slide without width gives a layer with no pieces, not a null pointer.
    EXPECT_TRUE(SplashSlides::adaptiveOrnateFrameLayer(art, QRectF(0, 0, 0, 50))->sublayers.empty());
    const auto narrow = SplashSlides::adaptiveOrnateFrameLayer(art, QRectF(0, 0, 6, 300));
    for (const auto& piece : narrow->sublayers) EXPECT_GT(piece->frame.width() * piece->frame.height(), 0);
}

TEST(SplashSlides, StillPictures) {
    ensureGui();
    RenderPlan plan = overlayPlan();
    // Slide pictures round their size to the nearest pixel, 270.4 to 270 and 479.6 to 480, unlike
    // the scene renderer, which cuts the fraction off.
    auto intro = SplashSlides::slidePreviewImage(plan, makePreset(), BrandedSlideKind::intro, QSizeF(270.4, 479.6),
                                                 std::nullopt);
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->size(), QSize(270, 480));
    EXPECT_EQ(QColor(intro->pixel(2, 2)), QColor(0x10, 0x10, 0x10));
    // A creator layout without a closing scene: the built-in outro.
    VisualPreset creator = makePreset();
    creator.creativeLayout = CreativePresetDocument();
    // Index 3 is the closing scene of the default layout and index 0 the opening one. Only the
    // closing one is removed, so the outro falls back to the built-in look while the intro still
    // shows the creator's background.
    creator.creativeLayout->scenes.erase(creator.creativeLayout->scenes.begin() + 3);
    auto outro =
        SplashSlides::slidePreviewImage(plan, creator, BrandedSlideKind::outro, QSizeF(200, 200), std::nullopt);
    ASSERT_TRUE(outro);
    EXPECT_EQ(QColor(outro->pixel(2, 2)), QColor(0x10, 0x10, 0x10));
    auto opening =
        SplashSlides::slidePreviewImage(plan, creator, BrandedSlideKind::intro, QSizeF(200, 200), std::nullopt);
    ASSERT_TRUE(opening);
    EXPECT_EQ(QColor(opening->pixel(2, 2)), Renderer::color(creator.creativeLayout->scenes[0].background));
    EXPECT_FALSE(SplashSlides::slidePreviewImage(plan, creator, BrandedSlideKind::intro, QSizeF(NAN, 2), std::nullopt));
}

// The layers of an overlay are drawn by every composing thread at once, each
// into its own frame. Shapes drawn for the first time by several threads
// together come out whole in each, and (under the sanitizers) nothing is lost
// or freed twice.
TEST(OverlayLayerDrawing, ShapesDrawnByManyThreadsAtOnce) {
    constexpr int threads = 4;
    constexpr int layers = 2000;
    std::vector<LayerPtr> shapes;
    for (int i = 0; i < layers; ++i) {
        auto layer = OverlayLayer::make(QRectF(0, 0, 40, 40));
        // The horizontal radius cycles from 6 to 10, so neighbouring shapes are not all alike.
        layer->shape.addRoundedRect(QRectF(4, 4, 32, 32), 6 + i % 5, 6);
        layer->shapeFill = Qt::red;
        layer->shapeStroke = Qt::white;
        layer->lineWidth = 2;
        shapes.push_back(layer);
    }
    // Every thread must arrive once for every shape. Leaving the loop early in one of them would
    // keep the others waiting for good.
    std::barrier together(threads);
    // Each thread writes only to its own element, so the counts need no lock, and they are read
    // only after all threads have been joined.
    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> drawing;
    drawing.reserve(threads);
    for (int k = 0; k < threads; ++k) {
        // k is captured by value because the loop goes on changing it while the threads run. The
        // rest is shared by reference and outlives them thanks to the joins below.
        drawing.emplace_back([&, k] {
            QImage frame(40, 40, QImage::Format_ARGB32_Premultiplied);
            for (const LayerPtr& layer : shapes) {
                frame.fill(Qt::transparent);
                together.arrive_and_wait();  // each shape's first drawing is by all threads together
                QPainter p(&frame);
                layer->paint(p, 0);
                // Painting has to be finished before the pixels are read.
                p.end();
                // (20, 20) is the middle of the red fill. (1, 1) lies outside the shape, which
                // starts at 4 with a stroke reaching out to about 3, so any colour there is wrong.
                if (qRed(frame.pixel(20, 20)) < 250 || qAlpha(frame.pixel(1, 1)) != 0) ++wrong[k];
            }
        });
    }
    for (auto& t : drawing) t.join();
    EXPECT_EQ(wrong, std::vector<int>(threads, 0));
}

}  // namespace
}  // namespace ovenquill
