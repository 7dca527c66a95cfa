#include "OvenquillExport/RenderPlan.h"

namespace ovenquill {

RenderClip RenderClip::fromJson(const json::ObjectReader& r) {
    RenderClip c;
    c.id = r.required<Uuid>("id");
    c.shotID = r.required<Uuid>("shotID");
    c.takeID = r.required<Uuid>("takeID");
    c.relativeMediaPath = r.required<Text>("relativeMediaPath");
    c.trimIn = r.required<MediaTime>("trimIn");
    c.trimOut = r.required<MediaTime>("trimOut");
    c.title = r.required<Text>("title");
    c.purpose = r.required<ShotPurpose>("purpose");
    c.captionText = r.required<Text>("captionText");
    c.stepNumber = r.optional<int64_t>("stepNumber");
    c.digitalZoomFactor = r.optional<double>("digitalZoomFactor");
    c.rotationDegrees = r.optional<double>("rotationDegrees");
    c.aspectReframes = r.optional<std::vector<AspectReframe>>("aspectReframes");
    c.transitionStyle = r.optional<VideoTransitionStyle>("transitionStyle");
    c.transitionDuration = r.optional<double>("transitionDuration");
    c.motionStyle = r.optional<ClipMotionStyle>("motionStyle");
    c.motionStartProgress = r.optional<double>("motionStartProgress");
    c.motionEndProgress = r.optional<double>("motionEndProgress");
    return c;
}

void RenderClip::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("shotID", shotID);
    w.set("takeID", takeID);
    w.set("relativeMediaPath", relativeMediaPath);
    w.set("trimIn", trimIn);
    w.set("trimOut", trimOut);
    w.set("title", title);
    w.set("purpose", purpose);
    w.set("captionText", captionText);
    w.set("stepNumber", stepNumber);
    w.set("digitalZoomFactor", digitalZoomFactor);
    w.set("rotationDegrees", rotationDegrees);
    w.set("aspectReframes", aspectReframes);
    w.set("transitionStyle", transitionStyle);
    w.set("transitionDuration", transitionDuration);
    w.set("motionStyle", motionStyle);
    w.set("motionStartProgress", motionStartProgress);
    w.set("motionEndProgress", motionEndProgress);
}

RenderTarget RenderTarget::fromJson(const json::ObjectReader& r) {
    RenderTarget t;
    t.aspect = r.required<VideoAspect>("aspect");
    t.width = r.required<int64_t>("width");
    t.height = r.required<int64_t>("height");
    t.bitrate = r.required<int64_t>("bitrate");
    return t;
}

void RenderTarget::toJson(json::ObjectWriter& w) const {
    w.set("aspect", aspect);
    w.set("width", width);
    w.set("height", height);
    w.set("bitrate", bitrate);
}

RenderAudioTrack RenderAudioTrack::fromJson(const json::ObjectReader& r) {
    RenderAudioTrack t;
    t.id = r.required<Uuid>("id");
    t.role = r.required<ProjectAudioRole>("role");
    t.relativePath = r.required<Text>("relativePath");
    t.startTime = r.required<MediaTime>("startTime");
    t.volume = r.required<double>("volume");
    t.isMuted = r.required<bool>("isMuted");
    t.loopToFit = r.required<bool>("loopToFit");
    t.fadeInSeconds = r.required<double>("fadeInSeconds");
    t.fadeOutSeconds = r.required<double>("fadeOutSeconds");
    t.trimIn = r.required<MediaTime>("trimIn");
    t.trimOut = r.required<MediaTime>("trimOut");
    t.cuts = r.required<std::vector<ClipCut>>("cuts");
    return t;
}

void RenderAudioTrack::toJson(json::ObjectWriter& w) const {
    w.set("id", id);
    w.set("role", role);
    w.set("relativePath", relativePath);
    w.set("startTime", startTime);
    w.set("volume", volume);
    w.set("isMuted", isMuted);
    w.set("loopToFit", loopToFit);
    w.set("fadeInSeconds", fadeInSeconds);
    w.set("fadeOutSeconds", fadeOutSeconds);
    w.set("trimIn", trimIn);
    w.set("trimOut", trimOut);
    w.set("cuts", cuts);
}

RenderPlan RenderPlan::fromJson(const json::ObjectReader& r) {
    RenderPlan p;
    p.projectID = r.required<Uuid>("projectID");
    p.recipeTitle = r.required<Text>("recipeTitle");
    p.recipeAuthor = r.optional<Text>("recipeAuthor");
    p.recipeSlug = r.required<Text>("recipeSlug");
    p.ingredientLines = r.required<std::vector<Text>>("ingredientLines");
    p.introTitle = r.required<Text>("introTitle");
    p.introSubtitle = r.optional<Text>("introSubtitle");
    p.introDurationSeconds = r.required<double>("introDurationSeconds");
    p.outroTitle = r.required<Text>("outroTitle");
    p.outroSubtitle = r.optional<Text>("outroSubtitle");
    p.outroDurationSeconds = r.required<double>("outroDurationSeconds");
    p.introDesign = r.optional<BrandedSlideDesign>("introDesign");
    p.outroDesign = r.optional<BrandedSlideDesign>("outroDesign");
    p.presetID = r.required<Text>("presetID");
    p.presetVersion = r.required<Text>("presetVersion");
    p.clips = r.required<std::vector<RenderClip>>("clips");
    p.audioTracks = r.required<std::vector<RenderAudioTrack>>("audioTracks");
    p.targets = r.required<std::vector<RenderTarget>>("targets");
    p.warnings = r.required<std::vector<Text>>("warnings");
    p.transitionStyle = r.optional<VideoTransitionStyle>("transitionStyle");
    p.transitionDuration = r.optional<double>("transitionDuration");
    return p;
}

void RenderPlan::toJson(json::ObjectWriter& w) const {
    w.set("projectID", projectID);
    w.set("recipeTitle", recipeTitle);
    w.set("recipeAuthor", recipeAuthor);
    w.set("recipeSlug", recipeSlug);
    w.set("ingredientLines", ingredientLines);
    w.set("introTitle", introTitle);
    w.set("introSubtitle", introSubtitle);
    w.set("introDurationSeconds", introDurationSeconds);
    w.set("outroTitle", outroTitle);
    w.set("outroSubtitle", outroSubtitle);
    w.set("outroDurationSeconds", outroDurationSeconds);
    w.set("introDesign", introDesign);
    w.set("outroDesign", outroDesign);
    w.set("presetID", presetID);
    w.set("presetVersion", presetVersion);
    w.set("clips", clips);
    w.set("audioTracks", audioTracks);
    w.set("targets", targets);
    w.set("warnings", warnings);
    w.set("transitionStyle", transitionStyle);
    w.set("transitionDuration", transitionDuration);
}

}  // namespace ovenquill
