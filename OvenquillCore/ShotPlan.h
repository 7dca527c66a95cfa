#pragma once

// The filming plan of a project: an ordered list of shots, each saying what to
// film, why, how and for about how long. Shots are found by their id, never by
// their position; the order of `ShotPlan::shots` is the filming order.

#include "OvenquillCore/Json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ovenquill {

struct Recipe;

// Why the shot is in the film.
enum class ShotPurpose { hook, ingredients, instruction, hero, callToAction, custom };

// How close the camera is.
enum class Framing { extremeCloseUp, closeUp, medium, wide, overhead, macro };

// Which way the shot is to be filmed; every generated shot is `adaptable`.
enum class CaptureOrientation { portrait, landscape, adaptable };

// What sound the shot is planned with. A planning note only: nothing changes
// recording or mixing by it.
enum class AudioMode { naturalSound, spokenToCamera, voiceOverLater, muted };

template <>
struct EnumStrings<ShotPurpose> {
    static constexpr std::array table{
        std::pair{ShotPurpose::hook, std::string_view("hook")},
        std::pair{ShotPurpose::ingredients, std::string_view("ingredients")},
        std::pair{ShotPurpose::instruction, std::string_view("instruction")},
        std::pair{ShotPurpose::hero, std::string_view("hero")},
        std::pair{ShotPurpose::callToAction, std::string_view("callToAction")},
        std::pair{ShotPurpose::custom, std::string_view("custom")},
    };
};

template <>
struct EnumStrings<Framing> {
    static constexpr std::array table{
        std::pair{Framing::extremeCloseUp, std::string_view("extremeCloseUp")},
        std::pair{Framing::closeUp, std::string_view("closeUp")},
        std::pair{Framing::medium, std::string_view("medium")},
        std::pair{Framing::wide, std::string_view("wide")},
        std::pair{Framing::overhead, std::string_view("overhead")},
        std::pair{Framing::macro, std::string_view("macro")},
    };
};

template <>
struct EnumStrings<CaptureOrientation> {
    static constexpr std::array table{
        std::pair{CaptureOrientation::portrait, std::string_view("portrait")},
        std::pair{CaptureOrientation::landscape, std::string_view("landscape")},
        std::pair{CaptureOrientation::adaptable, std::string_view("adaptable")},
    };
};

template <>
struct EnumStrings<AudioMode> {
    static constexpr std::array table{
        std::pair{AudioMode::naturalSound, std::string_view("naturalSound")},
        std::pair{AudioMode::spokenToCamera, std::string_view("spokenToCamera")},
        std::pair{AudioMode::voiceOverLater, std::string_view("voiceOverLater")},
        std::pair{AudioMode::muted, std::string_view("muted")},
    };
};

// The camera wishes of one shot. Every field is optional; a wish with nothing
// set is written as the empty object.
struct CameraIntent {
    std::optional<Text> preferredDeviceID;  // absent: the current camera
    std::optional<Text> lensDescription;
    std::optional<int64_t> resolutionWidth;
    std::optional<int64_t> resolutionHeight;
    std::optional<int64_t> framesPerSecond;
    std::optional<double> digitalZoomFactor;  // absent means 1 (no zoom)
    std::optional<double> rotationDegrees;    // absent means 0

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("preferredDeviceID", self.preferredDeviceID);
        visit("lensDescription", self.lensDescription);
        visit("resolutionWidth", self.resolutionWidth);
        visit("resolutionHeight", self.resolutionHeight);
        visit("framesPerSecond", self.framesPerSecond);
        visit("digitalZoomFactor", self.digitalZoomFactor);
        visit("rotationDegrees", self.rotationDegrees);
    }
    friend bool operator==(const CameraIntent&, const CameraIntent&) = default;
};

// The sound wishes of one shot.
struct AudioIntent {
    AudioMode mode = AudioMode::naturalSound;
    std::optional<Text> preferredDeviceID;  // absent: the current microphone

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("mode", self.mode);
        visit("preferredDeviceID", self.preferredDeviceID);
    }
    friend bool operator==(const AudioIntent&, const AudioIntent&) = default;
};

// One planned shot, identified by `id`. Linked to a method step exactly when
// `instructionStepID` is present.
struct Shot {
    Uuid id;
    std::optional<Uuid> instructionStepID;
    ShotPurpose purpose = ShotPurpose::custom;
    Text title;
    Text prompt;
    Framing framing = Framing::closeUp;
    CaptureOrientation orientation = CaptureOrientation::adaptable;
    CameraIntent camera;
    AudioIntent audio;
    double estimatedDurationSeconds = 0;
    std::optional<Text> notes;

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("id", self.id);
        visit("instructionStepID", self.instructionStepID);
        visit("purpose", self.purpose);
        visit("title", self.title);
        visit("prompt", self.prompt);
        visit("framing", self.framing);
        visit("orientation", self.orientation);
        visit("camera", self.camera);
        visit("audio", self.audio);
        visit("estimatedDurationSeconds", self.estimatedDurationSeconds);
        visit("notes", self.notes);
    }
    friend bool operator==(const Shot&, const Shot&) = default;
};

// What one re-sync of a plan with its recipe did. Never stored.
struct ShotPlanSyncResult {
    int64_t added = 0;     // shots inserted for method steps that had none
    int64_t updated = 0;   // single field changes (a title or a prompt, each counted once)
    int64_t orphaned = 0;  // linked shots whose step is no longer in the recipe

    friend bool operator==(const ShotPlanSyncResult&, const ShotPlanSyncResult&) = default;
};

// The filming plan. Nothing here enforces unique ids, one shot per step or an
// order of purposes; an empty list is a valid plan.
struct ShotPlan {
    std::vector<Shot> shots;

    // The default plan of a recipe: "Hook", "Ingredients", one shot per method
    // step ("Step 1", "Step 2", ...), "Finished Dish" and "Outro", each with a
    // new id.
    static ShotPlan seeded(const Recipe& recipe);

    // Brings the plan up to date with the recipe: refreshes shots linked to
    // method steps, inserts shots for steps that have none and counts shots
    // whose step has gone. Never deletes or reorders existing shots.
    ShotPlanSyncResult sync(const Recipe& recipe);

    // Whether a title still has the form the plan gives a step's shot
    // ("Step" and a decimal whole number, separated by spaces).
    static bool isGeneratedStepTitle(const Text& title);

    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("shots", self.shots);
    }
    friend bool operator==(const ShotPlan&, const ShotPlan&) = default;
};

}  // namespace ovenquill
