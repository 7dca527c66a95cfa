/*
 * Supplies a preset that has no designed layout with scene, text and timing for its footer band,
 * so that CreativePresetRenderer can draw it like a designed one. scene() places a heading above a
 * body by fractions of the band, and the content source of each layer decides what text it later
 * receives. duration() builds the ingredients scene for each output format and asks the renderer's
 * scroll box how long its body takes. content() starts from the renderer's own content and adjusts
 * it for these scenes.
 */
#include "OvenquillExport/BaseCaptionLayout.h"

#include "OvenquillPresets/PresetValidation.h"

#include <algorithm>
#include <cmath>

namespace ovenquill {

Uuid BaseCaptionLayout::headingLayerID() {
    static const Uuid id = *Uuid::fromString("4FFEA053-2CEB-4FB7-BBA3-A835F92975B1");
    return id;
}

Uuid BaseCaptionLayout::bodyLayerID() {
    static const Uuid id = *Uuid::fromString("4FFEA053-2CEB-4FB7-BBA3-A835F92975B2");
    return id;
}

DesignScene BaseCaptionLayout::scene(const VisualPreset& preset, bool ingredients, QSizeF size) {
    const double W = std::max(size.width(), 1.0);
    const double H = size.height();
    DesignScene s;
    s.id = Uuid::random();
    s.role = ingredients ? SceneRole::ingredients : SceneRole::method;
    s.duration = 4;
    s.background = preset.colors.background;

    DesignLayer heading("Section", LayerKind::text, ingredients ? "INGREDIENTS" : "");
    heading.id = headingLayerID();
    heading.content = ingredients ? PresetContentSource::custom : PresetContentSource::stepTitle;
    heading.x = 0.5;
    heading.y = 0.15;
    heading.width = 0.866;
    heading.height = 0.17;
    heading.fontName = preset.typography.titleFont;
    // Sizes count in 1080ths of the canvas width, so this caps the heading at 14 % of the band
    // height: a 1080 × 200 band gives 28, a 400 high one stops at 30.
    heading.fontSize = std::min(30.0, 0.14 * H * 1080 / W);
    heading.colour = preset.colors.accent;

    DesignLayer body("Recipe content", LayerKind::text, "{{recipe.title}}");
    body.id = bodyLayerID();
    body.content = ingredients ? PresetContentSource::ingredients : PresetContentSource::stepText;
    body.x = 0.5;
    body.y = 0.61;
    body.width = 0.866;
    body.height = 0.62;
    body.fontName = preset.typography.bodyFont;
    body.fontSize = std::min(34.0, 0.17 * H * 1080 / W);
    body.colour = preset.colors.foreground;
    if (ingredients) body.ingredientScroll = IngredientScrollSettings{true, 24, 2, 2, 6, 0.38};

    // duration() takes the body as layers[1], so this order has to stay.
    s.layers = {heading, body};
    return s;
}

double BaseCaptionLayout::duration(const std::vector<Text>& items, const VisualPreset& preset) {
    if (items.empty()) return 0;
    std::vector<std::string> lines;
    lines.reserve(items.size());
    for (const Text& t : items) lines.push_back(t.str());
    double longest = 0;
    for (VideoAspect aspect : enumCases<VideoAspect>()) {
        const PixelSize px = pixelSize(aspect);
        const double F = PresetRenderLayout::footerHeight(preset, px.height);
        const QSizeF size(px.width, F);
        const DesignScene s = scene(preset, true, size);
        longest = std::max(longest, CreativePresetRenderer::scrollBox(lines, s.layers[1], size)->layout.duration);
    }
    return longest;
}

CreativePresetRenderer::Content BaseCaptionLayout::content(const RenderPlan& plan, const RenderClip* clip) {
    CreativePresetRenderer::Content c = CreativePresetRenderer::Content::make(plan, clip);
    // A step whose title equals its text would otherwise show the same words in both layers.
    if (c.stepTitle == c.stepText) c.stepTitle.clear();
    if (clip && clip->purpose == ShotPurpose::ingredients && c.ingredients.empty())
        c.ingredients = {"No ingredients added."};
    return c;
}

}  // namespace ovenquill
