#pragma once

// The production project document: the whole project as one value, stored as
// "project.json" in the project package.

#include "OvenquillCore/ExportSettings.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Production.h"
#include "OvenquillCore/ProjectAudioTrack.h"
#include "OvenquillCore/ProjectHistory.h"
#include "OvenquillCore/Recipe.h"
#include "OvenquillCore/ShotPlan.h"
#include "OvenquillCore/StyleSelection.h"
#include "OvenquillCore/Uuid.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ovenquill {

// References inside the document are by UUID and are never checked here: a
// reference to something that no longer exists is kept as it is.
struct ProductionProject {
    // The only layout version this program writes, and the only one the
    // package store accepts when loading.
    static constexpr int64_t currentSchemaVersion = 1;

    int64_t schemaVersion = currentSchemaVersion;
    ProjectIdentity identity;
    Recipe recipe;
    ShotPlan shotPlan;
    std::vector<Take> takes;
    std::vector<EditDecision> editDecisions;
    std::vector<Uuid> timelineSlotShotIDs;              // shot ids in playing order
    std::vector<RecipeTestSession> testingSessions;     // newest first
    std::vector<RecipeVersionSnapshot> recipeVersions;  // newest first
    std::optional<ReadyToFilmApproval> readyToFilmApproval;
    std::vector<ProjectAudioTrack> audioTracks;
    StyleSelection style;
    ExportSettings exportSettings;

    ProductionProject() = default;

    // Stores every argument as given, except that an absent shot plan becomes
    // the plan seeded from the recipe (an empty plan is kept empty).
    ProductionProject(int64_t schemaVersion, ProjectIdentity identity, Recipe recipe, std::optional<ShotPlan> shotPlan,
                      std::vector<Take> takes, std::vector<EditDecision> editDecisions,
                      std::vector<Uuid> timelineSlotShotIDs, std::vector<RecipeTestSession> testingSessions,
                      std::vector<RecipeVersionSnapshot> recipeVersions,
                      std::optional<ReadyToFilmApproval> readyToFilmApproval,
                      std::vector<ProjectAudioTrack> audioTracks, StyleSelection style, ExportSettings exportSettings);

    // True exactly when an approval is present and its recipe equals the
    // current recipe in every field.
    bool isRecipeReadyToFilm() const;

    // Reading never seeds a missing plan nor re-syncs it with the recipe; a
    // missing "shotPlan" makes the document unreadable.
    // Every field, once, for reading, writing and hashing (Json.h).
    template <class Self, class Visit>
    static void fields(Self& self, Visit& visit) {
        visit("schemaVersion", self.schemaVersion);
        visit("identity", self.identity);
        visit("recipe", self.recipe);
        visit("shotPlan", self.shotPlan);
        visit("takes", self.takes);
        visit("editDecisions", self.editDecisions);
        visit("timelineSlotShotIDs", self.timelineSlotShotIDs, json::orDefault<std::vector<Uuid>>({}));
        visit("testingSessions", self.testingSessions, json::orDefault<std::vector<RecipeTestSession>>({}));
        visit("recipeVersions", self.recipeVersions, json::orDefault<std::vector<RecipeVersionSnapshot>>({}));
        visit("readyToFilmApproval", self.readyToFilmApproval);
        visit("audioTracks", self.audioTracks, json::orDefault<std::vector<ProjectAudioTrack>>({}));
        visit("style", self.style);
        visit("exportSettings", self.exportSettings);
    }

    friend bool operator==(const ProductionProject&, const ProductionProject&) = default;
};

}  // namespace ovenquill
