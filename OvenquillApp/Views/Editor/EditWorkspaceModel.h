#pragma once

// What the Video Editor page holds and works out. `EditSnapshot` is made once
// per project or preset change and shared by the page, its clip cards and the
// inspector: the project and preset as they are, and the render plan made
// from them. `EditWorkspaceState` is the page's own state; the functions of
// `EditWorkspaceEvents` change it as the page's events do. The texts and
// numbers the editor's views show are pure functions here, guarded against
// values that are not finite or too large.

#ifndef Q_MOC_RUN
#include "OvenquillApp/Views/Shared/MediaText.h"
#include "OvenquillCore/Project.h"
#include "OvenquillExport/PreviewCompositions.h"
#include "OvenquillExport/RenderPlan.h"
#include "OvenquillExport/SplashSlides.h"
#include "OvenquillPresets/Preset.h"
#endif

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ovenquill {

class EditSnapshot {
public:
    // Makes the plan with the preset (none without one). A plan that cannot be
    // made counts as none.
    EditSnapshot(ProductionProject project, std::optional<VisualPreset> preset,
                 std::optional<std::filesystem::path> package);

    const ProductionProject& project() const { return project_; }
    const VisualPreset* preset() const { return preset_ ? &*preset_ : nullptr; }
    const RenderPlan* plan() const { return plan_ ? &*plan_ : nullptr; }
    const std::optional<std::filesystem::path>& package() const { return package_; }

    // Shots with a clip or a slot, in plan order; the other planned shots.
    std::vector<const Shot*> timelineShots() const;
    std::vector<const Shot*> availableTimelineShots() const;
    // The shot named, or else the first timeline shot.
    const Shot* selectedShot(const std::optional<Uuid>& selectedShotID) const;
    std::vector<const Take*> takes(const Shot* shot) const;
    const EditDecision* decision(const Shot* shot) const;
    // Searched over every take of the project.
    const Take* selectedTake(const EditDecision* decision) const;
    bool isScrollingIngredient(const Shot* shot) const;
    int activeTitleSlideCount() const;
    // Running sum of the lengths of the shot's plan clips.
    double ingredientCycleDuration(const Shot* shot) const;
    std::vector<const RenderClip*> planClips(const Uuid& shotID) const;
    // Intro, outro and plan clips; without a plan the decisions' lengths.
    double editedSeconds() const;
    double previewPictureHeightFraction(VideoAspect aspect) const;
    // The shot's plan clips as kept ranges of its take.
    std::vector<ClipPreviewRange> cycleRanges(const Shot* shot) const;

private:
    ProductionProject project_;
    std::optional<VisualPreset> preset_;
    std::optional<RenderPlan> plan_;
    std::optional<std::filesystem::path> package_;
};

using SharedEditSnapshot = std::shared_ptr<const EditSnapshot>;

struct EditWorkspaceState {
    std::optional<Uuid> selectedShotID;
    VideoAspect previewAspect = VideoAspect::landscape16x9;
    bool previewIsPlaying = true;
    double playheadSeconds = 0;
    std::optional<double> pendingCutStart;
    bool showingTitleSlideGenerator = false;
    std::optional<BrandedSlideKind> selectedSlideKind;
    bool ingredientSourceEditing = false;

    friend bool operator==(const EditWorkspaceState&, const EditWorkspaceState&) = default;
};

// The page's events. Each returns the new state; a change of the selected
// shot or of its take runs its handler as the page does.
namespace EditWorkspaceEvents {
bool isCycleMode(const EditSnapshot& s, const EditWorkspaceState& state);
double trimInSeconds(const EditSnapshot& s, const EditWorkspaceState& state);
// The page is shown: selects the first shot when none is selected (a change).
EditWorkspaceState displayed(const EditSnapshot& s, EditWorkspaceState state);
EditWorkspaceState selectedShotChanged(const EditSnapshot& s, EditWorkspaceState state);
EditWorkspaceState selectedTakeChanged(const EditSnapshot& s, EditWorkspaceState state);
// A clip card chosen, a planned shot or a new slot added (after the model call).
EditWorkspaceState shotChosen(const EditSnapshot& s, EditWorkspaceState state, const Uuid& shotID);
EditWorkspaceState slideChosen(EditWorkspaceState state, BrandedSlideKind kind);
EditWorkspaceState playPressed(const EditSnapshot& s, EditWorkspaceState state);
EditWorkspaceState sourceTrimToggled(const EditSnapshot& s, EditWorkspaceState state);
// After the model removed `removed` (before: the timeline as it was).
EditWorkspaceState shotRemoved(const EditSnapshot& before, const EditSnapshot& after, EditWorkspaceState state,
                               const Uuid& removed);
}  // namespace EditWorkspaceEvents

namespace EditorText {
// "45 sec" below 60 s (rounded, halves away from zero), else "m:ss".
QString editedDuration(double totalSeconds);
QString timelineItemCount(int items);
double previewMaximumWidth(VideoAspect aspect);
QString aspectWord(VideoAspect aspect);     // "Vertical"
QString aspectSegment(VideoAspect aspect);  // "Vertical · 9:16"
QString studioDisplay(std::string_view caseName);

// Clip cards.
std::optional<double> renderedSeconds(const EditSnapshot& s, const Shot& shot);
double cardWidth(const EditSnapshot& s, const Shot& shot);
QString cardLength(const EditSnapshot& s, const Shot& shot);

// Inspector: "Slow ingredient scroll · N sec", N the ceiling of the exact sum.
QString slowScrollLabel(const std::vector<const RenderClip*>& clips);
QString takeLine(const Take& take);

// Reframe values.
QString zoomText(double zoom);
QString horizontalText(double offset);
QString verticalText(double offset);
QString straightenText(std::optional<double> degrees);

// Scrubber.
double scrubberX(double seconds, double duration, double width);
double markerWidth(double a, double b, double duration, double width);
// Where a marker's label ("IN", "OUT", "CUT") starts: just left of the
// marker line, or beside it where that would run past an edge of the track,
// so the line never covers the label's first letter.
double markerLabelX(double markerX, double labelWidth, double width);
double playheadAt(double x, double width, double duration);
QString omitChip(const ClipCut& cut);

// Ingredient-cycle clock: rounded to the nearest frame.
QString cycleClock(double seconds);

// Caption area: the page shown at `elapsed` of `pages` pages over `duration`.
int captionPage(int pages, double elapsed, double duration);
double captionFooterHeight(bool signature, double height);

// Creator page preview.
struct CreatorPage {
    int page = 0;
    double timeIntoPage = 0;
};
CreatorPage creatorPage(int pages, double clipLength, double elapsed);
double presetThumbnailWidth(const VisualPreset& preset);

// Transitions.
QString transitionPreviewID(VideoTransitionStyle style, double duration, VideoAspect aspect);
}  // namespace EditorText

}  // namespace ovenquill
