#pragma once

// Renders one target of a render plan into one MP4 file: the chosen takes
// trimmed and with omitted spans cut out, each clip framed for the output
// aspect (straightening, digital zoom, per-format reframe), camera motion,
// the dips of presets that dip between clips or the transitions the plan
// asks for, the camera sound and the added voice-over and music tracks, and
// whatever the preset paints over the footage.

#include "OvenquillExport/AudioMixer.h"
#include "OvenquillExport/FrameCompositor.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillPresets/Preset.h"

#include <QRectF>
#include <QSizeF>

#include <filesystem>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace ovenquill {

// What the renderer asks of the preset-rendering layer (creator scenes and
// the overlays of titles, captions and slides). Every hook may be left empty.
struct PresetSceneHooks {
    // Whether a creator layout serves an output aspect. Empty: every aspect.
    std::function<bool(const CreativePresetDocument& layout, VideoAspect aspect)> supports;
    // The picture rectangle, in render pixels, of the creator scene that shows
    // a clip, or nothing when the layout has no scene for it (the clip is then
    // framed above the preset's footer band). Empty: never a scene.
    std::function<std::optional<QRectF>(const CreativePresetDocument& layout, const RenderClip& clip,
                                        QSizeF renderSize)>
        sceneVideoRect;
    // Whether the creator scene of an ingredients clip scrolls its list;
    // such clips do not dip. Empty: never.
    std::function<bool(const CreativePresetDocument& layout, const RenderClip& clip)> scrollsIngredients;
    // The overlay painted over every frame of one target. Empty: none.
    std::function<std::unique_ptr<FrameOverlay>(const RenderPlan& plan, const RenderTarget& target,
                                                const VisualPreset& preset,
                                                const std::filesystem::path& projectPackage)>
        makeOverlay;
};

struct RenderOptions {
    std::stop_token stop;
    // Share of the render done (0 to 1), reported on the calling thread at
    // least once per frame.
    std::function<void(double)> progress;
    PresetSceneHooks scenes;
    int composeThreads = 0;  // 0: chosen from the machine's cores
    // Called on a target's encoding thread before each of its frames is
    // encoded; a throw fails that target's render there. For tests.
    std::function<void(VideoAspect aspect, int64_t frame)> beforeEncodingFrame;
};

// A render of several targets failed in one of them: `target` is its index
// among the targets given, `cause` what a render of that target alone would
// have thrown.
class TargetRenderError : public std::runtime_error {
public:
    TargetRenderError(std::size_t target, std::exception_ptr cause, const std::string& message)
        : std::runtime_error(message), target_(target), cause_(std::move(cause)) {}
    std::size_t target() const { return target_; }
    const std::exception_ptr& cause() const { return cause_; }

private:
    std::size_t target_;
    std::exception_ptr cause_;
};

// The video composition and the sound of one target, before anything is
// drawn or written.
struct RenderComposition {
    VideoComposition video;
    std::vector<AudioMixTrack> sound;  // the camera sound first, then the added tracks that place sound
};

class AspectVideoRenderer {
public:
    AspectVideoRenderer() = delete;

    // The longest video a render makes.
    static constexpr double maximumDurationSeconds = 24 * 60 * 60;

    // Renders `target` of `plan` to `output`, resolving recordings inside
    // `projectPackage`. A file already at `output` is replaced only once the
    // new one is complete; a failed or cancelled render leaves no file of its
    // own behind.
    //
    // Throws CancellationError when `options.stop` is requested;
    // PublishingPackError (noSelectedClips, missingMedia, missingVideoTrack,
    // exportFailed, cannotCreateExporter; a path that is not safe inside the
    // package is exportFailed naming the clip or track and the path);
    // MediaError for a file that cannot be read.
    static void render(const RenderPlan& plan, const RenderTarget& target, const VisualPreset& preset,
                       const std::filesystem::path& projectPackage, const std::filesystem::path& output,
                       const RenderOptions& options = {});

    // Renders several targets of one plan together, `targets[i]` into
    // `outputs[i]`: each recording is decoded, and the sound mixed, once for
    // all of them, and their frames are composed and encoded side by side.
    // Targets whose footage cannot be decoded alike (none, from one plan) are
    // rendered in a further pass. Every file is as render would write it;
    // they are moved into place once all of a pass are complete. Progress is
    // the share of all targets' frames done.
    //
    // Throws CancellationError when `options.stop` is requested; any other
    // failure as TargetRenderError. The first failure stops every target; a
    // failure reading the footage they share counts as the first target's.
    static void renderAll(const RenderPlan& plan, const std::vector<RenderTarget>& targets, const VisualPreset& preset,
                          const std::filesystem::path& projectPackage,
                          const std::vector<std::filesystem::path>& outputs, const RenderOptions& options = {});

    // Every step of a render before the frames are drawn: the checks, the
    // placement of every clip, the gaps and the sound. Reads the media files'
    // headers but decodes nothing. Throws as render does.
    static RenderComposition makeComposition(const RenderPlan& plan, const RenderTarget& target,
                                             const VisualPreset& preset, const std::filesystem::path& projectPackage,
                                             const RenderOptions& options = {});

    // The kept ranges of an added track in a file of `sourceDuration`
    // seconds: inside the trims, without the cuts, in increasing order, each
    // bound at timescale 600 (seconds, start and end).
    static std::vector<std::pair<double, double>> audioKeptRanges(const RenderAudioTrack& track, double sourceDuration);
};

}  // namespace ovenquill
