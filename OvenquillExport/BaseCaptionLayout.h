#pragma once

// The two standard scenes a preset without a creator layout shows in its
// footer band: a caption scene for method clips (step title over step text)
// and an ingredients scene ("INGREDIENTS" over the scrolling list). They are
// drawn by the creator scene machinery like any designed scene.

#include "OvenquillExport/CreativePresetRenderer.h"

namespace ovenquill {

class BaseCaptionLayout {
public:
    BaseCaptionLayout() = delete;

    // Fixed ids of the heading and body layers.
    static Uuid headingLayerID();
    static Uuid bodyLayerID();

    // The scene for a canvas of `size` (the output width by the footer band
    // height).
    static DesignScene scene(const VisualPreset& preset, bool ingredients, QSizeF size);
    // Seconds the ingredients scene needs to scroll `items`: the longest of
    // the four output formats; 0 without items.
    static double duration(const std::vector<Text>& items, const VisualPreset& preset);
    static CreativePresetRenderer::Content content(const RenderPlan& plan, const RenderClip* clip);
};

}  // namespace ovenquill
