#pragma once

// Takes and the edit: what a recording used and what the project said when it
// was made, and the edit decision of each shot (chosen take, trims, omitted
// stretches, placement per output aspect, motion and transition).

#include "OvenquillCore/ExportSettings.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/MediaTime.h"
#include "OvenquillCore/ShotPlan.h"
#include "OvenquillCore/VideoTransition.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ovenquill {

// The camera, microphone and format a recording really used, as the capture
// controller resolved them when it started. A take imported from a file
// carries only `codec` ("Imported video"). Every field is optional.
struct ResolvedCaptureSettings {
    std::optional<Text> videoDeviceID;
    std::optional<Text> videoDeviceName;
    std::optional<Text> audioDeviceID;
    std::optional<Text> audioDeviceName;
    std::optional<Text> cameraRole;
    std::optional<Text> codec;  // "QuickTime movie" when recorded, "Imported video" when imported
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    std::optional<double> framesPerSecond;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("videoDeviceID", self.videoDeviceID);
        visit("videoDeviceName", self.videoDeviceName);
        visit("audioDeviceID", self.audioDeviceID);
        visit("audioDeviceName", self.audioDeviceName);
        visit("cameraRole", self.cameraRole);
        visit("codec", self.codec);
        visit("width", self.width);
        visit("height", self.height);
        visit("framesPerSecond", self.framesPerSecond);
    }
    friend bool operator==(const ResolvedCaptureSettings&, const ResolvedCaptureSettings&) = default;
};

// What the project, the recipe and the shot said when a take was recorded, so
// that the take keeps its meaning after later edits.
struct CaptureContextSnapshot {
    Uuid projectID;
    Uuid recipeID;
    std::optional<Uuid> recipeVersionID;  // the newest saved version equal to the recipe then
    Text recipeTitle;
    std::optional<Uuid> methodStepID;
    std::optional<Text> methodText;
    ShotPurpose shotPurpose = ShotPurpose::custom;
    Text shotTitle;
    Text shotPrompt;
    Framing framing = Framing::closeUp;
    CaptureOrientation orientation = CaptureOrientation::adaptable;
    std::optional<Text> creatorNotes;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("projectID", self.projectID);
        visit("recipeID", self.recipeID);
        visit("recipeVersionID", self.recipeVersionID);
        visit("recipeTitle", self.recipeTitle);
        visit("methodStepID", self.methodStepID);
        visit("methodText", self.methodText);
        visit("shotPurpose", self.shotPurpose);
        visit("shotTitle", self.shotTitle);
        visit("shotPrompt", self.shotPrompt);
        visit("framing", self.framing);
        visit("orientation", self.orientation);
        visit("creatorNotes", self.creatorNotes);
    }
    friend bool operator==(const CaptureContextSnapshot&, const CaptureContextSnapshot&) = default;
};

// One movie file of one shot, kept inside the project package.
struct Take {
    Uuid id;
    Uuid shotID;
    Text relativeMediaPath;  // package-relative; resolve only through the package store's safe-path rule
    Date createdAt;
    MediaTime duration;
    Text sha256;  // 64 lower-case hexadecimal digits
    ResolvedCaptureSettings captureSettings;
    std::optional<CaptureContextSnapshot> captureContext;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("shotID", self.shotID);
        visit("relativeMediaPath", self.relativeMediaPath);
        visit("createdAt", self.createdAt);
        visit("duration", self.duration);
        visit("sha256", self.sha256);
        visit("captureSettings", self.captureSettings);
        visit("captureContext", self.captureContext);
    }
    friend bool operator==(const Take&, const Take&) = default;
};

// A stretch of a movie or audio file that is left out, in the file's own time.
// Nothing here checks that start is before end.
struct ClipCut {
    Uuid id;
    MediaTime start;
    MediaTime end;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("start", self.start);
        visit("end", self.end);
    }
    friend bool operator==(const ClipCut&, const ClipCut&) = default;
};

// Where a clip's picture sits in one output aspect. The studio model keeps
// scale in 1 ... 3, offsets in -1 ... 1 and the rotation in -15 ... 15 degrees;
// nothing here clamps. Made in code, the rotation is present (0 by default);
// read from a document, it may be absent, which counts as 0.
struct AspectReframe {
    VideoAspect aspect = VideoAspect::vertical9x16;
    double scale = 1;
    double offsetX = 0;
    double offsetY = 0;
    std::optional<double> rotationDegrees = 0.0;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("aspect", self.aspect);
        visit("scale", self.scale);
        visit("offsetX", self.offsetX);
        visit("offsetY", self.offsetY);
        visit("rotationDegrees", self.rotationDegrees);
    }
    friend bool operator==(const AspectReframe&, const AspectReframe&) = default;
};

// A slow camera-like movement applied to a clip. The case order is the order
// of the editor's "Movement" picker.
enum class ClipMotionStyle { none, gentlePushIn, gentlePullOut, panLeft, panRight };

template <>
struct EnumStrings<ClipMotionStyle> {
    static constexpr std::array table{
        std::pair{ClipMotionStyle::none, std::string_view("none")},
        std::pair{ClipMotionStyle::gentlePushIn, std::string_view("gentlePushIn")},
        std::pair{ClipMotionStyle::gentlePullOut, std::string_view("gentlePullOut")},
        std::pair{ClipMotionStyle::panLeft, std::string_view("panLeft")},
        std::pair{ClipMotionStyle::panRight, std::string_view("panRight")},
    };
};

// "None", "Gentle push in", "Gentle pull out", "Pan left", "Pan right".
std::string_view displayName(ClipMotionStyle style);

// The edit of one shot. All times are within the selected take's movie file.
// An absent list and an empty list differ, as do absent motion and `none`.
struct EditDecision {
    Uuid id;
    Uuid shotID;
    Uuid selectedTakeID;
    MediaTime trimIn;
    MediaTime trimOut;
    std::optional<std::vector<AspectReframe>> aspectReframes;
    std::optional<ClipMotionStyle> motionStyle;           // absent: no movement, like `none`
    std::optional<VideoTransitionStyle> transitionStyle;  // absent: the project's own transition
    std::optional<double> transitionDuration;             // seconds
    std::optional<std::vector<ClipCut>> cuts;             // absent: none

    // Every field absent or empty, as read from a document with only the
    // required keys once those are filled in.
    EditDecision() = default;

    // Stores the lists and the motion style as present; the transition starts
    // absent. Throws std::invalid_argument when trim in is later than trim out
    // (by their seconds); equal instants are fine.
    EditDecision(Uuid id, Uuid shotID, Uuid selectedTakeID, MediaTime trimIn, MediaTime trimOut,
                 std::vector<AspectReframe> aspectReframes, ClipMotionStyle motionStyle, std::vector<ClipCut> cuts);

    // The first placement stored for the aspect, exactly as stored; otherwise
    // scale 1, offsets 0 and rotation 0 (present).
    AspectReframe reframe(VideoAspect aspect) const;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("shotID", self.shotID);
        visit("selectedTakeID", self.selectedTakeID);
        visit("trimIn", self.trimIn);
        visit("trimOut", self.trimOut);
        visit("aspectReframes", self.aspectReframes);
        visit("motionStyle", self.motionStyle);
        visit("transitionStyle", self.transitionStyle);
        visit("transitionDuration", self.transitionDuration);
        visit("cuts", self.cuts);
    }
    friend bool operator==(const EditDecision&, const EditDecision&) = default;
};

}  // namespace ovenquill
