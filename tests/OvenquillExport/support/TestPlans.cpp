/*
 * Builds presets, scene hooks, clips, plans, targets and audio tracks from a few arguments,
 * filling the rest with fixed values. Clips, plans and tracks get fresh random IDs on each call,
 * so results should not be compared by ID. The plan names the same preset ID and version as the
 * preset, and the two must change together. Nothing here touches the media files that the paths
 * name.
 */
#include "OvenquillExport/support/TestPlans.h"

namespace ovenquill::testing {

VisualPreset makePreset(PresetTransition transition, double transitionDuration, double introDuration,
                        double outroDuration, std::optional<PresetBranding> branding) {
    PresetColorPalette colours{"#101010", "#F0F0F0", "#C04020", "#808080"};
    PresetTypography type{"DejaVu Serif", "DejaVu Sans", 700, 400};
    std::vector<AspectLayout> layouts;
    // One layout for each aspect the enumeration lists, so a new aspect is covered without a
    // change here.
    for (VideoAspect aspect : enumCases<VideoAspect>()) layouts.push_back({aspect, 0.06, 0.05, 0.8, 0.1});
    return VisualPreset(1, "com.example.test", "2.1.0", "Test Look", "A preset for tests.", colours, type,
                        std::move(branding), layouts, transition, transitionDuration, introDuration, outroDuration,
                        "{{recipe.title}}");
}

VisualPreset fullFramePreset(PresetTransition transition, double transitionDuration) {
    VisualPreset preset = makePreset(transition, transitionDuration);
    // Starts from the ordinary preset, then raises the format version and attaches a default
    // creator layout.
    preset.formatVersion = 2;
    preset.creativeLayout = CreativePresetDocument();
    return preset;
}

PresetSceneHooks fullFrameScenes() {
    PresetSceneHooks hooks;
    // Ignores the layout and the clip: a 160 × 90 size gives the rectangle from (0, 0) to (160,
    // 90).
    hooks.sceneVideoRect = [](const CreativePresetDocument&, const RenderClip&, QSizeF size) {
        return std::optional<QRectF>(QRectF(QPointF(0, 0), size));
    };
    return hooks;
}

MediaTime seconds(double s) { return MediaTime::fromSeconds(s); }

RenderClip makeClip(Uuid shot, const std::string& path, double in, double out) {
    RenderClip clip;
    clip.id = Uuid::random();
    // The shot ID comes from the caller, so several clips can share a shot while their own IDs
    // differ.
    clip.shotID = shot;
    clip.takeID = Uuid::random();
    clip.relativeMediaPath = path;
    clip.trimIn = seconds(in);
    clip.trimOut = seconds(out);
    clip.title = "Shot";
    clip.purpose = ShotPurpose::instruction;
    clip.captionText = "Stir.";
    return clip;
}

RenderPlan makePlan(std::vector<RenderClip> clips) {
    RenderPlan plan;
    plan.projectID = Uuid::random();
    plan.recipeTitle = "Soup";
    plan.recipeSlug = "soup";
    plan.introTitle = "SOUP";
    plan.outroTitle = "Test Look";
    plan.presetID = "com.example.test";
    plan.presetVersion = "2.1.0";
    plan.clips = std::move(clips);
    return plan;
}

RenderTarget makeTarget(int width, int height, VideoAspect aspect, int64_t bitrate) {
    return RenderTarget{aspect, width, height, bitrate};
}

RenderAudioTrack makeAudioTrack(const std::string& path, double start, double in, double out) {
    RenderAudioTrack t;
    t.id = Uuid::random();
    t.role = ProjectAudioRole::music;
    t.relativePath = path;
    t.startTime = seconds(start);
    t.volume = 1.0;
    t.trimIn = seconds(in);
    t.trimOut = seconds(out);
    return t;
}

}  // namespace ovenquill::testing
