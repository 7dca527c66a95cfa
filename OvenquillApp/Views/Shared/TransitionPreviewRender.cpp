/*
 * Packs a preview's inputs into one blocking call of the export's renderer, with the scene hooks
 * of the preset overlay attached.
 */
#include "OvenquillApp/Views/Shared/TransitionPreviewRender.h"

#include "OvenquillExport/PresetOverlay.h"
#include "OvenquillExport/VideoRenderer.h"

namespace ovenquill {

void renderTransitionPreview(const RenderPlan& plan, const RenderTarget& target, const VisualPreset& preset,
                             const std::filesystem::path& package, const std::filesystem::path& output,
                             std::stop_token stop) {
    RenderOptions options;
    // The token came by value, so it can be moved on.
    options.stop = std::move(stop);
    options.scenes = PresetOverlay::sceneHooks();
    options.composeThreads = 2;
    AspectVideoRenderer::render(plan, target, preset, package, output, options);
}

}  // namespace ovenquill
