#pragma once

// The render plan: the complete, self-contained description of one edit to be
// rendered (footage clips with their kept ranges, titles, captions and
// framing; slide texts, designs and durations; the soundtrack; one target per
// selected video format; warnings met while planning). Made fresh from a
// project and a preset each time it is needed and never stored; the JSON form
// serves tests and diagnostics.

#include "OvenquillCore/ExportSettings.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/MediaTime.h"
#include "OvenquillCore/Production.h"
#include "OvenquillCore/ProjectAudioTrack.h"
#include "OvenquillCore/ShotPlan.h"
#include "OvenquillCore/StyleSelection.h"
#include "OvenquillCore/Text.h"
#include "OvenquillCore/Uuid.h"
#include "OvenquillCore/VideoTransition.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovenquill {

// One span of one take, played in the plan's order. A shot may give several
// consecutive clips (one per range kept after omitted spans, and repeats that
// stretch the ingredients shot).
struct RenderClip {
    Uuid id;  // the first clip of a shot carries its edit decision's id, further clips fresh ids
    Uuid shotID;
    Uuid takeID;
    Text relativeMediaPath;  // package-relative path of the take's movie file
    MediaTime trimIn;        // start of the played range, in the take's own time
    MediaTime trimOut;       // end of the played range
    Text title;
    ShotPurpose purpose = ShotPurpose::custom;
    Text captionText;
    std::optional<int64_t> stepNumber;  // 1-based number of the method step the shot films
    std::optional<double> digitalZoomFactor;
    std::optional<double> rotationDegrees;
    std::optional<std::vector<AspectReframe>> aspectReframes;
    std::optional<VideoTransitionStyle> transitionStyle;  // absent: left to the plan and the preset
    std::optional<double> transitionDuration;
    std::optional<ClipMotionStyle> motionStyle;
    // Share of the shot's camera move covered when this clip starts and ends,
    // so one move runs across all clips of a shot.
    std::optional<double> motionStartProgress;
    std::optional<double> motionEndProgress;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("shotID", self.shotID);
        visit("takeID", self.takeID);
        visit("relativeMediaPath", self.relativeMediaPath);
        visit("trimIn", self.trimIn);
        visit("trimOut", self.trimOut);
        visit("title", self.title);
        visit("purpose", self.purpose);
        visit("captionText", self.captionText);
        visit("stepNumber", self.stepNumber);
        visit("digitalZoomFactor", self.digitalZoomFactor);
        visit("rotationDegrees", self.rotationDegrees);
        visit("aspectReframes", self.aspectReframes);
        visit("transitionStyle", self.transitionStyle);
        visit("transitionDuration", self.transitionDuration);
        visit("motionStyle", self.motionStyle);
        visit("motionStartProgress", self.motionStartProgress);
        visit("motionEndProgress", self.motionEndProgress);
    }
    friend bool operator==(const RenderClip&, const RenderClip&) = default;
};

// One output video: its format, pixel size and video bit rate.
struct RenderTarget {
    VideoAspect aspect = VideoAspect::vertical9x16;
    int64_t width = 0;
    int64_t height = 0;
    int64_t bitrate = 0;  // bits per second

    // The aspect's text ("9:16", "4:5", "1:1", "16:9").
    std::string id() const { return std::string(enumString(aspect)); }

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("aspect", self.aspect);
        visit("width", self.width);
        visit("height", self.height);
        visit("bitrate", self.bitrate);
    }
    friend bool operator==(const RenderTarget&, const RenderTarget&) = default;
};

// An added voice-over or music track as the renderer mixes it.
struct RenderAudioTrack {
    Uuid id;  // the project's audio track
    ProjectAudioRole role = ProjectAudioRole::voiceOver;
    Text relativePath;    // package-relative path of the audio file
    MediaTime startTime;  // where the track starts on the edit's timeline
    double volume = 1;    // gain, 0 to 1
    bool isMuted = false;
    bool loopToFit = false;
    double fadeInSeconds = 0;
    double fadeOutSeconds = 0;
    MediaTime trimIn;           // start of the used part, in the file's own time
    MediaTime trimOut;          // end of the used part
    std::vector<ClipCut> cuts;  // spans of the file left out

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("role", self.role);
        visit("relativePath", self.relativePath);
        visit("startTime", self.startTime);
        visit("volume", self.volume);
        visit("isMuted", self.isMuted);
        visit("loopToFit", self.loopToFit);
        visit("fadeInSeconds", self.fadeInSeconds);
        visit("fadeOutSeconds", self.fadeOutSeconds);
        visit("trimIn", self.trimIn);
        visit("trimOut", self.trimOut);
        visit("cuts", self.cuts);
    }
    friend bool operator==(const RenderAudioTrack&, const RenderAudioTrack&) = default;
};

struct RenderPlan {
    Uuid projectID;
    Text recipeTitle;
    std::optional<Text> recipeAuthor;
    Text recipeSlug;
    std::vector<Text> ingredientLines;  // one display line per ingredient, in recipe order
    Text introTitle;
    std::optional<Text> introSubtitle;
    double introDurationSeconds = 0;  // 0: no intro slide
    Text outroTitle;
    std::optional<Text> outroSubtitle;
    double outroDurationSeconds = 0;  // 0: no outro slide
    std::optional<BrandedSlideDesign> introDesign;
    std::optional<BrandedSlideDesign> outroDesign;
    Text presetID;
    Text presetVersion;
    std::vector<RenderClip> clips;                        // in playback order
    std::vector<RenderAudioTrack> audioTracks;            // in project order
    std::vector<RenderTarget> targets;                    // in the order 9:16, 4:5, 1:1, 16:9
    std::vector<Text> warnings;                           // in the order met
    std::optional<VideoTransitionStyle> transitionStyle;  // the project's default join
    std::optional<double> transitionDuration;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("projectID", self.projectID);
        visit("recipeTitle", self.recipeTitle);
        visit("recipeAuthor", self.recipeAuthor);
        visit("recipeSlug", self.recipeSlug);
        visit("ingredientLines", self.ingredientLines);
        visit("introTitle", self.introTitle);
        visit("introSubtitle", self.introSubtitle);
        visit("introDurationSeconds", self.introDurationSeconds);
        visit("outroTitle", self.outroTitle);
        visit("outroSubtitle", self.outroSubtitle);
        visit("outroDurationSeconds", self.outroDurationSeconds);
        visit("introDesign", self.introDesign);
        visit("outroDesign", self.outroDesign);
        visit("presetID", self.presetID);
        visit("presetVersion", self.presetVersion);
        visit("clips", self.clips);
        visit("audioTracks", self.audioTracks);
        visit("targets", self.targets);
        visit("warnings", self.warnings);
        visit("transitionStyle", self.transitionStyle);
        visit("transitionDuration", self.transitionDuration);
    }
    friend bool operator==(const RenderPlan&, const RenderPlan&) = default;
};

}  // namespace ovenquill
