#include "OvenquillCore/Production.h"

#include <stdexcept>

namespace ovenquill {

ResolvedCaptureSettings ResolvedCaptureSettings::fromJson(const json::ObjectReader& r) {
    ResolvedCaptureSettings s;
    s.videoDeviceID = r.optional<Text>("videoDeviceID");
    s.videoDeviceName = r.optional<Text>("videoDeviceName");
    s.audioDeviceID = r.optional<Text>("audioDeviceID");
    s.audioDeviceName = r.optional<Text>("audioDeviceName");
    s.cameraRole = r.optional<Text>("cameraRole");
    s.codec = r.optional<Text>("codec");
    s.width = r.optional<int64_t>("width");
    s.height = r.optional<int64_t>("height");
    s.framesPerSecond = r.optional<double>("framesPerSecond");
    return s;
}

void ResolvedCaptureSettings::toJson(json::ObjectWriter& w) const {
    w.set("videoDeviceID", videoDeviceID);
    w.set("videoDeviceName", videoDeviceName);
    w.set("audioDeviceID", audioDeviceID);
    w.set("audioDeviceName", audioDeviceName);
    w.set("cameraRole", cameraRole);
    w.set("codec", codec);
    w.set("width", width);
    w.set("height", height);
    w.set("framesPerSecond", framesPerSecond);
}

CaptureContextSnapshot CaptureContextSnapshot::fromJson(const json::ObjectReader& r) {
    CaptureContextSnapshot c;
    c.projectID = r.required<Uuid>("projectID");
    c.recipeID = r.required<Uuid>("recipeID");
    c.recipeVersionID = r.optional<Uuid>("recipeVersionID");
    c.recipeTitle = r.required<Text>("recipeTitle");
    c.methodStepID = r.optional<Uuid>("methodStepID");
    c.methodText = r.optional<Text>("methodText");
    c.shotPurpose = r.required<ShotPurpose>("shotPurpose");
    c.shotTitle = r.required<Text>("shotTitle");
    c.shotPrompt = r.required<Text>("shotPrompt");
    c.framing = r.required<Framing>("framing");
    c.orientation = r.required<CaptureOrientation>("orientation");
    c.creatorNotes = r.optional<Text>("creatorNotes");
    return c;
}

void CaptureContextSnapshot::toJson(json::ObjectWriter& w) const {
    w.set("projectID", projectID);
    w.set("recipeID", recipeID);
    w.set("recipeVersionID", recipeVersionID);
    w.set("recipeTitle", recipeTitle);
    w.set("methodStepID", methodStepID);
    w.set("methodText", methodText);
    w.set("shotPurpose", shotPurpose);
    w.set("shotTitle", shotTitle);
    w.set("shotPrompt", shotPrompt);
    w.set("framing", framing);
    w.set("orientation", orientation);
    w.set("creatorNotes", creatorNotes);
}

Take Take::fromJson(const json::ObjectReader& r) {
    Take t;
    t.id = r.required<Uuid>("id");
    t.shotID = r.required<Uuid>("shotID");
    t.relativeMediaPath = r.required<Text>("relativeMediaPath");
    t.createdAt = r.required<Date>("createdAt");
    t.duration = r.required<MediaTime>("duration");
    t.sha256 = r.required<Text>("sha256");
    t.captureSettings = r.required<ResolvedCaptureSettings>("captureSettings");
    t.captureContext = r.optional<CaptureContextSnapshot>("captureContext");
    return t;
}

void Take::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("shotID", shotID);
    w.set("relativeMediaPath", relativeMediaPath);
    w.set("createdAt", createdAt);
    w.set("duration", duration);
    w.set("sha256", sha256);
    w.set("captureSettings", captureSettings);
    w.set("captureContext", captureContext);
}

ClipCut ClipCut::fromJson(const json::ObjectReader& r) {
    ClipCut c;
    c.id = r.required<Uuid>("id");
    c.start = r.required<MediaTime>("start");
    c.end = r.required<MediaTime>("end");
    return c;
}

void ClipCut::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("start", start);
    w.set("end", end);
}

AspectReframe AspectReframe::fromJson(const json::ObjectReader& r) {
    AspectReframe a;
    a.aspect = r.required<VideoAspect>("aspect");
    a.scale = r.required<double>("scale");
    a.offsetX = r.required<double>("offsetX");
    a.offsetY = r.required<double>("offsetY");
    a.rotationDegrees = r.optional<double>("rotationDegrees");
    return a;
}

void AspectReframe::toJson(json::ObjectWriter& w) const {
    w.set("aspect", aspect);
    w.set("scale", scale);
    w.set("offsetX", offsetX);
    w.set("offsetY", offsetY);
    w.set("rotationDegrees", rotationDegrees);
}

std::string_view displayName(ClipMotionStyle style) {
    switch (style) {
        case ClipMotionStyle::none: return "None";
        case ClipMotionStyle::gentlePushIn: return "Gentle push in";
        case ClipMotionStyle::gentlePullOut: return "Gentle pull out";
        case ClipMotionStyle::panLeft: return "Pan left";
        case ClipMotionStyle::panRight: return "Pan right";
    }
    return {};
}

EditDecision::EditDecision(Uuid id, Uuid shotID, Uuid selectedTakeID, MediaTime trimIn, MediaTime trimOut,
                           std::vector<AspectReframe> aspectReframes, ClipMotionStyle motionStyle,
                           std::vector<ClipCut> cuts)
    : id(id),
      shotID(shotID),
      selectedTakeID(selectedTakeID),
      trimIn(trimIn),
      trimOut(trimOut),
      aspectReframes(std::move(aspectReframes)),
      motionStyle(motionStyle),
      cuts(std::move(cuts)) {
    // Written as a negation so that a time whose seconds are not a number
    // (a hand-set timescale of 0) is refused too.
    if (!(trimIn.seconds() <= trimOut.seconds())) {
        throw std::invalid_argument("The trim in point of a clip cannot be later than its trim out point.");
    }
}

AspectReframe EditDecision::reframe(VideoAspect aspect) const {
    if (aspectReframes) {
        for (const auto& placement : *aspectReframes) {
            if (placement.aspect == aspect) return placement;
        }
    }
    return AspectReframe{aspect, 1, 0, 0, 0.0};
}

EditDecision EditDecision::fromJson(const json::ObjectReader& r) {
    EditDecision d;
    d.id = r.required<Uuid>("id");
    d.shotID = r.required<Uuid>("shotID");
    d.selectedTakeID = r.required<Uuid>("selectedTakeID");
    d.trimIn = r.required<MediaTime>("trimIn");
    d.trimOut = r.required<MediaTime>("trimOut");
    d.aspectReframes = r.optional<std::vector<AspectReframe>>("aspectReframes");
    d.motionStyle = r.optional<ClipMotionStyle>("motionStyle");
    d.transitionStyle = r.optional<VideoTransitionStyle>("transitionStyle");
    d.transitionDuration = r.optional<double>("transitionDuration");
    d.cuts = r.optional<std::vector<ClipCut>>("cuts");
    return d;
}

void EditDecision::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("shotID", shotID);
    w.set("selectedTakeID", selectedTakeID);
    w.set("trimIn", trimIn);
    w.set("trimOut", trimOut);
    w.set("aspectReframes", aspectReframes);
    w.set("motionStyle", motionStyle);
    w.set("transitionStyle", transitionStyle);
    w.set("transitionDuration", transitionDuration);
    w.set("cuts", cuts);
}

}  // namespace ovenquill
