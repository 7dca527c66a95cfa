#pragma once

// The edit timeline of the open project: which shots have a slot, the clip
// of each shot (its chosen take, trim, cuts, reframes, motion and transition)
// and the transition of the whole video.
//
// Every number a caller passes is checked: a value that is not finite is
// refused with no change; ranges are clamped.

#include "OvenquillApp/Model/StudioModelPart.h"

#ifndef Q_MOC_RUN
#include "OvenquillCore/Project.h"
#endif

#include <filesystem>
#include <optional>

namespace ovenquill {

class TimelineActions final : public StudioModelPart {
    Q_OBJECT

public:
    explicit TimelineActions(StudioModel& model) : StudioModelPart(model) {}

    // Limits of clip edits.
    static constexpr double minimumClipSeconds = 0.05;
    static constexpr double minimumReframeScale = 1;
    static constexpr double maximumReframeScale = 3;
    static constexpr double maximumReframeOffset = 1;
    static constexpr double maximumReframeRotation = 15;

    void addShotToTimeline(const Uuid& shotID);
    // Returns the id of the new custom shot.
    Uuid addTimelineRecordingSlot();
    void removeShotFromTimeline(const Uuid& shotID);

    void setTrim(const Uuid& shotID, std::optional<double> trimIn, std::optional<double> trimOut);
    // The editor's Set In and Set Out at the playhead: the trim as setTrim
    // sets it, saved at once.
    void markTrim(const Uuid& shotID, std::optional<double> trimIn, std::optional<double> trimOut);
    void addCut(const Uuid& shotID, double start, double end);
    void removeCut(const Uuid& shotID, const Uuid& cutID);
    void setMotionStyle(const Uuid& shotID, ClipMotionStyle style);
    void setAspectReframe(const Uuid& shotID, VideoAspect aspect, std::optional<double> scale,
                          std::optional<double> offsetX, std::optional<double> offsetY,
                          std::optional<double> rotationDegrees);
    void resetAspectReframe(const Uuid& shotID, VideoAspect aspect);
    // A reframe drag ended: the reframes it made are saved at once (while it
    // runs, setAspectReframe leaves them to the autosave).
    void finishReframe();

    // Where a take's movie lies in the open package; nothing without a
    // package or for a path the package store refuses.
    std::optional<std::filesystem::path> mediaURL(const Take& take) const;

    // Makes the take its shot's chosen take with a fresh full-length clip.
    // Choosing the take that is already chosen changes nothing.
    void selectTake(const Take& take);
    // A fresh full-length clip of a take.
    static EditDecision fullLengthClip(const Take& take);

    void setRecipeTransition(VideoTransitionStyle style, double duration);
    void setShotTransition(const Uuid& shotID, VideoTransitionStyle style, double duration);

private:
    // Index of the shot's clip in the edit decisions, if it has one.
    std::optional<std::size_t> clipIndex(const Uuid& shotID) const;
    const Shot* planShot(const Uuid& shotID) const;
};

}  // namespace ovenquill
