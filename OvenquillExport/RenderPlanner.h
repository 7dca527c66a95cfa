#pragma once

// Turns a project and a visual preset into a render plan: which recorded
// footage plays in which order, cut to which ranges, with which titles,
// captions, framing and camera motion; the slide texts and durations; the
// soundtrack; one target per selected format; and warnings for shots that
// cannot be used. Pure: it writes nothing, keeps no state and never fails;
// problems become warnings in the plan.

#include "OvenquillCore/Project.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillPresets/Preset.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ovenquill {

class RenderPlanner {
public:
    RenderPlanner() = delete;

    // Seconds the preset's ingredient scroll needs to show the given
    // ingredient lines (a finite number). The ingredients shot is stretched to
    // it.
    using IngredientDuration = std::function<double(const std::vector<Text>& lines, const VisualPreset& preset)>;

    // The longest intro or outro slide, in seconds: the limit of a preset's
    // own slide lengths, which also bounds the project's overrides.
    static constexpr double maximumSlideSeconds = 15.0;

    // The one plan the editor, the previews, the slides and the export all
    // show: the ingredients shot plays until the preset's ingredient scroll
    // has ended (`CreativePresetRenderer::ingredientDuration`).
    static RenderPlan makePlan(const ProductionProject& project, const VisualPreset& preset);

    // The same with the scroll length given by the caller, for tests that
    // pin it; an empty function leaves the ingredients shot at its own length.
    static RenderPlan makePlan(const ProductionProject& project, const VisualPreset& preset,
                               const IngredientDuration& ingredientDuration);

    // The ranges of the selected take that play after trimming and omitting,
    // each longer than 0.01 s, at timescale 600. A negative trim-in counts
    // as 0.
    static std::vector<std::pair<MediaTime, MediaTime>> keptRanges(const EditDecision& decision);

    // The text without white space and line breaks at either end; absent when
    // nothing is left or there is no text.
    static std::optional<Text> nonEmpty(const std::optional<Text>& text);
};

}  // namespace ovenquill
