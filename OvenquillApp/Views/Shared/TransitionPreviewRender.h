#pragma once

// Renders a transition preview plan to a movie with the export's renderer and
// the preset's scenes. Blocks; throws as the renderer does (CancellationError
// when `stop` is requested).

#ifndef Q_MOC_RUN
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillPresets/Preset.h"
#endif

#include <filesystem>
#include <stop_token>

namespace ovenquill {

void renderTransitionPreview(const RenderPlan& plan, const RenderTarget& target, const VisualPreset& preset,
                             const std::filesystem::path& package, const std::filesystem::path& output,
                             std::stop_token stop);

}  // namespace ovenquill
