#pragma once

// Presets, plans and projects for render tests.

#include "OvenquillCore/Project.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillExport/VideoRenderer.h"
#include "OvenquillPresets/Preset.h"

#include <optional>
#include <string>
#include <vector>

namespace ovenquill::testing {

VisualPreset makePreset(PresetTransition transition = PresetTransition::cut, double transitionDuration = 0.4,
                        double introDuration = 0, double outroDuration = 0,
                        std::optional<PresetBranding> branding = std::nullopt);

// A preset with a creator layout, and hooks under which every clip is framed
// in the whole frame (so that small test renders are not mostly footer band).
VisualPreset fullFramePreset(PresetTransition transition = PresetTransition::cut, double transitionDuration = 0.4);
PresetSceneHooks fullFrameScenes();

RenderClip makeClip(Uuid shot, const std::string& path, double in, double out);
RenderPlan makePlan(std::vector<RenderClip> clips);
RenderTarget makeTarget(int width, int height, VideoAspect aspect = VideoAspect::vertical9x16,
                        int64_t bitrate = 2'000'000);
RenderAudioTrack makeAudioTrack(const std::string& path, double start, double in, double out);

MediaTime seconds(double s);

}  // namespace ovenquill::testing
